#include "window/JOVToolTip.h"

#include <windows.h>

#include <commctrl.h>

#include <map>

#include "window/JOVWnd.h"
#include "window/JOVWndSkin.h"

namespace {

constexpr wchar_t kToolTipProp[] = L"NorvixToolTip";

// The text last given to each control's tool, for readers that cannot ask the
// tooltip window. Keyed by handle: a handle reused by a later window starts
// with that window's first SetToolTip, which overwrites the entry.
std::map<HWND, std::wstring>& ToolTipTexts() {
    static std::map<HWND, std::wstring> texts;
    return texts;
}

HWND TopLevelOf(HWND wnd) {
    return ::GetAncestor(wnd, GA_ROOT);
}

// A control that lets the pointer through to its parent (a label) never
// sees the mouse: its tool is then its rectangle in the parent, whose mouse
// messages the tooltip watches. Other controls are their own tool.
TOOLINFOW ToolOf(HWND wnd, HWND top) {
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.uId = reinterpret_cast<UINT_PTR>(wnd);
    const HWND parent = ::GetParent(wnd);
    if (parent && ::SendMessageW(wnd, WM_NCHITTEST, 0, 0) == HTTRANSPARENT) {
        info.uFlags = TTF_SUBCLASS;
        info.hwnd = parent;
        ::GetWindowRect(wnd, &info.rect);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&info.rect), 2);
    } else {
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = top;
    }
    return info;
}

}  // namespace

namespace skinui {

void SetToolTip(CJOVWnd* control, const std::wstring& text) {
    if (!control || !control->GetHWND()) {
        return;
    }
    const HWND wnd = control->GetHWND();
    const HWND top = TopLevelOf(wnd);
    auto tip = static_cast<HWND>(::GetPropW(top, kToolTipProp));
    if (!tip) {
        tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, top,
                                nullptr, SkinInstance(), nullptr);
        if (!tip) {
            return;
        }
        ::SetPropW(top, kToolTipProp, tip);  // owned by `top`, destroyed with it
        ::SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 400);
    }
    TOOLINFOW info = ToolOf(wnd, top);
    // Removed and added again: a handle reused by a later window, or a
    // control that now lets the pointer through, gets a tool of its own.
    ::SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    info.lpszText = const_cast<wchar_t*>(text.c_str());
    ::SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    ToolTipTexts()[wnd] = text;
}

void MoveToolTipArea(const CJOVWnd* control) {
    if (!control || !control->GetHWND() || !ToolTipTexts().count(control->GetHWND())) {
        return;
    }
    const HWND top = TopLevelOf(control->GetHWND());
    if (const auto tip = static_cast<HWND>(::GetPropW(top, kToolTipProp))) {
        TOOLINFOW info = ToolOf(control->GetHWND(), top);
        ::SendMessageW(tip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
    }
}

std::wstring GetToolTip(const CJOVWnd* control) {
    if (!control || !control->GetHWND()) {
        return {};
    }
    const auto& texts = ToolTipTexts();
    const auto hit = texts.find(control->GetHWND());
    return hit == texts.end() ? std::wstring() : hit->second;
}

}  // namespace skinui
