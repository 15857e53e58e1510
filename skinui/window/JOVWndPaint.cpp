/*
 * Painting helpers for the engine's windows. Controls can draw into an offscreen buffer over a
 * background painted by the parent, and drawn controls get WM_CREATE and WM_PAINT handling. The
 * file also covers one-shot mouse hover tracking, removing the caption, dragging by the client
 * area, and window regions for rounded corners. Only parents of the listed engine classes are
 * asked for a background, through WM_JOV_PARENT_BACKGROUND.
 */
#include "window/JOVWnd.h"

#include "win/Holders.h"
#include "window/JOVDraw.h"
#include "window/JOVWndSkin.h"

// Exact, case-sensitive class-name match against the engine classes that answer the background
// message; a null window or any other class gives false.
bool IsBackgroundLender(HWND wnd) {
    if (!wnd) {
        return false;
    }
    wchar_t name[64] = {};
    ::GetClassNameW(wnd, name, 64);
    static constexpr const wchar_t* kLenders[] = {L"CJOVFrameWnd", L"CJOVWnd",    L"CJOVTabView",
                                                  L"CJOVHorPane",  L"CJOVDialog", L"CJOVPane"};
    for (const wchar_t* lender : kLenders) {
        if (::lstrcmpW(name, lender) == 0) {
            return true;
        }
    }
    return false;
}

RECT CJOVWnd::ClientRect() const {
    RECT r{};
    if (hwnd_) {
        ::GetClientRect(hwnd_, &r);
    }
    return r;
}

// Asks the parent to paint the part behind this window into dc; a nonzero answer means it did.
bool CJOVWnd::BorrowParentBackground(HDC dc) {
    const HWND parent = hwnd_ ? ::GetParent(hwnd_) : nullptr;
    if (!IsBackgroundLender(parent)) {
        return false;
    }
    return ::SendMessageW(parent, WM_JOV_PARENT_BACKGROUND, reinterpret_cast<WPARAM>(dc),
                          reinterpret_cast<LPARAM>(hwnd_)) != 0;
}

// Returns false without touching target when the buffer can't be made, or when needBackground is
// set and no background was borrowed. Otherwise drawOn paints over the buffer and the whole client
// area is copied in one blit.
bool CJOVWnd::DrawOverParent(HDC target, const std::function<void(HDC, const RECT&)>& drawOn,
                             bool needBackground) {
    const RECT client = ClientRect();
    skinui::PaintBuffer buffer(target, client.right, client.bottom);
    if (!buffer.Valid()) {
        return false;
    }
    const HDC mem = buffer.Get();
    if (!BorrowParentBackground(mem) && needBackground) {
        return false;
    }
    drawOn(mem, client);
    ::BitBlt(target, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    return true;
}

void CJOVWnd::PaintWith(const std::function<void(HDC)>& paint) {
    const win::PaintDC dc(hwnd_);
    paint(dc.Get());
}

bool CJOVWnd::HandleDrawnControl(UINT msg, WPARAM wParam, LPARAM lParam,
                                 const std::function<void()>& onCreate,
                                 const std::function<void(HDC)>& draw, LRESULT* result) {
    // The base procedure creates the control first; onCreate then runs on the created window.
    if (msg == WM_CREATE) {
        *result = CallBase(msg, wParam, lParam);
        onCreate();
        return true;
    }
    if (msg == WM_PAINT) {
        PaintWith(draw);
        *result = 0;
        return true;
    }
    return false;
}

// Starts hover and leave tracking only while armed is set, then clears it. The system ends
// tracking once it reports hover or leave, so the caller must set armed again. The hover time is 1
// ms.
bool CJOVWnd::TrackHoverOnce(bool& armed) {
    if (!armed) {
        return false;
    }
    TRACKMOUSEEVENT track{sizeof(track), TME_HOVER | TME_LEAVE, hwnd_, 1};
    ::TrackMouseEvent(&track);
    armed = false;
    return true;
}

void CJOVWnd::DropCaptionAndClip() {
    LONG_PTR style = ::GetWindowLongPtrW(hwnd_, GWL_STYLE);
    style = (style & ~static_cast<LONG_PTR>(WS_CAPTION)) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    ::SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
}

void skinui::StartCaptionDrag(HWND wnd, LPARAM clientPoint) {
    // Coordinates go through short so negative client coordinates keep their sign. Posting
    // WM_NCLBUTTONDOWN with HTCAPTION starts the system's move loop, as for a press on the title
    // bar, after the current handler returns.
    POINT pt{static_cast<short>(LOWORD(clientPoint)), static_cast<short>(HIWORD(clientPoint))};
    ::ClientToScreen(wnd, &pt);
    ::PostMessageW(wnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pt.x, pt.y));
}

void CJOVWnd::SetRoundRegion(int width, int height, skinui::SkinPair round) {
    if (!hwnd_) {
        return;
    }
    const auto pieces =
        skinui::WindowRegionPieces(width, height, round, ::IsZoomed(hwnd_) != FALSE);
    if (pieces.top.corner == 0 && pieces.bottom.corner == 0 && !hasRegion_) {
        // Square corners on a window that never had a region: the region
        // would be the whole window, which is what no region gives, without
        // the frame recalculation that every SetWindowRgn costs (most
        // controls have square corners and get here at each size message).
        // The whole window is still redrawn, as setting the region did. A
        // window with rounded corners (a maximised frame) keeps a region.
        ::InvalidateRect(hwnd_, nullptr, FALSE);
        return;
    }
    const auto& a = pieces.top;
    const auto& b = pieces.bottom;
    win::GdiObject<HRGN> region(::CreateRoundRectRgn(a.rect.left, a.rect.top, a.rect.right,
                                                     a.rect.bottom, a.corner, a.corner));
    const win::GdiObject<HRGN> bottom(::CreateRoundRectRgn(b.rect.left, b.rect.top, b.rect.right,
                                                           b.rect.bottom, b.corner, b.corner));
    ::CombineRgn(region.Get(), region.Get(), bottom.Get(), RGN_OR);
    // On success the system owns the region; on failure the holder still frees it. hasRegion_ is
    // never cleared here, so later square sizes keep setting a region.
    if (::SetWindowRgn(hwnd_, region.Get(), TRUE)) {
        region.Release();  // the system owns the region now
        hasRegion_ = true;
    }
}
