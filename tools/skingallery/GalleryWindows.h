// The gallery's windows: a frame showing every control of the skin engine and
// a translucent dialog, both built from the gallery skin.
#pragma once

#include <string>

#include "JOVDialog.h"
#include "JOVFrameWnd.h"
#include "JOVFunctionControl.h"

namespace gallery {

inline constexpr wchar_t kFrameTitle[] = L"Norvix 皮肤控件一览";
inline constexpr wchar_t kDialogTitle[] = L"半透明对话框";
inline constexpr UINT WM_GALLERY_OPEN_DIALOG = WM_APP + 1;
inline constexpr UINT WM_GALLERY_SCROLL = WM_APP + 2;

// The markup shown by STATIC_MARKUP (skin attribute values cannot hold "<").
std::wstring MarkupSample();

// Runs the gallery's function table: reports the function on the status line.
class CGalleryFunctions : public CJOVFunctionControl {
public:
    int Execute(const std::wstring& name) override;
    std::wstring lastExecuted;
};

// The dialog writes kDialogReadyText into its edit once it is fully drawn.
inline constexpr wchar_t kDialogReadyText[] = L"可以输入文字";
class CGalleryDialog : public CJOVDialog {
public:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool painted_ = false;
};

class CGalleryFrame : public CJOVFrameWnd {
public:
    explicit CGalleryFrame(bool quitOnClose) : quitOnClose_(quitOnClose) {}

    void OnCreate() override;
    void OnClick(HWND child) override;
    void OnFinalMessage(HWND) override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void SetStatus(const std::wstring& text);
    int lastDialogResult = -1;
    int notifications[2] = {0, 0};  // reached maximum, reached minimum

private:
    int OpenDialog();
    bool quitOnClose_;
    bool progressUp_ = true;
    bool painted_ = false;
};

}  // namespace gallery
