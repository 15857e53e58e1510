// A container window: lays out its children on every size change, paints its
// background once for all of them, scrolls when its content is larger, and
// forwards unhandled clicks upwards.
#pragma once

#include "JOVWnd.h"

class CJOVPane : public CJOVWnd {
public:
    CJOVPane() = default;

    const wchar_t* GetWindowClassName() const override { return L"CJOVPane"; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Further operations in slot order.
    virtual void OnCreate();            // 14
    virtual bool OnTimer(UINT_PTR id);  // 15
    virtual bool OnClick(HWND child);   // 16
    virtual LRESULT OnLButtonDown();    // 17

    void SetShowScrollBars(bool show) { showScrollBars_ = show; }
    int GetScrollY() const { return scrollY_; }
    int GetContentHeight() const { return contentHeight_; }
    // Starts the slide animation towards (x, y) in the parent's coordinates.
    void SlideTo(int x, int y);

protected:
    void Paint();
    void LayoutChildren(int width, int height);
    void UpdateScrollBars();
    void ScrollTo(int x, int y);

    int scrollX_ = 0, scrollY_ = 0;
    int contentWidth_ = 0, contentHeight_ = 0;
    bool vBarActive_ = false, hBarActive_ = false;
    bool showScrollBars_ = false;
    int wheelStep_ = 25;
    POINT slideStart_{}, slideTarget_{};
    int slideCounter_ = 0;
};
