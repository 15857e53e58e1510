// A popup dialog drawn from its skin element, optionally translucent
// (ALPHA), dragged by any free point, and run modally with DoModal.
#pragma once

#include "JOVWnd.h"

class CJOVDialog : public CJOVWnd, public IJOVTranslateAccelerator {
public:
    CJOVDialog();
    ~CJOVDialog() override;

    const wchar_t* GetWindowClassName() const override { return L"CJOVDialog"; }
    UINT GetClassStyle() const override { return 0x80B; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnAfterCreate() override;
    LRESULT PreTranslateMessage(MSG*) override { return 0; }

    // Further operations in slot order.
    virtual LRESULT OnCommand(WPARAM wParam, LPARAM lParam);  // 14
    virtual bool OnTimer(UINT_PTR) { return false; }          // 15
    virtual void OnSize(UINT, int, int) {}                    // 16
    virtual LRESULT OnClick(HWND child);                      // 17
    virtual void OnEditSetFocus(HWND) {}                      // 18
    virtual void OnEditKillFocus(HWND) {}                     // 19
    virtual void OnEditUpdate(HWND) {}                        // 20
    virtual void OnClose() {}                                 // 21

    // A popup owned by `owner` at 0,0 with the skin SIZE; layered when
    // 0 <= ALPHA <= 255.
    HWND Create(HWND owner, const CJOVSkinElement* element);
    // Centres, shows, disables the owner and runs a message loop until the
    // window is gone; returns the wParam of the WM_CLOSE that ended it.
    int DoModal();
    void CenterWindow();
    int GetAlpha() const { return alpha_; }
    CJOVWnd* GetCloseButton() const { return closeButton_; }

protected:
    void Paint();

    int alpha_ = -1;
    CJOVWnd* closeButton_ = nullptr;
    skinui::BackgroundCache cache_;
    int modalResult_ = 0;
};

namespace skinui {
// Centres `wnd` over its owner, or over the work area without an owner or
// with a minimised one, clamped to the work area.
void CenterOverOwner(HWND wnd);
}  // namespace skinui
