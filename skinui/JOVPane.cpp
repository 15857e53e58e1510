/*
 * A container window that creates its children on WM_CREATE and, on each size change, places every
 * skin-positioned child from its margins, taking the farthest right and bottom edges as the
 * content size. When the content is larger than the client area, the scroll offsets shift all
 * children: ScrollTo clamps them, lays the children out again and repaints rather than scrolling
 * pixels. Paint composes the background, icon and title off screen, keeps that image in lent_ for
 * children that ask for it with WM_JOV_PARENT_BACKGROUND, then invalidates the children. Button
 * clicks run the clicked child's function id or go up to the parent, and timer 1 slides the window
 * towards a target.
 */
#include "JOVPane.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "JOVDraw.h"
#include "JOVFunctionControl.h"
#include "JOVSkinElement.h"
#include "win/Holders.h"

namespace {

// One line, cut with an ellipsis at a word break; used only for the title in Paint.
constexpr UINT kPaneTitleFormat = DT_WORD_ELLIPSIS | DT_SINGLELINE | DT_WORDBREAK;

// Formats up to four ints into a buffer of 160 wide characters and sends the text to the debugger
// output; d defaults to 0 for formats with three values.
void DebugText(const wchar_t* format, int a, int b, int c, int d = 0) {
    wchar_t text[160];
    std::swprintf(text, 160, format, a, b, c, d);
    ::OutputDebugStringW(text);
}

}  // namespace

// The base attributes are read even for a null element; the pane's own looks are read only when an
// element exists, with the title aligned left by default.
void CJOVPane::ParseAttributes(const CJOVSkinElement* element) {
    CJOVWnd::ParseAttributes(element);
    if (!element) {
        return;
    }
    background_.Read(*element);
    icon_.Read(*element);
    titleLook_.Read(*element, DT_LEFT);
}

void CJOVPane::OnCreate() {
    CreateChildren();
}

// Timer 1 is the slide timer that SlideTo starts, so any other id returns false and is left alone.
bool CJOVPane::OnTimer(UINT_PTR id) {
    if (id != 1 || !hwnd_) {
        return false;
    }
    RECT r{};
    ::GetWindowRect(hwnd_, &r);
    const HWND parent = ::GetParent(hwnd_);
    // GetWindowRect gives screen coordinates; a child window's rect is mapped into its parent's
    // client coordinates so that it matches slideTarget_ and what SetWindowPos expects.
    if (parent && (::GetWindowLongW(hwnd_, GWL_STYLE) & WS_CHILD)) {
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    }
    // SlideTo sets the counter to 1, so the first tick divides by 2.
    ++slideCounter_;
    // Each step is the window's extent divided by the tick count, so the steps shrink: a
    // 200-pixel-wide pane moves 100, then 66, then 50 pixels, never less than 1 and never past the
    // target.
    auto stepAxis = [this](LONG pos, LONG target, int extent) {
        const int step = std::max(1, extent / std::max(slideCounter_, 1));
        if (pos < target) return static_cast<LONG>(std::min<long>(pos + step, target));
        if (pos > target) return static_cast<LONG>(std::max<long>(pos - step, target));
        return pos;
    };
    const LONG x = stepAxis(r.left, slideTarget_.x, r.right - r.left);
    const LONG y = stepAxis(r.top, slideTarget_.y, r.bottom - r.top);
    ::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The timer stops only once both axes have arrived, and the window is moved on every tick
    // before that check.
    if (x == slideTarget_.x && y == slideTarget_.y) {
        ::KillTimer(hwnd_, 1);
    }
    return true;
}

// Calling again while a slide runs retargets it and restarts the shrinking steps, because SetTimer
// with the same id replaces the running timer.
void CJOVPane::SlideTo(int x, int y) {
    if (!hwnd_) {
        return;
    }
    RECT r{};
    ::GetWindowRect(hwnd_, &r);
    slideStart_ = {r.left, r.top};
    slideTarget_ = {x, y};
    slideCounter_ = 1;
    ::SetTimer(hwnd_, 1, 20, nullptr);
}

// Returns false when no child has that handle or there is no function control; HandleMessage then
// posts the WM_COMMAND to the parent.
bool CJOVPane::OnClick(HWND child) {
    CJOVWnd* clicked = FindChildByHandle(child);
    if (clicked && functionControl_) {
        return functionControl_->Execute(clicked->GetFuncId()) != 0;
    }
    return false;
}

// HandleMessage ignores this result and still passes the press on to the base handler.
LRESULT CJOVPane::OnLButtonDown() {
    return 1;
}

// The low word of WM_PARENTNOTIFY's wParam names the event; a press of any of the four mouse
// buttons counts, while creation and destruction events do not.
bool CJOVPane::IsMousePress(UINT event) {
    return event == WM_LBUTTONDOWN || event == WM_RBUTTONDOWN || event == WM_MBUTTONDOWN ||
           event == WM_XBUTTONDOWN;
}

