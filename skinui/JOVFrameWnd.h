// The top-level application window (the updater's main window): captionless,
// dragged by any free point, resizable from its edges when RESIZE is set.
#pragma once

#include "JOVTopLevel.h"
#include "JOVWnd.h"

class CJOVFrameWnd : public CJOVWnd {
public:
    CJOVFrameWnd();
    ~CJOVFrameWnd() override;

    const wchar_t* GetWindowClassName() const override { return L"CJOVFrameWnd"; }
    UINT GetClassStyle() const override { return skinui::kDrawnClassStyle; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void ParseAttributes(const CJOVSkinElement* element) override;

    virtual void OnCreate() {}
    virtual void OnSize(UINT, int, int) {}
    virtual void OnClick(HWND) {}
    virtual void OnDoubleClick(HWND) {}
    virtual void OnClose() {}
    virtual HWND Create(HWND owner, const CJOVSkinElement* element);

    void CenterWindow();

protected:
    // Draws over the skin's background and icon, below the title and the
    // children (a frame's own picture); nothing by default.
    virtual void PaintOverBackground(HDC, const RECT&) {}
    void Paint();

    skinui::TopLevelLook look_;
    bool resizable_ = false;  // RESIZE: edges resize, a double click maximises
};
