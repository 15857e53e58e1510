// The progress overlay of the speed-up column: three step pictures and
// texts that take turns, a progress bar, a status line and the return
// button that a failed start shows.
#pragma once

#include <windows.h>

#include <string>

#include "PluginPane.h"

class CJOVProgressBar;

class CPane_Fast_Loading : public CPluginPane {
public:
    using CPluginPane::CPluginPane;

    void OnCreate() override;
    bool OnTimer(UINT_PTR id) override;
    bool OnClick(HWND child) override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void ShowMessage(int messageType, int nextState);
    void ResetOverlay();
    void ShowStep(int n);
    void StartStepAnimation();
    void CompleteProgress();
    void FailProgress();
    void ProgressTick();

    int GetMessageType() const { return messageType_; }
    int GetNextState() const { return nextState_; }

private:
    void SetProgressText(const std::wstring& text);

    CJOVWnd* images_[3] = {};
    CJOVWnd* texts_[3] = {};
    CJOVWnd* status_ = nullptr;
    CJOVWnd* returnButton_ = nullptr;
    CJOVProgressBar* progress_ = nullptr;
    int stepInterval_ = 5000;
    int messageType_ = -1;
    int nextState_ = plugin::Fast_State_Loading;
    int step_ = 1;
};
