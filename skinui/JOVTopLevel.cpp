/*
 * Holds the painting and message handling that dialogs and frames share. TopLevelLook reads its
 * parts from a skin element. Paint draws them into an off-screen buffer, copies it to the window
 * and keeps it in lent. HandleTopLevelCommon hands that stored picture to children that ask with
 * WM_JOV_PARENT_BACKGROUND, answers the non-client, activation, sizing and drag messages alike for
 * both kinds of window, and leaves the rest to the caller. CenterOverOwner places a window over
 * its owner within the work area.
 */
#include "JOVTopLevel.h"

#include <algorithm>

#include "JOVDraw.h"
#include "JOVSkinElement.h"
#include "JOVWnd.h"
#include "win/Holders.h"

namespace skinui {

void TopLevelLook::Read(const CJOVSkinElement& element) {
    background.Read(element);
    icon.Read(element);
    title.Read(element, DT_LEFT);
    round = element.GetPair(L"ROUND");
}

void TopLevelLook::Paint(HWND wnd, const std::wstring& text, int state, UINT titleFormat,
                         const std::function<void(HDC, const RECT&)>& overBackground) {
    const win::PaintDC dc(wnd);
    RECT client{};
    ::GetClientRect(wnd, &client);
    // The buffer has the client size; when it cannot be made the paint is dropped.
    PaintBuffer buffer(dc.Get(), client.right, client.bottom);
    if (!buffer.Valid()) {
        return;
    }
    const HDC mem = buffer.Get();
    // A colour of zero skips the fill.
    if (background.color) {
        FillColor(mem, client, background.color);
    }
    // Without a cached picture only the colour fill stays under the icon.
    if (const PaintBuffer* picture = cache.Get(dc.Get(), background.image)) {
        BlitGrid(mem, picture->Get(), picture->Width(), picture->Height(), client, background.grid);
    }
    icon.Draw(mem, client);
    if (overBackground) {
        overBackground(mem, client);
    }
    DrawSingleLine(mem, text, title.Box(client), title.Font(state), title.Color(state),
                   titleFormat);
    // first is read before Store, so only the first stored background triggers the child redraw
    // below.
    const bool first = lent.Empty();
    lent.Store(mem, client.right, client.bottom);
    ::BitBlt(dc.Get(), 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    if (first) {
        // Children that painted before the first background existed draw
        // again over it.
        ::RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
}

bool HandleTopLevelCommon(HWND wnd, const TopLevelLook& look, UINT msg, WPARAM wParam,
                          LPARAM lParam, SIZE minTrack, LRESULT* result) {
    switch (msg) {
        case WM_JOV_PARENT_BACKGROUND:
            *result =
                look.lent.Lend(wnd, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
            return true;
        // Erasing is skipped because Paint covers the whole client area.
        case WM_ERASEBKGND:
        case WM_NCCALCSIZE:
            *result = 1;
            return true;
        case WM_NCPAINT:
        case WM_DESTROY:
            *result = 0;
            return true;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // SM_CYFULLSCREEN leaves out the caption height, so it is added back for the maximised
            // size.
            info->ptMaxSize = {
                ::GetSystemMetrics(SM_CXFULLSCREEN),
                ::GetSystemMetrics(SM_CYFULLSCREEN) + ::GetSystemMetrics(SM_CYCAPTION)};
            info->ptMaxPosition = {0, 0};
            info->ptMinTrackSize = {minTrack.cx, minTrack.cy};
            *result = 0;
            return true;
        }
        case WM_NCACTIVATE:
            // Returning false hands a minimised window's activation to the caller's default
            // processing.
            if (::IsIconic(wnd)) {
                return false;  // default processing
            }
            *result = wParam ? FALSE : TRUE;
            return true;
        case WM_LBUTTONDOWN:
            // A press anywhere in the client area starts a window drag as if the caption were hit.
            StartCaptionDrag(wnd, lParam);
            *result = 0;
            return true;
        default:
            return false;
    }
}

void CenterOverOwner(HWND wnd) {
    RECT self{};
    ::GetWindowRect(wnd, &self);
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT around = work;
    const HWND owner = ::GetWindow(wnd, GW_OWNER);
    // The owner's window rectangle is used only when it exists and is not minimised; otherwise the
    // work area is both centre and bounds.
    if (owner && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &around);
    }
    const int w = self.right - self.left, h = self.bottom - self.top;
    int x = (around.left + around.right - w) / 2;
    int y = (around.top + around.bottom - h) / 2;
    // min before max: a window larger than the work area aligns to its left or top edge. Example:
    // work area 0 to 1000, w 400, owner 900 to 1300: x = 900, min(900, 600) = 600, max(600, 0) =
    // 600.
    x = std::max(std::min(x, static_cast<int>(work.right) - w), static_cast<int>(work.left));
    y = std::max(std::min(y, static_cast<int>(work.bottom) - h), static_cast<int>(work.top));
    ::SetWindowPos(wnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace skinui