// Content size is rebuilt from scratch, in unscrolled coordinates, from the children placed here.
// Children without a window or element, or placed by code, neither move nor count towards it.
void CJOVPane::LayoutChildren(int width, int height) {
    contentWidth_ = contentHeight_ = 0;
    const skinui::SkinRect container{0, 0, width, height};
    for (CJOVWnd* c = firstChild_; c; c = c->GetNextSiblingWnd()) {
        if (!c->GetHWND() || !c->GetElement() || c->IsPlacedByCode()) {
            continue;
        }
        // POSITION wins; POS is read only when POSITION comes back equal to an empty quad.
        skinui::SkinQuad margins = c->GetElement()->GetQuad(L"POSITION");
        if (margins == skinui::SkinQuad{}) {
            margins = c->GetElement()->GetQuad(L"POS");
        }
        const auto r = skinui::LayoutRect(container, c->GetSize(), margins);
        contentWidth_ = std::max(contentWidth_, r.right);
        contentHeight_ = std::max(contentHeight_, r.bottom);
        // The scroll offset is subtracted: a child laid out at top 300 with scrollY_ 120 lands at
        // 180.
        c->MoveByLayout(r.left - scrollX_, r.top - scrollY_, r.Width(), r.Height());
    }
}

// Uses the size stored by WM_SIZE and the content size from the last layout, so LayoutChildren
// must run first.
void CJOVPane::UpdateScrollBars() {
    if (!hwnd_) {
        return;
    }
    const int w = width_, h = height_;
    vBarActive_ = contentHeight_ > h;
    hBarActive_ = contentWidth_ > w;
    const int barW = ::GetSystemMetrics(SM_CXVSCROLL);
    const int barH = ::GetSystemMetrics(SM_CYHSCROLL);
    // Offsets are kept within 0 to the overflow: content 500 high in a 200-high pane allows 0 to
    // 300. An inactive axis resets to 0.
    scrollY_ = vBarActive_ ? std::clamp(scrollY_, 0, std::max(contentHeight_ - h, 0)) : 0;
    scrollX_ = hBarActive_ ? std::clamp(scrollX_, 0, std::max(contentWidth_ - w, 0)) : 0;
    if (!showScrollBars_) {
        // Setting a range would make the system show the bars and shrink the
        // client area; hidden bars keep their state here only.
        return;
    }
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    // The vertical range grows by the horizontal bar's height when that bar is active, and the
    // horizontal range by the vertical bar's width; the page is the client size.
    si.nMax = contentHeight_ + (hBarActive_ ? barH : 0);
    si.nPage = static_cast<UINT>(std::max(h, 0));
    si.nPos = scrollY_;
    ::SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
    si.nMax = contentWidth_ + (vBarActive_ ? barW : 0);
    si.nPage = static_cast<UINT>(std::max(w, 0));
    si.nPos = scrollX_;
    ::SetScrollInfo(hwnd_, SB_HORZ, &si, TRUE);
    ::ShowScrollBar(hwnd_, SB_VERT, vBarActive_);
    ::ShowScrollBar(hwnd_, SB_HORZ, hBarActive_);
}

// Clamps to the same limits as UpdateScrollBars; dx and dy only detect that nothing changed, which
// skips the relayout and redraw.
void CJOVPane::ScrollTo(int x, int y) {
    const int maxX = std::max(contentWidth_ - width_, 0);
    const int maxY = std::max(contentHeight_ - height_, 0);
    x = std::clamp(x, 0, maxX);
    y = std::clamp(y, 0, maxY);
    const int dx = scrollX_ - x, dy = scrollY_ - y;
    if (dx == 0 && dy == 0) {
        return;
    }
    scrollX_ = x;
    scrollY_ = y;
    // Children are moved to their laid-out places and everything redrawn:
    // scrolling the window's bits would carry stale pixels of children that
    // draw over the borrowed background.
    LayoutChildren(width_, height_);
    ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    // Thumbs are moved only when the bars are shown, as ranges are set only in that case.
    if (showScrollBars_) {
        ::SetScrollPos(hwnd_, SB_VERT, scrollY_, TRUE);
        ::SetScrollPos(hwnd_, SB_HORZ, scrollX_, TRUE);
    }
}

