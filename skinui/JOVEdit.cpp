#include "JOVEdit.h"

#include "JOVDialog.h"
#include "JOVDraw.h"
#include "JOVSkinElement.h"

void CJOVEdit::ParseAttributes(const CJOVSkinElement* element) {
    CJOVWnd::ParseAttributes(element);
    if (element) {
        asciiOnly_ = element->GetBool(L"NOCHINESE", false);
        maxCount_ = element->GetInt(L"MAXCOUNT", 0);
    }
    extraStyle_ = 0x46010080 | (password_ ? ES_PASSWORD : 0);
}

bool CJOVEdit::AcceptsChar(wchar_t ch, int currentLength) const {
    const bool clipboard = ch == 3 || ch == 22 || ch == 24;
    if (asciiOnly_) {
        if (ch == 8) {
            return true;
        }
        const bool alnum =
            (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z') || (ch >= L'0' && ch <= L'9');
        if (!alnum && !clipboard) {
            return false;
        }
    }
    if (maxCount_ != 0 && !clipboard && ch != 8 && currentLength >= maxCount_) {
        return false;
    }
    return true;
}

int CJOVEdit::FrameState() const {
    int index = stateIndex_;
    if (focused_ && (index & 3) == 0) {
        index |= 1;  // focus counts like hover
    }
    return index;
}

HBRUSH CJOVEdit::OnCtlColor(HDC dc) {
    DrawFrame();
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, skinui::ToColorRef(titleColors_[FrameState() & 7]));
    return brush_ ? brush_ : static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

// The whole window, frame and inside, is drawn into a picture; the frame is
// copied to the screen around the inner rectangle and the inside becomes the
// brush the edit paints its text background with.
void CJOVEdit::DrawFrame() {
    if (!hwnd_) {
        return;
    }
    RECT window{};
    ::GetWindowRect(hwnd_, &window);
    const int w = window.right - window.left, h = window.bottom - window.top;
    const HDC wdc = ::GetWindowDC(hwnd_);
    skinui::PaintBuffer buffer(wdc, w, h);
    if (buffer.Valid()) {
        const HDC mem = buffer.Get();
        const RECT all{0, 0, w, h};
        if (!BorrowParentBackground(mem)) {
            ::FillRect(mem, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        }
        skinui::DrawImageGrid(mem, bgImage_, FrameState(), 8, all, grid_);
        const RECT inner{grid_.left, grid_.top, w - grid_.right, h - grid_.bottom};
        const int saved = ::SaveDC(wdc);
        ::ExcludeClipRect(wdc, inner.left, inner.top, inner.right, inner.bottom);
        ::BitBlt(wdc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
        ::RestoreDC(wdc, saved);
        const int iw = inner.right - inner.left, ih = inner.bottom - inner.top;
        if (iw > 0 && ih > 0) {
            const HBITMAP pattern = ::CreateCompatibleBitmap(wdc, iw, ih);
            const HDC pdc = ::CreateCompatibleDC(wdc);
            const HGDIOBJ old = ::SelectObject(pdc, pattern);
            ::BitBlt(pdc, 0, 0, iw, ih, mem, inner.left, inner.top, SRCCOPY);
            ::SelectObject(pdc, old);
            ::DeleteDC(pdc);
            if (brush_) {
                ::DeleteObject(brush_);
            }
            brush_ = ::CreatePatternBrush(pattern);
            ::DeleteObject(pattern);  // the brush keeps its own copy
        }
    }
    ::ReleaseDC(hwnd_, wdc);
}

LRESULT CJOVEdit::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: {
            const LRESULT result = CallBase(msg, wParam, lParam);
            ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(StateFont()), FALSE);
            OnCreate();
            return result;
        }
        case WM_NCCALCSIZE: {
            // Both forms shrink the proposed rectangle by the grid: answering
            // the valid-rectangles form with the whole window would drop the
            // frame as soon as a container moves or resizes the edit.
            auto* r = reinterpret_cast<RECT*>(lParam);
            r->left += grid_.left;
            r->top += grid_.top;
            r->right -= grid_.right;
            r->bottom -= grid_.bottom;
            if (r->right < r->left) r->right = r->left;
            if (r->bottom < r->top) r->bottom = r->top;
            return 0;
        }
        case WM_NCPAINT:
            DrawFrame();
            return 0;
        case WM_CHAR:
            if (!AcceptsChar(static_cast<wchar_t>(wParam), ::GetWindowTextLengthW(hwnd_))) {
                return 0;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            focused_ = msg == WM_SETFOCUS;
            const LRESULT result = CallBase(msg, wParam, lParam);
            DrawFrame();
            ::InvalidateRect(hwnd_, nullptr, TRUE);
            return result;
        }
        case WM_MOUSEMOVE:
            if (trackArmed_) {
                TRACKMOUSEEVENT tme{sizeof(tme), TME_HOVER | TME_LEAVE, hwnd_, 1};
                ::TrackMouseEvent(&tme);
                trackArmed_ = false;
            }
            break;
        case WM_MOUSEHOVER:
        case WM_MOUSELEAVE:
            hover_ = msg == WM_MOUSEHOVER;
            if (!hover_) trackArmed_ = true;
            UpdateState();
            DrawFrame();
            return 0;
        case WM_KEYUP:
        case WM_LBUTTONUP: {
            const LRESULT result = CallBase(msg, wParam, lParam);
            DWORD start = 0, end = 0;
            ::SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                           reinterpret_cast<LPARAM>(&end));
            if (start == end) {
                ::InvalidateRect(hwnd_, nullptr, TRUE);
            }
            return result;
        }
        case WM_LBUTTONDOWN:
            if (movable_) {
                skinui::StartCaptionDrag(hwnd_, lParam);
            }
            break;
        default:
            break;
    }
    return CJOVWnd::HandleMessage(msg, wParam, lParam);
}
