// A text label drawn over its parent's background, with optional inline
// markup (ShowHtml). Transparent to the mouse unless made hit-testable.
#pragma once

#include "JOVWnd.h"
#include "JOVWndParts.h"

class CJOVStatic : public CJOVWnd {
public:
    CJOVStatic() = default;

    const wchar_t* GetWindowClassName() const override { return L"CJOVStatic"; }
    const wchar_t* GetSuperClassName() const override { return L"Static"; }
    UINT GetClassStyle() const override { return skinui::kDrawnClassStyle; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void ParseAttributes(const CJOVSkinElement* element) override;

    // Called once the window exists (WM_CREATE).
    virtual void OnCreate() {}

    void SetHitTestable(bool on) { hitTestable_ = on; }
    bool ShowsHtml() const { return showHtml_; }

protected:
    // Draws into `target`; false when the parent lent no background.
    bool Draw(HDC target);

    skinui::BackgroundLook background_;
    skinui::IconLook icon_;
    skinui::TitleLook titleLook_;
    skinui::SkinPair round_;
    bool showHtml_ = false;
    bool hitTestable_ = false;
};
