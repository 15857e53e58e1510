/*
 * Runs a skinned single-line edit on top of the system edit class. ParseAttributes fills the
 * style, the input filters and the frame image from a skin element. DrawFrame paints that image as
 * the non-client frame and also builds brush_ from the frame's inside, which OnCtlColor returns so
 * the text background matches the frame. WM_NCCALCSIZE shrinks the client area by the nine-grid
 * margins to leave room for the frame. Focus, hover and mouse-tracking messages change the state
 * that FrameState turns into an image frame, and each change redraws the frame. Typed characters
 * must pass AcceptsChar before the base edit receives them.
 */
#include "JOVEdit.h"

#include "JOVDraw.h"
#include "JOVSkinElement.h"

namespace {

constexpr DWORD kEditStyle =
    WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | ES_AUTOHSCROLL;
static_assert(kEditStyle == 0x46010080);

}  // namespace

// The base attributes are read first; a null element keeps every default set in the class.
void CJOVEdit::ParseAttributes(const CJOVSkinElement* element) {
    CJOVWnd::ParseAttributes(element);
    if (!element) {
        return;
    }
    background_.Read(*element);
    titleLook_.Read(*element, DT_LEFT);
    asciiOnly_ = element->GetBool(L"NOCHINESE", false);
    maxCount_ = element->GetInt(L"MAXCOUNT", 0);
    password_ = element->GetBool(L"PASSWORD", true);
    movable_ = element->GetBool(L"MOVE", false);
}

// ES_PASSWORD is added only when PASSWORD is set, on top of the base style and kEditStyle.
DWORD CJOVEdit::GetStyle() {
    return CJOVWnd::GetStyle() | kEditStyle | (password_ ? ES_PASSWORD : 0);
}

// Example: with asciiOnly_ set and maxCount_ 5, 'a' passes at length 4 and is refused at length 5;
// '-' is refused at any length; character 8 passes at any length; the three clipboard characters
// skip both the letter check and the length check.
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

// The low two bits hold the base state and bit 2 holds selection, so focus upgrades only a normal
// state: 0 becomes 1 and 4 becomes 5, while 2 and 3 stay as they are.
int CJOVEdit::FrameState() const {
    int index = stateIndex_;
    if (focused_ && (index & 3) == 0) {
        index |= 1;  // focus counts like hover
    }
    return index;
}

// The frame is redrawn first so that brush_ shows the current state before the edit paints its
// text. While no brush exists, for example when the inside is empty, the null stock brush is
// returned.
HBRUSH CJOVEdit::OnCtlColor(HDC dc) {
    DrawFrame();
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, skinui::ToColorRef(titleLook_.Color(FrameState())));
    return brush_.Get() ? brush_.Get() : static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

