// An animated GIF from the skin, one frame per paint, each frame shown for
// its own delay (at least 66 ms).
#pragma once

#include <objidl.h>

#include <memory>
#include <vector>

#include "JOVDraw.h"
#include "JOVWnd.h"
#include "JOVWndParts.h"

class CJOVGif : public CJOVWnd {
public:
    CJOVGif();
    ~CJOVGif() override;

    const wchar_t* GetWindowClassName() const override { return L"CJOVGif"; }
    const wchar_t* GetSuperClassName() const override { return L"Static"; }
    UINT GetClassStyle() const override { return skinui::kDrawnClassStyle; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void ParseAttributes(const CJOVSkinElement* element) override;

    // Loads the GIF once the window exists (WM_CREATE).
    virtual void OnCreate();

    void Play() { playing_ = true; }
    void Stop() { playing_ = false; }
    bool IsPlaying() const { return playing_; }
    UINT GetFrameCount() const { return frameCount_; }
    UINT GetNextFrame() const { return nextFrame_; }
    // Milliseconds the timer was last set to (0 before the first frame).
    UINT GetLastInterval() const { return lastInterval_; }

    // The interval for a frame delay in hundredths of a second.
    static UINT IntervalForDelay(UINT delay);

protected:
    void Draw(HDC target);

    std::wstring file_;  // BGFILE
    skinui::TitleLook titleLook_;
    // The image reads its frames from the stream, the stream from the bytes:
    // declared so that they go in the opposite order.
    std::vector<unsigned char> bytes_;
    skinui::StreamPtr stream_;
    std::unique_ptr<Gdiplus::Image> image_;
    UINT frameCount_ = 0;
    UINT nextFrame_ = 0;
    bool playing_ = true;
    std::vector<UINT> delays_;
    UINT lastInterval_ = 0;
};
