/*
 * Implements the skinned owner-drawn button. ParseAttributes reads the background, icon, title
 * look, corner rounding and frame count from the skin element, and Draw passes a painting callback
 * to DrawOverParent that fills, draws the image frame for the current state, the icon, the title
 * and the focus rectangle. Hover tracking is asked for at one mouse move and re-armed after each
 * leave; hover and leave each post a WM_COMMAND notification to the parent. Erasing, non-client
 * painting and sizing and WM_DESTROY stop here, because the control paints its whole surface
 * itself.
 */
#include "JOVButton.h"

#include "JOVDraw.h"
#include "JOVSkinElement.h"

namespace {

constexpr DWORD kButtonStyle =
    WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | BS_OWNERDRAW;
static_assert(kButtonStyle == 0x4601000B);

}  // namespace

CJOVButton::CJOVButton() = default;

// The base attributes are read even for a null element; the skin looks then keep their defaults.
void CJOVButton::ParseAttributes(const CJOVSkinElement* element) {
    CJOVWnd::ParseAttributes(element);
    if (!element) {
        return;
    }
    background_.Read(*element);
    icon_.Read(*element);
    titleLook_.Read(*element, DT_CENTER);
    round_ = element->GetPair(L"ROUND");
    // A missing BGCOUNT keeps the current value, the automatic frame count.
    bgCount_ = element->GetInt(L"BGCOUNT", bgCount_);
}

DWORD CJOVButton::GetStyle() {
    DWORD style = kButtonStyle;
    // Visibility and the disabled state come from the skin at creation time.
    if (visible_) style |= WS_VISIBLE;
    if (disabled_) style |= WS_DISABLED;
    return style;
}

int CJOVButton::FrameCount() const {
    return skinui::ButtonFrameCount(bgCount_, selected_);
}

int CJOVButton::CurrentFrame() const {
    return skinui::FrameForState(stateIndex_, FrameCount());
}

void CJOVButton::Draw(HDC target) {
    DrawOverParent(target, [this](HDC mem, const RECT& client) {
        // A zero colour means no fill; the image grid is then drawn straight over what
        // DrawOverParent supplied.
        if (background_.color) {
            skinui::FillColor(mem, client, background_.color);
        }
        const int frames = FrameCount();
        const int frame = CurrentFrame();
        skinui::DrawImageGrid(mem, background_.image, frame, frames, client, background_.grid);
        // Refreshed at each paint, so GetIconRect reports the icon box of the last drawing.
        iconRect_ = icon_.Box(client);
        icon_.Draw(mem, client, frame, frames);
        skinui::DrawSingleLine(mem, title_, titleLook_.Box(client), titleLook_.Font(stateIndex_),
                               titleLook_.Color(stateIndex_),
                               titleLook_.align | skinui::kTitleLineFormat);
        // The focus frame sits 2 pixels inside the client area: a 100x30 button gets a 96x26 frame
        // starting at 2,2.
        if (focused_) {
            RECT focus = client;
            ::InflateRect(&focus, -2, -2);
            ::DrawFocusRect(mem, &focus);
        }
    });
}

void CJOVButton::Redraw() {
    if (hwnd_) {
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

// The notification is posted, not sent, so the parent handles it after this message returns.
void CJOVButton::OnMouseHover() {
    hover_ = true;
    UpdateState();
    Redraw();
    ::PostMessageW(::GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(hwnd_), JOV_BN_HOVER),
                   reinterpret_cast<LPARAM>(hwnd_));
}

void CJOVButton::OnMouseLeave() {
    hover_ = false;
    pressed_ = false;
    // TrackMouseEvent tracking ends with the leave, so the next WM_MOUSEMOVE must ask for it
    // again.
    trackArmed_ = true;
    UpdateState();
    Redraw();
    ::PostMessageW(::GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(hwnd_), JOV_BN_LEAVE),
                   reinterpret_cast<LPARAM>(hwnd_));
}

LRESULT CJOVButton::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: {
            // The base creation runs first so the window exists when OnCreate is called.
            const LRESULT result = CallBase(msg, wParam, lParam);
            OnCreate();
            return result;
        }
        case WM_PAINT:
            PaintWith([this](HDC dc) { Draw(dc); });
            return 0;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // Focus comes from the item state, and the drawing goes into the DC the message
            // supplies; TRUE reports the item as drawn.
            focused_ = (item->itemState & ODS_FOCUS) != 0;
            Draw(item->hDC);
            return TRUE;
        }
        case WM_SETTEXT:
            // A null text is taken as an empty title; the base still stores the text so the window
            // text stays in step.
            title_ = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
            CallBase(msg, wParam, lParam);
            Redraw();
            return TRUE;
        case BM_GETCHECK:
            // A toggle button reads like a check box to tools outside.
            if (toggleable_) {
                // A button that is not toggleable passes BM_GETCHECK on to the base.
                return selected_ ? BST_CHECKED : BST_UNCHECKED;
            }
            break;
        case WM_SETCURSOR:
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        case WM_NCHITTEST:
            // Every point counts as client area, so the base never sees a non-client hit.
            return HTCLIENT;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            focused_ = msg == WM_SETFOCUS;
            CallBase(msg, wParam, lParam);
            Redraw();
            return 0;
        case WM_SIZE:
            width_ = LOWORD(lParam);
            height_ = HIWORD(lParam);
            // Size is recorded and the window region rebuilt from ROUND without calling the base.
            SetRoundRegion(width_, height_, round_);
            return 0;
        case WM_MOUSEMOVE:
            if (trackArmed_) {
                // Asks for both hover and leave, with a 1 millisecond hover time, so WM_MOUSEHOVER
                // follows almost at once.
                TRACKMOUSEEVENT tme{sizeof(tme), TME_HOVER | TME_LEAVE, hwnd_, 1};
                ::TrackMouseEvent(&tme);
                trackArmed_ = false;
            }
            break;
        case WM_MOUSEHOVER:
            OnMouseHover();
            return 0;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            return 0;
        case WM_ENABLE:
            // The base handles the enable change first, then the button repaints.
            CJOVWnd::HandleMessage(msg, wParam, lParam);
            Redraw();
            return 0;
        // These messages end here with zero, so no default erase, frame or non-client sizing
        // happens.
        case WM_ERASEBKGND:
        case WM_NCPAINT:
        case WM_NCCALCSIZE:
        case WM_DESTROY:
            return 0;
        default:
            break;
    }
    return CJOVWnd::HandleMessage(msg, wParam, lParam);
}
