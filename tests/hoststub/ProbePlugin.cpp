// A minimal plug-in for testing the stand-in host without JOVFast.dll: one
// child window in the host's container; asks the host for the user and the
// boost status at start and on "JOVFast_RefreshFastStatu"; "Probe_Call" sends
// the content of its para element to the host verbatim (any request text,
// well-formed or not); "Release" destroys the window. The window shows the
// last reply. Built a second time without Dll_DoFunction, for a host that
// meets a library lacking an export.
#include <windows.h>

#include <string>

#include "JOVHostLink.h"

namespace {

IHostLink* g_host = nullptr;
HWND g_panel = nullptr;

std::wstring Ask(const std::wstring& request) {
    if (!g_host) return L"<no host>";
    BSTR reply = g_host->CallHost(request.c_str());
    std::wstring text = reply ? std::wstring(reply, ::SysStringLen(reply)) : L"<null>";
    ::SysFreeString(reply);
    if (g_panel) ::SetWindowTextW(g_panel, text.c_str());
    return text;
}

[[maybe_unused]] bool Names(const std::wstring& text, const wchar_t* function) {
    return text.find(std::wstring(L"<function>") + function + L"</function>") != std::wstring::npos;
}

[[maybe_unused]] void Fit() {
    HWND parent = g_panel ? ::GetParent(g_panel) : nullptr;
    if (!parent) return;
    RECT rc;
    ::GetClientRect(parent, &rc);
    ::SetWindowPos(g_panel, nullptr, 0, 0, rc.right, rc.bottom, SWP_NOZORDER | SWP_SHOWWINDOW);
    ::InvalidateRect(g_panel, nullptr, TRUE);
}

}  // namespace

extern "C" void __stdcall Dll_Init(HWND parent, IHostLink* host, DWORD) {
    if (!parent || !host || g_panel) return;
    g_host = host;
    g_panel = ::CreateWindowExW(0, L"STATIC", L"probe", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 0, 10,
                                10, parent, nullptr, nullptr, nullptr);
    Ask(L"<root><function>JOV_GetUserInfo</function></root>");
    Ask(L"<root><function>Fast_GetNewFastStatu</function></root>");
    Fit();
}

#ifndef PROBE_WITHOUT_DO_FUNCTION
extern "C" int __stdcall Dll_DoFunction(const wchar_t* text) {
    std::wstring t = text ? text : L"";
    if (Names(t, L"Release")) {
        if (g_panel) ::DestroyWindow(g_panel);
        g_panel = nullptr;
        g_host = nullptr;
        return 0;
    }
    if (Names(t, L"Resize")) {
        Fit();
    } else if (Names(t, L"Probe_Call")) {
        size_t open = t.find(L"<para>");
        size_t close = t.rfind(L"</para>");
        if (open != std::wstring::npos && close != std::wstring::npos && close >= open + 6) {
            Ask(t.substr(open + 6, close - open - 6));
        }
    } else if (Names(t, L"JOVFast_RefreshFastStatu")) {
        Ask(L"<root><function>Fast_GetNewFastStatu</function></root>");
    }
    return -1;
}
#endif
