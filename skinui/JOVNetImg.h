// The picture rotator: a list of picture addresses with links, downloaded on
// a worker thread, shown one after another with a cross-fade, with a row of
// switch buttons; a click tells the parent which link belongs to the picture
// shown. Application code creates it from a skin element like any control.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "JOVNetImgRules.h"
#include "JOVWnd.h"
#include "JOVWndParts.h"

namespace Gdiplus {
class Image;
}

// The small lock interface the engine's shared state is guarded with.
class ILocker {
public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

protected:
    ~ILocker() = default;
};

// A critical section behind ILocker.
class CJOVCriticalLocker final : public ILocker {
public:
    CJOVCriticalLocker() { ::InitializeCriticalSection(&cs_); }
    ~CJOVCriticalLocker() { ::DeleteCriticalSection(&cs_); }
    CJOVCriticalLocker(const CJOVCriticalLocker&) = delete;
    CJOVCriticalLocker& operator=(const CJOVCriticalLocker&) = delete;
    void Lock() override { ::EnterCriticalSection(&cs_); }
    void Unlock() override { ::LeaveCriticalSection(&cs_); }

private:
    CRITICAL_SECTION cs_;
};

// Holds an ILocker for the scope.
class CJOVAutoLock {
public:
    explicit CJOVAutoLock(ILocker& locker) : locker_(locker) { locker_.Lock(); }
    ~CJOVAutoLock() { locker_.Unlock(); }
    CJOVAutoLock(const CJOVAutoLock&) = delete;
    CJOVAutoLock& operator=(const CJOVAutoLock&) = delete;

private:
    ILocker& locker_;
};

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

// WM_NOTIFY record a click sends to the parent (wParam: the control id).
struct JOVNetImgNotify {
    NMHDR hdr;            // the control, its id, code 0
    int index;            // the picture shown
    int count;            // pictures in rotation
    const wchar_t* link;  // its link, valid during the message
};

class CJOVNetImg : public CJOVWnd {
public:
    CJOVNetImg();
    ~CJOVNetImg() override;

    const wchar_t* GetWindowClassName() const override { return L"CJOVNetImg"; }
    UINT GetClassStyle() const override { return skinui::kDrawnClassStyle; }
    DWORD GetStyle() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void ParseAttributes(const CJOVSkinElement* element) override;
    // At WM_CREATE: the loading image.
    virtual void OnCreate();

    // Replaces the pictures with the list text
    // "<root><urls><url img=… link=…/>…</urls></root>"; a download that runs
    // is cancelled and its result dropped.
    void SetList(const std::wstring& xml);
    // One picture without switch buttons.
    void SetPicture(const std::wstring& address, const std::wstring& link);

    // The registered message the worker posts when its list is ready.
    static UINT FinishMessage();

    // State, for the application and its tests.
    bool IsLoading() const { return loading_; }
    int GetCurrentIndex() const { return currentIndex_; }
    int GetPictureCount() const { return static_cast<int>(displayed_.size()); }
    std::wstring GetLink(int index) const;
    std::wstring GetAddress(int index) const;
    const std::vector<skinui::SkinRect>& GetButtonRects() const { return buttonRects_; }
    bool AreButtonsOn() const { return buttonsOn_; }
    bool IsRotating() const { return rotating_; }
    bool IsFading() const { return fading_; }
    int GetAlpha() const { return alpha_; }
    int GetSwitchTime() const { return switchTime_; }
    const CJOVImage& GetSettled() const { return settled_; }
    const CJOVImage& GetIncoming() const { return incoming_; }
    // Whether picture `index` shares its decoded picture with `other`.
    bool SharesPicture(int index, int other) const;

protected:
    struct Picture;  // a decoded picture, shared by the entries of one address
    struct Entry {
        std::wstring img, link;
        std::shared_ptr<Picture> picture;
    };
    // One list's download, shared by the control and the worker thread, so
    // that a worker let go of (its blocked call did not end in time) only
    // ever touches its own job.
    struct Job;
    struct ThreadStart;
    // Runs a job and lets go of the module reference the thread holds.
    static DWORD WINAPI ThreadMain(void* param);

    void Draw(HDC target);
    void ShowLoadingImage();
    void ShowPicture(int index);
    void OnFinish(WPARAM generation);
    void PlaceButtons();
    void StartRotation();
    void StopRotation();
    void StopWorker();

    skinui::BackgroundLook background_;
    int bgCount_ = 1;
    skinui::TitleLook titleLook_;
    std::wstring switchImage_;
    int switchTime_ = skinui::kNetImgDefaultSwitchMs;
    bool buttonsOn_ = true;
    std::wstring loadingImage_;
    skinui::SkinQuad pictureMargins_;
    skinui::SkinPair pictureSize_;
    bool stretch_ = false;

    int currentIndex_ = 0;
    std::vector<Entry> displayed_;
    std::vector<skinui::SkinRect> buttonRects_;
    bool trackArmed_ = true;
    HCURSOR savedCursor_ = nullptr;
    CJOVImage settled_;
    CJOVImage incoming_;
    int alpha_ = 255;
    bool rotating_ = false;
    bool fading_ = false;
    bool loading_ = false;

    WPARAM generation_ = 0;  // carried by the finish message
    std::shared_ptr<Job> job_;
};
