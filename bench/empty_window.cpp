// The baseline of bench/tester_window: a plain Win32 window of the tester's
// size with nothing in it, timed by the same probe (tester/ui/PaintProbe)
// from just before its creation to its first complete paint.
#include <windows.h>

#include "ui/PaintProbe.h"

namespace {

LRESULT CALLBACK EmptyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    tester::InstallPaintProbe();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = EmptyProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"NorvixEmptyWindow";
    if (!::RegisterClassExW(&wc)) {
        return 1;
    }
    HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"Norvix empty window",
                                  WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 623, 543, nullptr, nullptr, instance, nullptr);
    if (!hwnd) {
        return 1;
    }
    ::ShowWindow(hwnd, SW_SHOW);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
