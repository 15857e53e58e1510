// The plug-in's panel: the main frame inside the host's window with its
// left (speed-up area) and right (account) columns. The frame places the
// columns, opens and hides the right column's system box, and hands the
// messages of the HTTP client that works through its window to that client.
#pragma once

#include <windows.h>

#include "PluginPane.h"

class CJOVHttp;
class CPane_Left;
class CPane_Rigth;

class CMainFrame : public CPluginPane, public plugin::IPanelFrame {
public:
    using CPluginPane::CPluginPane;

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnCreate() override;

    // IPanelFrame
    HWND GetFrameWindow() const override { return hwnd_; }
    void ShowSystemBox() override;
    void HideSystemBox() override;

    // The client whose replies arrive through this window (null: none).
    void SetHttpClient(CJOVHttp* client) { httpClient_ = client; }
    void FitToParent();

    CPane_Left* GetLeftPane() const { return leftPane_; }
    CPane_Rigth* GetRightPane() const { return rightPane_; }

private:
    CJOVHttp* httpClient_ = nullptr;
    CPane_Left* leftPane_ = nullptr;
    CPane_Rigth* rightPane_ = nullptr;
};
