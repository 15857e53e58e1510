// The tester's one window. Until the page flow arrives it shows a plain first
// page; it already owns the host handshake and the start of the test.
#pragma once

#include <windows.h>

#include <string>

class CMainWnd {
public:
    static constexpr int kWidth = 623;
    static constexpr int kHeight = 543;
    static constexpr int kCaptionHeight = 95;
    static constexpr wchar_t kTitle[] = L"Norvix宽带测速器";

    CMainWnd() = default;
    CMainWnd(const CMainWnd&) = delete;
    CMainWnd& operator=(const CMainWnd&) = delete;

    // Creates the top-level window with the tester's title and style.
    HWND Create(HINSTANCE instance);
    void CenterWindow();
    void SetIcon(HINSTANCE instance, int resourceId);
    HWND GetHWND() const { return hwnd_; }

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);

    // The window is built: run the start-up handshake with the host.
    void OnWindowInit();
    // The host lets the tester go ahead (at once or by "SpeedStatus").
    void BeginTest();
    void Paint(HDC dc) const;
    RECT CloseButtonRect() const;

    HWND hwnd_ = nullptr;
    std::wstring pageText_;
    bool closeHot_ = false;
};
