#include "JOVButton.h"

#include "JOVDraw.h"

CJOVButton::CJOVButton() {
    defaultAlign_ = 1;
    bgCount_ = skinui::kAutomaticFrameCount;
}

DWORD CJOVButton::GetStyle() {
    DWORD style = 0x4601000B;  // child, clip siblings and children, tab stop, owner-drawn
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
        if (bgColor_) {
            skinui::FillColor(mem, client, bgColor_);
        }
        const int frames = FrameCount();
        const int frame = CurrentFrame();
        skinui::DrawImageGrid(mem, bgImage_, frame, frames, client, grid_);
        iconRect_ = skinui::ToRect(
            skinui::LayoutRect(skinui::ToSkinRect(client), iconSize_, iconPosition_));
        skinui::DrawImageGrid(mem, iconImage_, frame, frames, iconRect_, {});
        if (!title_.empty()) {
            const RECT box = skinui::ToRect(
                skinui::LayoutRect(skinui::ToSkinRect(client), titleSize_, titlePosition_));
            skinui::DrawSingleLine(mem, title_, box, StateFont(), StateColor(),
                                   static_cast<UINT>(align_) | 0x40034);
        }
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
    trackArmed_ = true;
    UpdateState();
    Redraw();
    ::PostMessageW(::GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(hwnd_), JOV_BN_LEAVE),
                   reinterpret_cast<LPARAM>(hwnd_));
}

LRESULT CJOVButton::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            PaintWith([this](HDC dc) { Draw(dc); });
            return 0;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            focused_ = (item->itemState & ODS_FOCUS) != 0;
            Draw(item->hDC);
            return TRUE;
        }
        case WM_SETTEXT:
            title_ = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
            CallBase(msg, wParam, lParam);
            Redraw();
            return TRUE;
        case WM_SETCURSOR:
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        case WM_NCHITTEST:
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
            SetRoundRegion(width_, height_);
            return 0;
        case WM_MOUSEMOVE:
            if (trackArmed_) {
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
            CJOVWnd::HandleMessage(msg, wParam, lParam);
            Redraw();
            return 0;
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