// The whole window, frame and inside, is drawn into a picture; the frame is
// copied to the screen around the inner rectangle and the inside becomes the
// brush the edit paints its text background with.
void CJOVEdit::DrawFrame() {
    // Before the window exists there is nothing to draw, and brush_ keeps its old value.
    if (!hwnd_) {
        return;
    }
    RECT window{};
    ::GetWindowRect(hwnd_, &window);
    // The window rectangle is used rather than the client rectangle because the frame lies in the
    // non-client area.
    const int w = window.right - window.left, h = window.bottom - window.top;
    const win::WindowDC wdc(hwnd_, true);
    skinui::PaintBuffer buffer(wdc.Get(), w, h);
    // When the size is empty or GDI refuses the bitmap, nothing is drawn and the previous brush
    // stays.
    if (!buffer.Valid()) {
        return;
    }
    const HDC mem = buffer.Get();
    const RECT all{0, 0, w, h};
    // Transparent parts of the frame image show the parent's background; when that cannot be
    // borrowed they show white instead.
    if (!BorrowParentBackground(mem)) {
        ::FillRect(mem, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    }
    const skinui::SkinQuad& grid = background_.grid;
    // The image is treated as 8 side-by-side state frames, and FrameState picks one of them.
    skinui::DrawImageGrid(mem, background_.image, FrameState(), 8, all, grid);
    // Example: a window of 100×24 with grid 4,3,4,3 gives inner {4,3,96,21}.
    const RECT inner{grid.left, grid.top, w - grid.right, h - grid.bottom};
    {
        // Excluding the inner rectangle keeps the blit off the text area. SavedDC restores the
        // clip region afterwards, so the exclusion does not persist on the window DC.
        const win::SavedDC saved(wdc.Get());
        ::ExcludeClipRect(wdc.Get(), inner.left, inner.top, inner.right, inner.bottom);
        ::BitBlt(wdc.Get(), 0, 0, w, h, mem, 0, 0, SRCCOPY);
    }
    // The margins can be as large as the window, which makes the extent zero or negative; then no
    // new brush is made.
    const int iw = inner.right - inner.left, ih = inner.bottom - inner.top;
    if (iw > 0 && ih > 0) {
        const win::GdiObject<HBITMAP> pattern(::CreateCompatibleBitmap(wdc.Get(), iw, ih));
        {
            // The inner scope ends the selection and the memory DC before the bitmap is used to
            // create the brush.
            const win::MemoryDC pdc(wdc.Get());
            const win::ScopedSelect select(pdc.Get(), pattern.Get());
            ::BitBlt(pdc.Get(), 0, 0, iw, ih, mem, inner.left, inner.top, SRCCOPY);
        }
        brush_.Reset(::CreatePatternBrush(pattern.Get()));  // the brush keeps its own copy
    }
}

LRESULT CJOVEdit::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        // The base edit creates the control first. The skin font is then set without a redraw, and
        // OnCreate runs last.
        case WM_CREATE: {
            const LRESULT result = CallBase(msg, wParam, lParam);
            ::SendMessageW(hwnd_, WM_SETFONT,
                           reinterpret_cast<WPARAM>(titleLook_.Font(stateIndex_)), FALSE);
            OnCreate();
            return result;
        }
        case WM_NCCALCSIZE: {
            // Both forms shrink the proposed rectangle by the grid: answering
            // the valid-rectangles form with the whole window would drop the
            // frame as soon as a container moves or resizes the edit.
            auto* r = reinterpret_cast<RECT*>(lParam);
            // Example: a proposed {0,0,100,24} with grid 4,3,4,3 becomes {4,3,96,21}.
            const skinui::SkinQuad& grid = background_.grid;
            r->left += grid.left;
            r->top += grid.top;
            r->right -= grid.right;
            r->bottom -= grid.bottom;
            // Margins wider than the window produce an empty rectangle rather than an inverted
            // one.
            if (r->right < r->left) r->right = r->left;
            if (r->bottom < r->top) r->bottom = r->top;
            return 0;
        }
        case WM_NCPAINT:
            DrawFrame();
            return 0;
        case WM_CHAR:
            // A refused character is swallowed by returning 0, so the base edit never inserts it.
            if (!AcceptsChar(static_cast<wchar_t>(wParam), ::GetWindowTextLengthW(hwnd_))) {
                return 0;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            focused_ = msg == WM_SETFOCUS;
            // The base edit handles the focus change first. The frame and the whole client area
            // are then repainted so the new brush and text colour are used.
            const LRESULT result = CallBase(msg, wParam, lParam);
            DrawFrame();
            ::InvalidateRect(hwnd_, nullptr, TRUE);
            return result;
        }
        case WM_MOUSEMOVE:
            if (trackArmed_) {
                // Tracking is one-shot and asks for hover after 1 ms. trackArmed_ stops it from
                // being requested again until the mouse leaves.
                TRACKMOUSEEVENT tme{sizeof(tme), TME_HOVER | TME_LEAVE, hwnd_, 1};
                ::TrackMouseEvent(&tme);
                trackArmed_ = false;
            }
            break;
        case WM_MOUSEHOVER:
        case WM_MOUSELEAVE:
            hover_ = msg == WM_MOUSEHOVER;
            // Only a leave re-arms tracking, so a hover is reported once per visit.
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
            // The full repaint happens only when there is just a caret; with a selection, the
            // edit's own painting is left alone.
            if (start == end) {
                ::InvalidateRect(hwnd_, nullptr, TRUE);
            }
            return result;
        }
        case WM_LBUTTONDOWN:
            if (movable_) {
                // A movable edit starts dragging its window but still passes the click to the base
                // edit.
                skinui::StartCaptionDrag(hwnd_, lParam);
            }
            break;
        default:
            break;
    }
    return CJOVWnd::HandleMessage(msg, wParam, lParam);
}
