// A progress bar drawn from skin images: a background, a foreground revealed
// (or stretched) up to the value, horizontal or vertical, animating towards a
// new value in steps and notifying its parent when it reaches either end.
// Like the common control it answers PBM_GETPOS and PBM_GETRANGE, so tools
// outside the process can read it.
#pragma once

#include "JOVProgressModel.h"
#include "JOVWnd.h"
#include "JOVWndParts.h"

class CJOVProgressBar : public CJOVWnd {
public:
    static constexpr UINT_PTR kAnimationTimer = 256;
    static constexpr UINT kAnimationInterval = 20;

    CJOVProgressBar() = default;

    const wchar_t* GetWindowClassName() const override { return L"CJOVProgressBar"; }
    DWORD GetStyle() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void ParseAttributes(const CJOVSkinElement* element) override;

    // Returns the clamped value.
    int SetPos(int value, bool animate = true);
    int GetPos() const { return model_.Target(); }
    int GetDisplayed() const { return model_.Displayed(); }
    int GetStep() const { return model_.Step(); }
    void SetRange(int minimum, int maximum) { model_.SetRange(minimum, maximum); }
    int GetMinimum() const { return model_.Minimum(); }
    int GetMaximum() const { return model_.Maximum(); }

protected:
    void Draw(HDC target);
    void OnAnimationTick();

    skinui::BackgroundLook background_;
    skinui::TitleLook titleLook_;
    skinui::ProgressModel model_;
    std::wstring foreFile_;
    bool stretchFore_ = false;
    int stepValue_ = 1;
    bool vertical_ = false;
    skinui::SkinQuad foreGrid_;
};
