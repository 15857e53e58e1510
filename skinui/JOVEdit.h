// A single-line edit whose frame is the skin's nine-grid image, drawn as the
// non-client area, with optional ASCII-only input and a length limit.
#pragma once

#include "JOVWnd.h"

class CJOVEdit : public CJOVWnd {
public:
    CJOVEdit() = default;

    const wchar_t* GetWindowClassName() const override { return L"CJOVEdit"; }
    const wchar_t* GetSuperClassName() const override { return L"edit"; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc) override;
    void ParseAttributes(const CJOVSkinElement* element) override;

    virtual void OnCreate() {}  // 14

    bool IsAsciiOnly() const { return asciiOnly_; }
    int GetMaxCount() const { return maxCount_; }
    // Whether a typed character passes NOCHINESE and MAXCOUNT given the
    // current text length.
    bool AcceptsChar(wchar_t ch, int currentLength) const;

protected:
    void DrawFrame();
    int FrameState() const;

    bool asciiOnly_ = false;
    int maxCount_ = 0;
};
