#include "JOVDialog.h"

#include <objidl.h>

#include <gdiplus.h>

#include <algorithm>

#include "JOVDraw.h"
#include "JOVSkinElement.h"
#include "JOVWndSkin.h"

namespace skinui {

bool RenderBackgroundCache(HDC like, Gdiplus::Image* image, HDC& cacheDC, HBITMAP& bitmap,
                           HGDIOBJ& old, int& width, int& height) {
    if (!image) {
        return false;
    }
    width = std::min(static_cast<int>(image->GetWidth()), kMaxSkinCoordinate);
    height = std::min(static_cast<int>(image->GetHeight()), kMaxSkinCoordinate);
    if (width <= 0 || height <= 0) {
        return false;
    }
    cacheDC = ::CreateCompatibleDC(like);
    bitmap = ::CreateCompatibleBitmap(like, width, height);
    if (!cacheDC || !bitmap) {
        FreeBackgroundCache(cacheDC, bitmap, old);
        return false;
    }
    old = ::SelectObject(cacheDC, bitmap);
    Gdiplus::Graphics g(cacheDC);
    g.DrawImage(image, 0, 0, width, height);
    return true;
}

void FreeBackgroundCache(HDC& cacheDC, HBITMAP& bitmap, HGDIOBJ& old) {
    if (cacheDC) {
        if (old) ::SelectObject(cacheDC, old);
        ::DeleteDC(cacheDC);
    }
    if (bitmap) ::DeleteObject(bitmap);
    cacheDC = nullptr;
    bitmap = nullptr;
    old = nullptr;
}

void CenterOverOwner(HWND wnd) {
    RECT self{};
    ::GetWindowRect(wnd, &self);
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT around = work;
    const HWND owner = ::GetWindow(wnd, GW_OWNER);
    if (owner && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &around);
    }
    const int w = self.right - self.left, h = self.bottom - self.top;
    int x = (around.left + around.right - w) / 2;
    int y = (around.top + around.bottom - h) / 2;
    x = std::max(std::min(x, static_cast<int>(work.right) - w), static_cast<int>(work.left));
    y = std::max(std::min(y, static_cast<int>(work.bottom) - h), static_cast<int>(work.top));
    ::SetWindowPos(wnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace skinui

void CJOVWnd::PaintTopLevel(skinui::BackgroundCache& cache, UINT titleFormat) {
    PAINTSTRUCT ps;
    const HDC dc = ::BeginPaint(hwnd_, &ps);
    const RECT client = ClientRect();
    skinui::PaintBuffer buffer(dc, client.right, client.bottom);
    if (buffer.Valid()) {
        const HDC mem = buffer.Get();
        if (bgColor_) {
            skinui::FillColor(mem, client, bgColor_);
        }
        if (!cache.tried) {
            cache.tried = true;
            skinui::RenderBackgroundCache(dc, bgImage_, cache.dc, cache.bitmap, cache.old,
                                          cache.width, cache.height);
        }
        if (cache.dc) {
            skinui::BlitGrid(mem, cache.dc, cache.width, cache.height, client, grid_);
        }
        DrawIcon(mem, client);
        if (!title_.empty()) {
            const RECT box = skinui::ToRect(
                skinui::LayoutRect(skinui::ToSkinRect(client), titleSize_, titlePosition_));
            skinui::DrawSingleLine(mem, title_, box, StateFont(), StateColor(), titleFormat);
        }
        const bool first = !backgroundDC_;
        StoreBackground(mem, client.right, client.bottom);
        ::BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
        if (first) {
            // Children that painted before the first background existed
            // draw again over it.
            ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        }
    }
    ::EndPaint(hwnd_, &ps);
}

CJOVDialog::CJOVDialog() {
    skinui::AddSkinFilter(this);
}

CJOVDialog::~CJOVDialog() {
    skinui::RemoveSkinFilter(this);
}

HWND CJOVDialog::Create(HWND owner, const CJOVSkinElement* element) {
    element_ = element;
    ParseAttributes(element);
    alpha_ = element ? element->GetInt(L"ALPHA", -1) : -1;
    const bool layered = alpha_ >= 0 && alpha_ <= 255;
    const int w = std::clamp(size_.first, 0, skinui::kMaxSkinCoordinate);
    const int h = std::clamp(size_.second, 0, skinui::kMaxSkinCoordinate);
    CreateNative(layered ? WS_EX_LAYERED : 0, WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, owner,
                 0, 0, w, h);
    if (hwnd_ && layered) {
        ::SetLayeredWindowAttributes(hwnd_, 0, static_cast<BYTE>(alpha_), LWA_ALPHA);
    }
    return hwnd_;
}

void CJOVDialog::OnAfterCreate() {
    if (!hwnd_) {
        return;
    }
    CreateChildren();
    closeButton_ = FindChild(L"BUTTON_CLOSE");
}

LRESULT CJOVDialog::OnClick(HWND) {
    ::PostMessageW(hwnd_, WM_CLOSE, 3, 0);
    return 1;
}

LRESULT CJOVDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (lParam == 0) {
        return 0;
    }
    const HWND child = reinterpret_cast<HWND>(lParam);
    switch (HIWORD(wParam)) {
        case EN_SETFOCUS:
            OnEditSetFocus(child);
            return 0;
        case EN_KILLFOCUS:
            OnEditKillFocus(child);
            return 0;
        case EN_UPDATE:
            OnEditUpdate(child);
            return 0;
        case 0:
            return OnClick(child);
        default:
            return 0;
    }
}

void CJOVDialog::CenterWindow() {
    if (hwnd_) {
        skinui::CenterOverOwner(hwnd_);
    }
}

int CJOVDialog::DoModal() {
    if (!hwnd_) {
        return 0;
    }
    const HWND dialog = hwnd_;
    const HWND owner = ::GetWindow(dialog, GW_OWNER);
    CenterWindow();
    ::ShowWindow(dialog, SW_SHOWNORMAL);
    if (owner) {
        ::EnableWindow(owner, FALSE);
    }
    modalResult_ = 0;
    bool ownerRestored = false;
    bool quit = false;
    WPARAM quitCode = 0;
    MSG msg;
    while (::IsWindow(dialog)) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            quitCode = msg.wParam;
            break;
        }
        if (got < 0) {
            break;
        }
        if (msg.message == WM_CLOSE && msg.hwnd == dialog) {
            modalResult_ = static_cast<int>(msg.wParam);
            if (owner && !ownerRestored) {
                // Re-enable the owner before the dialog goes, so activation
                // returns to it.
                ::EnableWindow(owner, TRUE);
                ::SetFocus(owner);
                ownerRestored = true;
            }
        }
        if (skinui::RunSkinFilters(&msg)) {
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (owner && !ownerRestored) {
        ::EnableWindow(owner, TRUE);
    }
    if (quit) {
        ::PostQuitMessage(static_cast<int>(quitCode));
    }
    return modalResult_;
}

void CJOVDialog::Paint() {
    PaintTopLevel(cache_, static_cast<UINT>(align_) | 0x40034);
}

LRESULT CJOVDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (LRESULT result = 0; HandleTopLevelCommon(msg, wParam, lParam, {200, 200}, &result)) {
        return result;
    }
    switch (msg) {
        case WM_CREATE: {
            DropCaptionAndClip();
            return 0;
        }
        case WM_SIZE:
            width_ = LOWORD(lParam);
            height_ = HIWORD(lParam);
            OnSize(static_cast<UINT>(wParam), width_, height_);
            if (wParam != SIZE_MINIMIZED) {
                SetRoundRegion(width_, height_);
            }
            return 0;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_NCHITTEST:
            return 1;
        case WM_LBUTTONDBLCLK:
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                OnClose();
                return 0;
            }
            break;
        case WM_COMMAND:
            return OnCommand(wParam, lParam);
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        default:
            break;
    }
    return CJOVWnd::HandleMessage(msg, wParam, lParam);
}
