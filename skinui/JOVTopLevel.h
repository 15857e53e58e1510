// What dialogs and frames hold and do alike: their skin look, painted once
// per WM_PAINT and lent to the children, the messages they answer the same
// way, and centring over the owner.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "JOVWndParts.h"

class CJOVSkinElement;

namespace skinui {

struct TopLevelLook {
    BackgroundLook background;
    IconLook icon;
    TitleLook title;
    SkinPair round;  // ROUND
    BackgroundCache cache;
    LentBackground lent;

    void Read(const CJOVSkinElement& element);
    // Answers WM_PAINT of `wnd`: colour, background picture, icon,
    // overBackground (when set), then `text` in the title box with
    // `titleFormat`; the result is kept as the background lent to children.
    void Paint(HWND wnd, const std::wstring& text, int state, UINT titleFormat,
               const std::function<void(HDC, const RECT&)>& overBackground = nullptr);
};

// The messages dialogs and frames answer alike: no background erasing, no
// non-client area, activation drawn by the window itself, dragging by the
// client area, the lent background, maximised to the full screen and tracked
// no smaller than minTrack. True when msg was one of them, with the answer
// in *result.
bool HandleTopLevelCommon(HWND wnd, const TopLevelLook& look, UINT msg, WPARAM wParam,
                          LPARAM lParam, SIZE minTrack, LRESULT* result);

// Centres `wnd` over its owner, or over the work area without an owner or
// with a minimised one, clamped to the work area.
void CenterOverOwner(HWND wnd);

}  // namespace skinui
