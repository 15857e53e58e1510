// The top-level application window (the updater's main window): captionless,
// dragged by any free point, resizable from its edges when RESIZE is set.
#pragma once

#include "JOVWnd.h"

class CJOVFrameWnd : public CJOVWnd {
public:
    CJOVFrameWnd() = default;
    ~CJOVFrameWnd() override;

    const wchar_t* GetWindowClassName() const override { return L"CJOVFrameWnd"; }
    UINT GetClassStyle() const override { return 0x80B; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Further operations in slot order.
    virtual void OnCreate() {}                                        // 14
    virtual void OnSize(UINT, int, int) {}                            // 15
    virtual void OnClick(HWND) {}                                     // 16
    virtual void OnDoubleClick(HWND) {}                               // 17
    virtual void OnClose() {}                                         // 18
    virtual HWND Create(HWND owner, const CJOVSkinElement* element);  // 19

    void CenterWindow();

protected:
    void Paint();

    skinui::BackgroundCache cache_;
};
