// Small operations the plug-in's panes apply to controls that may be missing
// from the skin (a null control is skipped).
#pragma once

#include <windows.h>

#include <string>

#include "JOVWnd.h"

namespace plugin {

inline void ShowWnd(CJOVWnd* wnd, bool show) {
    if (wnd && wnd->GetHWND()) {
        ::ShowWindow(wnd->GetHWND(), show ? SW_SHOW : SW_HIDE);
    }
}

inline bool IsWnd(const CJOVWnd* wnd, HWND child) {
    return wnd && child && wnd->GetHWND() == child;
}

inline bool IsShown(const CJOVWnd* wnd) {
    return wnd && wnd->GetHWND() && ::IsWindowVisible(wnd->GetHWND());
}

inline void SetWndText(CJOVWnd* wnd, const std::wstring& text) {
    if (wnd) {
        wnd->SetTitle(text);
        if (wnd->GetHWND()) {
            ::InvalidateRect(wnd->GetHWND(), nullptr, FALSE);
        }
    }
}

// The window's rectangle in its parent's client coordinates.
inline RECT RectInParent(const CJOVWnd* wnd) {
    RECT r{};
    if (wnd && wnd->GetHWND()) {
        ::GetWindowRect(wnd->GetHWND(), &r);
        ::MapWindowPoints(nullptr, ::GetParent(wnd->GetHWND()), reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
}

inline void MoveWnd(CJOVWnd* wnd, int x, int y) {
    if (wnd && wnd->GetHWND()) {
        ::SetWindowPos(wnd->GetHWND(), nullptr, x, y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace plugin
