// A picture being shown by a control, with the frame timer of an animated
// picture.
#pragma once

#include <windows.h>

#include <memory>

namespace Gdiplus {
class Image;
}

namespace skinui {

// Frames of the picture's first dimension; 1 for a still picture.
unsigned ImageFrameCount(Gdiplus::Image& image);

}  // namespace skinui

// A picture being shown, with its own frame timer for animated pictures. The
// timer is set on the window the holder started on, with the holder's
// address as its id; each frame invalidates the window (the next paint shows
// it). UI thread only.
class CJOVImage {
public:
    CJOVImage();
    ~CJOVImage();
    CJOVImage(const CJOVImage&) = delete;
    CJOVImage& operator=(const CJOVImage&) = delete;

    // Takes `image` (null: none); `keep` keeps it alive while it is held.
    // False when it is the picture already held; otherwise the timer stops
    // and the frame count and delay are read from the picture.
    bool SetImage(Gdiplus::Image* image, std::shared_ptr<const void> keep = {});
    // Shows frame 0 at once and, for an animated picture, starts the timer.
    void Start(HWND wnd);
    void Stop();
    // Stop and no picture.
    void Clear();
    // Takes over `other`'s picture, frame and running timer; `other` is
    // cleared.
    void TakeOver(CJOVImage& other);

    Gdiplus::Image* GetImage() const { return image_; }
    int GetFrameIndex() const { return frame_; }
    unsigned GetFrameCount() const { return frames_; }
    unsigned GetFrameDelay() const { return delay_; }
    bool IsTimerRunning() const { return timerWnd_ != nullptr; }

private:
    static void CALLBACK TimerProc(HWND wnd, UINT msg, UINT_PTR id, DWORD time);
    void Tick();
    void StartTimer();

    Gdiplus::Image* image_ = nullptr;
    std::shared_ptr<const void> keep_;
    int frame_ = 0;
    unsigned frames_ = 0;
    unsigned delay_ = 0;
    HWND wnd_ = nullptr;
    HWND timerWnd_ = nullptr;  // where the timer runs, null when none
};
