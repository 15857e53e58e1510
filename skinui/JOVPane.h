// A container window: lays out its children on every size change, paints its
// background once for all of them, scrolls when its content is larger, and
// forwards unhandled clicks upwards.
#pragma once

#include "JOVWnd.h"
#include "JOVWndParts.h"

class CJOVPane : public CJOVWnd {
public:
    CJOVPane() = default;

    const wchar_t* GetWindowClassName() const override { return L"CJOVPane"; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void ParseAttributes(const CJOVSkinElement* element) override;

    // Creates the children (WM_CREATE).
    virtual void OnCreate();
    virtual bool OnTimer(UINT_PTR id);
    // A click on a child: runs the child's FUNC_ID through the function
    // control; false passes the click on to the parent.
    virtual bool OnClick(HWND child);
    virtual LRESULT OnLButtonDown();

    void SetShowScrollBars(bool show) { showScrollBars_ = show; }
    int GetScrollY() const { return scrollY_; }
    int GetContentHeight() const { return contentHeight_; }
    // Starts the slide animation towards (x, y) in the parent's coordinates.
    void SlideTo(int x, int y);
    // Whether a WM_PARENTNOTIFY event is a mouse press on a child.
    static bool IsMousePress(UINT event);

protected:
    void Paint();
    void LayoutChildren(int width, int height);
    void UpdateScrollBars();
    void ScrollTo(int x, int y);

    skinui::BackgroundLook background_;
    skinui::IconLook icon_;
    skinui::TitleLook titleLook_;
    skinui::LentBackground lent_;
    int scrollX_ = 0, scrollY_ = 0;
    int contentWidth_ = 0, contentHeight_ = 0;
    bool vBarActive_ = false, hBarActive_ = false;
    bool showScrollBars_ = false;
    int wheelStep_ = 25;
    POINT slideStart_{}, slideTarget_{};
    int slideCounter_ = 0;
};
