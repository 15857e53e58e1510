// A popup dialog drawn from its skin element, optionally translucent
// (ALPHA), dragged by any free point, and run modally with DoModal.
#pragma once

#include "JOVTopLevel.h"
#include "JOVWnd.h"

class CJOVDialog : public CJOVWnd, public IJOVTranslateAccelerator {
public:
    CJOVDialog();
    ~CJOVDialog() override;

    const wchar_t* GetWindowClassName() const override { return L"CJOVDialog"; }
    UINT GetClassStyle() const override { return skinui::kDrawnClassStyle; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void ParseAttributes(const CJOVSkinElement* element) override;
    void OnAfterCreate() override;
    LRESULT PreTranslateMessage(MSG*) override { return 0; }

    virtual LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
    virtual bool OnTimer(UINT_PTR) { return false; }
    virtual void OnSize(UINT, int, int) {}
    virtual LRESULT OnClick(HWND child);
    virtual void OnEditSetFocus(HWND) {}
    virtual void OnEditKillFocus(HWND) {}
    virtual void OnEditUpdate(HWND) {}
    virtual void OnClose() {}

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

    skinui::TopLevelLook look_;
    int alpha_ = -1;
    CJOVWnd* closeButton_ = nullptr;
    int modalResult_ = 0;
};
