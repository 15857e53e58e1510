// A single-line edit whose frame is the skin's nine-grid image, drawn as the
// non-client area, with optional ASCII-only input and a length limit.
#pragma once

#include "JOVWnd.h"
#include "JOVWndParts.h"
#include "win/Holders.h"

class CJOVEdit : public CJOVWnd {
public:
    CJOVEdit() = default;

    const wchar_t* GetWindowClassName() const override { return L"CJOVEdit"; }
    const wchar_t* GetSuperClassName() const override { return L"edit"; }
    DWORD GetStyle() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc) override;
    void ParseAttributes(const CJOVSkinElement* element) override;

    // Called once the window exists (WM_CREATE).
    virtual void OnCreate() {}

    bool IsAsciiOnly() const { return asciiOnly_; }
    int GetMaxCount() const { return maxCount_; }
    // Whether a typed character passes NOCHINESE and MAXCOUNT given the
    // current text length.
    bool AcceptsChar(wchar_t ch, int currentLength) const;

protected:
    void DrawFrame();
    int FrameState() const;

    skinui::BackgroundLook background_;  // the frame's nine-grid picture
    skinui::TitleLook titleLook_;        // the text's font and colours
    win::GdiObject<HBRUSH> brush_;       // the inside of the frame, behind the text
    bool asciiOnly_ = false;             // NOCHINESE
    int maxCount_ = 0;                   // MAXCOUNT
    bool password_ = true;               // PASSWORD
    bool movable_ = false;               // MOVE: dragging the edit moves its window
    bool focused_ = false;
    bool trackArmed_ = true;  // hover tracking asked for at the next move
};
