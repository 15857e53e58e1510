// An owner-drawn push button with state frames (normal, hover, pressed,
// disabled, and the selected variants), an icon, a title and hover tracking.
#pragma once

#include <string>

#include "JOVWnd.h"
#include "JOVWndParts.h"

class CJOVButton : public CJOVWnd {
public:
    CJOVButton();

    const wchar_t* GetWindowClassName() const override { return L"CJOVButton"; }
    const wchar_t* GetSuperClassName() const override { return L"Button"; }
    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    DWORD GetStyle() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void ParseAttributes(const CJOVSkinElement* element) override;

    // Called once the window exists (WM_CREATE), after the base creation.
    virtual void OnCreate() {}
    virtual void OnMouseHover();
    virtual void OnMouseLeave();

    // The frame the current state shows.
    int CurrentFrame() const;
    int FrameCount() const;
    bool IsHover() const { return hover_; }
    const RECT& GetIconRect() const { return iconRect_; }

    std::wstring userData;  // reserved for the application

protected:
    void Draw(HDC target);
    void Redraw();

    skinui::BackgroundLook background_;
    skinui::IconLook icon_;
    skinui::TitleLook titleLook_;
    skinui::SkinPair round_;
    int bgCount_ = skinui::kAutomaticFrameCount;  // BGCOUNT
    bool focused_ = false;
    bool trackArmed_ = true;  // hover tracking asked for at the next move
    RECT iconRect_{};
};
