// The sped-up panes of the speed-up column: the remaining time, the
// scheduled stop and the scheduling form that slides in with its hour and
// minute steppers.
#pragma once

#include <windows.h>

#include "PaneRules.h"
#include "PluginPane.h"

class CNumericStepper : public CPluginPane {
public:
    using CPluginPane::CPluginPane;

    void OnCreate() override;
    bool OnClick(HWND child) override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int GetValue() const { return value_; }

    CJOVWnd* upButton = nullptr;
    CJOVWnd* downButton = nullptr;
    CJOVWnd* input = nullptr;

private:
    void ClampAndShow();
    void OnInputUpdate();

    int value_ = 0, minimum_ = 0, maximum_ = 100, maxLength_ = 0;
    bool updating_ = false;  // our own text change reports EN_UPDATE too
};

// The scheduling form: hour and minute steppers and the confirm button.
class CPane_Fast_Fasted_YuYue_DoYuYue : public CPluginPane {
public:
    using CPluginPane::CPluginPane;

    void OnCreate() override;
    bool OnClick(HWND child) override;

    CNumericStepper* hourStepper = nullptr;
    CNumericStepper* minuteStepper = nullptr;
    CJOVWnd* confirmButton = nullptr;
};

// The area the scheduling form slides into and out of.
class CPane_Fast_Fasted_NoYuYue_YuYueArea : public CPluginPane {
public:
    using CPluginPane::CPluginPane;

    void OnCreate() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnTimer(UINT_PTR id) override;
    // A toggle click; false when a slide still runs.
    bool Toggle();
    bool IsOpen() const { return slide_.IsOpen(); }

    CPane_Fast_Fasted_YuYue_DoYuYue* form = nullptr;

private:
    plugin::SlideState slide_;
};

class CPane_Fast_Fasted_NoYuYue : public CPluginPane {
public:
    using CPluginPane::CPluginPane;

    void OnCreate() override;
    bool OnClick(HWND child) override;

    CPane_Fast_Fasted_NoYuYue_YuYueArea* slideArea = nullptr;
    CJOVWnd* toggleButton = nullptr;
};

class CPane_Fast_Fasted_YuYue : public CPluginPane {
public:
    using CPluginPane::CPluginPane;

    void OnCreate() override;
    bool OnClick(HWND child) override;

    CJOVWnd* cancelButton = nullptr;
    CJOVWnd* text = nullptr;
};

class CPane_Fast_Fasted_NoTime : public CPluginPane {
public:
    using CPluginPane::CPluginPane;
};

class CPane_Fast_Fasted : public CPluginPane {
public:
    using CPluginPane::CPluginPane;

    void OnCreate() override;
    void RefreshFastedTexts(const plugin::UserStatus& user);

    CPane_Fast_Fasted_YuYue* scheduledPane = nullptr;
    CPane_Fast_Fasted_NoYuYue* schedulingPane = nullptr;
    CJOVWnd* remainingText = nullptr;
};
