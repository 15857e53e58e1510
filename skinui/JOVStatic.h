// A text label drawn over its parent's background, with optional inline
// markup (ShowHtml). Transparent to the mouse unless made hit-testable.
#pragma once

#include "JOVWnd.h"

class CJOVStatic : public CJOVWnd {
public:
    CJOVStatic() = default;

    const wchar_t* GetWindowClassName() const override { return L"CJOVStatic"; }
    const wchar_t* GetSuperClassName() const override { return L"Static"; }
    UINT GetClassStyle() const override { return 0x80B; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void ParseAttributes(const CJOVSkinElement* element) override;

    virtual void OnCreate() {}  // 14

    void SetHitTestable(bool on) { hitTestable_ = on; }
    bool ShowsHtml() const { return showHtml_; }

protected:
    // Draws into `target`; false when the parent lent no background.
    bool Draw(HDC target);

    bool showHtml_ = false;
    bool hitTestable_ = false;
};
