/*
 * Shows a GIF named by the skin's BGFILE attribute and animates it with one window timer (id 1).
 * OnCreate loads the file into a memory stream for GDI+, counts the frames and reads their delays;
 * each paint draws the active frame, selects the next one and re-arms the timer with that frame's
 * delay, while each tick kills the timer and invalidates, so at most one tick is pending per
 * frame.
 */
#include "JOVGif.h"

#include <gdiplus.h>
#include <shlwapi.h>

#include "JOVDraw.h"
#include "JOVSkinElement.h"
#include "JOVWndSkin.h"

CJOVGif::CJOVGif() = default;

CJOVGif::~CJOVGif() = default;

// Delays are hundredths of a second: delay 5 gives 50 ms, which is raised to 66, and delay 10
// gives 100 ms. The product is taken in 64 bits so a huge delay cannot wrap before the 0xFFFFFF
// cap.
UINT CJOVGif::IntervalForDelay(UINT delay) {
    const unsigned long long ms = 10ull * delay;
    if (ms <= 64) {
        return 66;
    }
    return ms > 0xFFFFFFu ? 0xFFFFFFu : static_cast<UINT>(ms);
}

void CJOVGif::ParseAttributes(const CJOVSkinElement* element) {
    CJOVWnd::ParseAttributes(element);
    if (!element) {
        return;
    }
    file_ = element->GetString(L"BGFILE");
    titleLook_.Read(*element, DT_LEFT);
}

void CJOVGif::OnCreate() {
    // On any failure image_ stays null, so Draw paints only the title and no timer is set.
    if (file_.empty() || !skinui::SkinFileBytes(file_, bytes_) || bytes_.empty()) {
        return;
    }
    stream_.reset(::SHCreateMemStream(bytes_.data(), static_cast<UINT>(bytes_.size())));
    if (!stream_) {
        return;
    }
    auto image = std::make_unique<Gdiplus::Image>(stream_.get());
    if (image->GetLastStatus() != Gdiplus::Ok) {
        return;
    }
    image_ = std::move(image);
    const UINT dimensions = image_->GetFrameDimensionsCount();
    if (dimensions > 0) {
        std::vector<GUID> ids(dimensions);
        image_->GetFrameDimensionsList(ids.data(), dimensions);
        frameCount_ = image_->GetFrameCount(&ids[0]);
    }
    const UINT size = image_->GetPropertyItemSize(PropertyTagFrameDelay);
    // The item header is followed by its value bytes, so a size no larger than the header holds no
    // delays; delays_ then stays empty and every frame gets IntervalForDelay(0), 66 ms.
    if (size > sizeof(Gdiplus::PropertyItem)) {
        std::vector<unsigned char> buffer(size);
        auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
        if (image_->GetPropertyItem(PropertyTagFrameDelay, size, item) == Gdiplus::Ok) {
            const auto* values = static_cast<const UINT*>(item->value);
            delays_.assign(values, values + item->length / sizeof(UINT));
        }
    }
    // A still image is painted once; an animation starts with a 10 ms tick, after which Draw sets
    // each frame's own interval.
    if (frameCount_ < 2) {
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    } else {
        ::SetTimer(hwnd_, 1, 10, nullptr);
    }
}

void CJOVGif::Draw(HDC target) {
    DrawOverParent(target, [this](HDC mem, const RECT& client) {
        if (image_) {
            {
                Gdiplus::Graphics g(mem);
                g.DrawImage(image_.get(), 0, 0, client.right, client.bottom);
            }
            // The frame just drawn was selected on the previous paint; this selects the one for
            // the next paint and wraps after the last, so with 3 frames nextFrame_ runs 0, 1, 2,
            // 0.
            if (frameCount_ > 0) {
                const UINT c = nextFrame_;
                const GUID time = Gdiplus::FrameDimensionTime;
                image_->SelectActiveFrame(&time, c);
                nextFrame_ = c + 1 >= frameCount_ ? 0 : c + 1;
                if (frameCount_ >= 2) {
                    const UINT delay = c < delays_.size() ? delays_[c] : 0;
                    lastInterval_ = IntervalForDelay(delay);
                    ::SetTimer(hwnd_, 1, lastInterval_, nullptr);
                }
            }
        }
        titleLook_.Draw(mem, client, title_, stateIndex_, skinui::kTitleLineFormat);
    });
}

LRESULT CJOVGif::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: {
            const LRESULT result = CallBase(msg, wParam, lParam);
            OnCreate();
            return result;
        }
        case WM_PAINT:
            PaintWith([this](HDC dc) { Draw(dc); });
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_TIMER:
            // Stop leaves the timer armed and its ticks are ignored, so Play resumes on the next
            // tick.
            if (playing_) {
                ::KillTimer(hwnd_, 1);
                ::InvalidateRect(hwnd_, nullptr, FALSE);
            }
            return 0;
        case WM_DESTROY:
            ::KillTimer(hwnd_, 1);
            break;
        default:
            break;
    }
    return CJOVWnd::HandleMessage(msg, wParam, lParam);
}