// Nothing is drawn when the off-screen buffer cannot be made. The inner scope ends the paint DC
// holder before the children are invalidated.
void CJOVPane::Paint() {
    {
        const win::PaintDC dc(hwnd_);
        const RECT client = ClientRect();
        skinui::PaintBuffer buffer(dc.Get(), client.right, client.bottom);
        if (buffer.Valid()) {
            const HDC mem = buffer.Get();
            // Layers go bottom to top: the parent's background, the fill colour, the image grid,
            // the icon, then the title.
            BorrowParentBackground(mem);
            // A colour of 0 means no fill.
            if (background_.color) {
                skinui::FillColor(mem, client, background_.color);
            }
            skinui::DrawImageGrid(mem, background_.image, 0, 1, client, background_.grid);
            icon_.Draw(mem, client);
            titleLook_.Draw(mem, client, title_, stateIndex_, kPaneTitleFormat);
            // Stored after every layer, so children that borrow the background also get the icon
            // and title.
            lent_.Store(mem, client.right, client.bottom);
            ::BitBlt(dc.Get(), 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
        }
    }
    // FALSE skips erasing; each child redraws over the background it borrows from lent_.
    for (CJOVWnd* c = firstChild_; c; c = c->GetNextSiblingWnd()) {
        if (c->GetHWND()) {
            ::InvalidateRect(c->GetHWND(), nullptr, FALSE);
        }
    }
}

LRESULT CJOVPane::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        // wParam is the asking child's DC and lParam its window; the base handler never sees this
        // message.
        case WM_JOV_PARENT_BACKGROUND:
            return lent_.Lend(hwnd_, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_CREATE: {
            // Runs before OnCreate, so the style change is in place before the children exist.
            DropCaptionAndClip();
            OnCreate();
            return 0;
        }
        case WM_SIZE:
            width_ = LOWORD(lParam);
            height_ = HIWORD(lParam);
            // The first pass measures the content for UpdateScrollBars; the second places children
            // at the offsets it may have changed.
            LayoutChildren(width_, height_);
            UpdateScrollBars();
            LayoutChildren(width_, height_);  // the scroll position may have been clamped
            return 0;
        case WM_PAINT:
            Paint();
            return 0;
        // Returning 1 skips erasing, as Paint covers the whole client area from its buffer.
        case WM_ERASEBKGND:
            return 1;
        case WM_COMMAND:
            // Only commands from a control (lParam set) with notification code 0 are handled; the
            // rest are consumed here. An unhandled click is posted, so the parent handles it after
            // this message returns.
            if (lParam != 0 && HIWORD(wParam) == 0) {
                if (!OnClick(reinterpret_cast<HWND>(lParam))) {
                    ::PostMessageW(::GetParent(hwnd_), WM_COMMAND, wParam, lParam);
                }
            }
            return 0;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        // The position starts from the pane's own offsets, not the bar's. A line is one pixel and
        // a page the bar's page size; ScrollTo clamps any result, including SB_BOTTOM's nMax.
        case WM_VSCROLL:
        case WM_HSCROLL: {
            const bool vertical = msg == WM_VSCROLL;
            const int bar = vertical ? SB_VERT : SB_HORZ;
            SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
            ::GetScrollInfo(hwnd_, bar, &si);
            int pos = vertical ? scrollY_ : scrollX_;
            const int page = static_cast<int>(si.nPage);
            switch (LOWORD(wParam)) {
                case SB_LINEUP:
                    pos -= 1;
                    break;
                case SB_LINEDOWN:
                    pos += 1;
                    break;
                case SB_PAGEUP:
                    pos -= page;
                    break;
                case SB_PAGEDOWN:
                    pos += page;
                    break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION:
                    pos = si.nTrackPos;
                    break;
                case SB_TOP:
                    pos = si.nMin;
                    break;
                case SB_BOTTOM:
                    pos = si.nMax;
                    break;
                default:
                    break;
            }
            if (vertical) {
                ScrollTo(scrollX_, pos);
                DebugText(L"OnVScroll: nPos:%d  nMin=%d nMax=%d\r\n", scrollY_, si.nMin, si.nMax);
            } else {
                ScrollTo(pos, scrollY_);
            }
            return 0;
        }
        case WM_MOUSEWHEEL:
            // Any negative delta scrolls down by wheelStep_ pixels (25 by default) and any
            // positive one up; the wheel scrolls vertically only, and nothing happens when no bar
            // is active.
            if (vBarActive_ || hBarActive_) {
                const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
                ScrollTo(scrollX_, scrollY_ + (delta < 0 ? wheelStep_ : -wheelStep_));
                DebugText(L"MouseWhell: %d  nPos=%d  minPos=%d  maxPos=%d\r\n", delta, scrollY_, 0,
                          std::max(contentHeight_ - height_, 0));
            }
            return 0;
        case WM_LBUTTONDOWN:
            // Falls through to the base handler after the hook.
            OnLButtonDown();
            break;
        case WM_PARENTNOTIFY:
            // Only a press on a child takes the focus: taking it when a child
            // is created or destroyed would pull it from the host's window
            // while a plug-in builds its panes, and close an open pop-up box.
            if (IsMousePress(LOWORD(wParam)) && ::GetFocus() != hwnd_) {
                ::SetFocus(hwnd_);
            }
            break;
        default:
            break;
    }
    return CJOVWnd::HandleMessage(msg, wParam, lParam);
}
