/*
 * Holds the picture a control shows and steps animated pictures through their frames with a timer
 * per holder. Each holder adds its address to a thread-wide set when constructed and removes it
 * when destroyed. The timer callback receives that address as its id and ticks only holders still
 * in the set. SetImage reads the frame count and first-frame delay, Start shows the first frame
 * and arms the timer, and Tick advances the GDI+ active frame and invalidates the window.
 */
#include "media/JOVImage.h"

#include <objidl.h>

#include <gdiplus.h>

#include <set>
#include <vector>

#include "media/JOVNetImgRules.h"

namespace {

// Holders alive on this thread: a timer message that arrives after its
// holder went is ignored.
std::set<const CJOVImage*>& LiveHolders() {
    // A function-local static, so the set exists before the first holder registers itself.
    static std::set<const CJOVImage*> holders;
    return holders;
}

// Frames are counted along the first listed dimension. An image that reports no dimensions counts
// as one frame.
UINT FrameCountOfImage(Gdiplus::Image& image) {
    const UINT dimensions = image.GetFrameDimensionsCount();
    if (dimensions == 0) {
        return 1;
    }
    std::vector<GUID> ids(dimensions);
    image.GetFrameDimensionsList(ids.data(), dimensions);
    return image.GetFrameCount(&ids[0]);
}

// Returns the first UINT of the frame-delay property. A missing property, a failed read or a value
// shorter than one UINT gives 0. The size must exceed the bare PropertyItem header, because the
// value follows the header in the same buffer.
UINT FirstFrameDelay(Gdiplus::Image& image) {
    const UINT size = image.GetPropertyItemSize(PropertyTagFrameDelay);
    if (size <= sizeof(Gdiplus::PropertyItem)) {
        return 0;
    }
    std::vector<unsigned char> buffer(size);
    auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
    if (image.GetPropertyItem(PropertyTagFrameDelay, size, item) != Gdiplus::Ok ||
        item->length < sizeof(UINT)) {
        return 0;
    }
    return *static_cast<const UINT*>(item->value);
}

}  // namespace

unsigned skinui::ImageFrameCount(Gdiplus::Image& image) {
    return FrameCountOfImage(image);
}

CJOVImage::CJOVImage() {
    LiveHolders().insert(this);
}

CJOVImage::~CJOVImage() {
    Stop();
    LiveHolders().erase(this);
}

bool CJOVImage::SetImage(Gdiplus::Image* image, std::shared_ptr<const void> keep) {
    if (image == image_) {
        return false;
    }
    Stop();
    image_ = image;
    keep_ = std::move(keep);
    // The frame restarts at 0, and the raw delay is converted by FrameDelayMs.
    frame_ = 0;
    frames_ = image ? FrameCountOfImage(*image) : 0;
    delay_ = image ? skinui::FrameDelayMs(FirstFrameDelay(*image)) : 0;
    return true;
}

void CJOVImage::Start(HWND wnd) {
    wnd_ = wnd;
    // Set to -1 so the immediate Tick advances to frame 0.
    frame_ = -1;
    Tick();
    if (frames_ >= 2) {
        StartTimer();
    }
}

void CJOVImage::StartTimer() {
    if (!wnd_ || frames_ < 2) {
        return;
    }
    // The holder's address is the timer id, so several holders can share one window. The window is
    // recorded so that Stop kills the timer where it actually runs.
    if (::SetTimer(wnd_, reinterpret_cast<UINT_PTR>(this), delay_, &CJOVImage::TimerProc)) {
        timerWnd_ = wnd_;
    }
}

void CJOVImage::Stop() {
    if (timerWnd_) {
        ::KillTimer(timerWnd_, reinterpret_cast<UINT_PTR>(this));
        timerWnd_ = nullptr;
    }
}

void CJOVImage::Clear() {
    Stop();
    image_ = nullptr;
    keep_.reset();
    frame_ = 0;
    frames_ = 0;
    delay_ = 0;
}

void CJOVImage::TakeOver(CJOVImage& other) {
    if (&other == this) {
        return;
    }
    Stop();
    // Whether the timer was running is read before other is stopped. The timer is restarted under
    // this holder's address, because a timer kept under other's id would tick other.
    const bool running = other.IsTimerRunning();
    other.Stop();
    image_ = other.image_;
    keep_ = std::move(other.keep_);
    frame_ = other.frame_;
    frames_ = other.frames_;
    delay_ = other.delay_;
    wnd_ = other.wnd_;
    other.Clear();
    if (running) {
        StartTimer();
    }
}

void CALLBACK CJOVImage::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    auto* holder = reinterpret_cast<CJOVImage*>(id);
    // A message for a destroyed holder finds no entry in the set and is dropped.
    if (LiveHolders().count(holder) != 0) {
        holder->Tick();
    }
}

void CJOVImage::Tick() {
    // With a still picture or none, the timer stops and frame 0 is pinned.
    if (frames_ < 2) {
        Stop();
        frame_ = 0;
        if (wnd_) {
            ::InvalidateRect(wnd_, nullptr, FALSE);
        }
        return;
    }
    // Wraps around after the last frame: with 3 frames, frame 2 becomes 0, and frame -1 from Start
    // becomes 0.
    frame_ = frame_ + 1 >= static_cast<int>(frames_) ? 0 : frame_ + 1;
    if (image_) {
        const GUID time = Gdiplus::FrameDimensionTime;
        image_->SelectActiveFrame(&time, static_cast<UINT>(frame_));
    }
    if (wnd_) {
        ::InvalidateRect(wnd_, nullptr, FALSE);
    }
}
