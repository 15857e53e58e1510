/*
 * Runs the skinned top-level window. Create reads the skin element and makes a native window sized
 * by the skin's SIZE, clamped to 0..kMaxSkinCoordinate. HandleMessage first offers every message
 * to HandleTopLevelCommon, using that same clamped size as the minimum tracking size. Only the
 * messages it leaves reach the switch: sizing reshapes the rounded region, painting goes through
 * look_, and clicks, double clicks and close become virtual hooks for a derived window.
 */
#include "JOVFrameWnd.h"

#include <algorithm>

#include "JOVBuiltinControls.h"
#include "JOVDraw.h"
#include "JOVSkinElement.h"

namespace {

// The title is centred whatever TITLE_ALIGN says.
constexpr UINT kFrameTitleFormat = DT_CENTER | skinui::kTitleLineFormat;
static_assert(kFrameTitleFormat == 0x40035);

}  // namespace

CJOVFrameWnd::CJOVFrameWnd() {
    factory_ = &skinui::DefaultControlFactory();
}

CJOVFrameWnd::~CJOVFrameWnd() = default;

void CJOVFrameWnd::ParseAttributes(const CJOVSkinElement* element) {
    CJOVWnd::ParseAttributes(element);
    if (element) {
        look_.Read(*element);
        resizable_ = element->GetBool(L"RESIZE", false);
    }
}

// ParseAttributes runs before the size is read. Example: size_ of 99999,-5 gives a window of
// 16384×0.
HWND CJOVFrameWnd::Create(HWND owner, const CJOVSkinElement* element) {
    element_ = element;
    ParseAttributes(element);
    const int w = std::clamp(size_.first, 0, skinui::kMaxSkinCoordinate);
    const int h = std::clamp(size_.second, 0, skinui::kMaxSkinCoordinate);
    return CreateNative(WS_EX_APPWINDOW, WS_MINIMIZEBOX | WS_CLIPCHILDREN, owner, 0, 0, w, h);
}

void CJOVFrameWnd::CenterWindow() {
    if (hwnd_) {
        skinui::CenterOverOwner(hwnd_);
    }
}

void CJOVFrameWnd::Paint() {
    // The callback lets PaintOverBackground draw after the background and before the title.
    look_.Paint(hwnd_, title_, stateIndex_, kFrameTitleFormat,
                [this](HDC dc, const RECT& client) { PaintOverBackground(dc, client); });
}

LRESULT CJOVFrameWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The minimum tracking size is the skin's SIZE.
    const SIZE minTrack{std::clamp(size_.first, 0, skinui::kMaxSkinCoordinate),
                        std::clamp(size_.second, 0, skinui::kMaxSkinCoordinate)};
    if (LRESULT result = 0;
        skinui::HandleTopLevelCommon(hwnd_, look_, msg, wParam, lParam, minTrack, &result)) {
        return result;
    }
    switch (msg) {
        case WM_CREATE: {
            DropCaptionAndClip();
            OnCreate();
            return 0;
        }
        case WM_SIZE:
            // The client size comes from the low and high words of lParam. The region is not
            // rebuilt while minimised, so the last shape is kept.
            width_ = LOWORD(lParam);
            height_ = HIWORD(lParam);
            OnSize(static_cast<UINT>(wParam), width_, height_);
            if (wParam != SIZE_MINIMIZED) {
                SetRoundRegion(width_, height_, look_.round);
            }
            return 0;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_NCHITTEST:
            if (resizable_) {
                RECT r{};
                ::GetWindowRect(hwnd_, &r);
                // The screen coordinates are cast to short so that points left of or above the
                // primary monitor stay negative.
                return static_cast<LRESULT>(
                    skinui::FrameHitTest(skinui::ToSkinRect(r), static_cast<short>(LOWORD(lParam)),
                                         static_cast<short>(HIWORD(lParam))));
            }
            break;
        case WM_LBUTTONDBLCLK:
            // A double click is consumed even when the window is not resizable.
            if (resizable_) {
                ::ShowWindow(hwnd_, ::IsZoomed(hwnd_) ? SW_RESTORE : SW_MAXIMIZE);
            }
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of wParam are masked off before comparing. Close goes only to
            // OnClose, so the window stays open unless OnClose closes it.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                OnClose();
                return 0;
            }
            break;
        case WM_COMMAND:
            // Only commands from controls, where lParam is nonzero, are forwarded: notification 0
            // is a click. Menu and accelerator commands are swallowed.
            if (lParam != 0) {
                if (HIWORD(wParam) == 0) {
                    OnClick(reinterpret_cast<HWND>(lParam));
                } else if (HIWORD(wParam) == BN_DOUBLECLICKED) {
                    OnDoubleClick(reinterpret_cast<HWND>(lParam));
                }
            }
            return 0;
        default:
            break;
    }
    return CJOVWnd::HandleMessage(msg, wParam, lParam);
}
