// An owner-drawn push button with state frames (normal, hover, pressed,
// disabled, and the selected variants), an icon, a title and hover tracking.
#pragma once

#include <string>

#include "JOVWnd.h"

class CJOVButton : public CJOVWnd {
public:
    CJOVButton();

    const wchar_t* GetWindowClassName() const override { return L"CJOVButton"; }
    const wchar_t* GetSuperClassName() const override { return L"Button"; }
    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    DWORD GetStyle() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Further operations in slot order.
    virtual void OnCreate() {}    // 14
    virtual void OnMouseHover();  // 15
    virtual void OnMouseLeave();  // 16

    // The frame the current state shows.
    int CurrentFrame() const;
    int FrameCount() const;
    bool IsHover() const { return hover_; }
    const RECT& GetIconRect() const { return iconRect_; }

    std::wstring userData;  // reserved for the application

protected:
    void Draw(HDC target);
    void Redraw();

    RECT iconRect_{};
};
