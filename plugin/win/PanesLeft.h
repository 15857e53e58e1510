// The speed-up column: a pane per panel state, the regional variants of the
// not-sped-up pane and the small controls they use. Each composite pane
// creates the children it knows by element name and keeps them in fields;
// the texts and positions come from PaneRules.
#pragma once

#include <windows.h>

#include "net/JOVHttp.h"
#include "MainFrame.h"
#include "PaneRules.h"

class CPane_Fast;
class CPane_Fast_NoAuth;
class CPane_Fast_Fasted;
class CPane_Fast_NotFast;

class CPane_Left_Top : public CPluginPane {
public:
    CPane_Fast* fastPane = nullptr;

protected:
    std::unique_ptr<CJOVWnd> NewChild(const CJOVSkinElement* element) override;
};

class CPane_Left : public CPluginPane {
public:
    CPane_Left_Top* top = nullptr;

protected:
    std::unique_ptr<CJOVWnd> NewChild(const CJOVSkinElement* element) override;
};

class CPane_Fast : public CPluginPane {
public:
    CPane_Fast_NoAuth* noAuthPane = nullptr;
    CPane_Fast_Fasted* fastedPane = nullptr;
    CPane_Fast_NotFast* notFastPane = nullptr;
    CPane_Fast_Loading* loadingPane = nullptr;

protected:
    std::unique_ptr<CJOVWnd> NewChild(const CJOVSkinElement* element) override;
};

// The two start buttons; their FUNC_IDs name what they run.
class CPane_FastSpeed_Btn : public CPluginPane {
public:
    void OnCreate() override;
    CJOVWnd* startButton = nullptr;
    CJOVWnd* speedTestButton = nullptr;
};

class CPane_Fast_NoAuth : public CPluginPane {
public:
    CPane_FastSpeed_Btn* buttons = nullptr;

protected:
    std::unique_ptr<CJOVWnd> NewChild(const CJOVSkinElement* element) override;
};

// What the regional panes share: the start buttons, the info text and the
// two query links.
class CPane_Fast_Regional : public CPluginPane {
public:
    void OnCreate() override;
    virtual void RefreshRegion(plugin::UserStatus& user);

    CPane_FastSpeed_Btn* buttons = nullptr;
    CJOVWnd* info = nullptr;
    CJOVWnd* queryLinks[2] = {};

protected:
    std::unique_ptr<CJOVWnd> NewChild(const CJOVSkinElement* element) override;
};

class CPane_Fast_NotFast_SC : public CPane_Fast_Regional {};
class CPane_Fast_NotFast_YN : public CPane_Fast_Regional {};
class CPane_Fast_NotFast_NMG : public CPane_Fast_Regional {};

// The renewal row of the CQ pane: expiry text, renew button, second text
// and the question button with its tooltip.
class CPane_Fast_NotFast_CQ_KDXF : public CPluginPane {
public:
    void OnCreate() override;
    void ShowExpiry(int toEndDays);

    CJOVWnd* info = nullptr;
    CJOVWnd* info1 = nullptr;
    CJOVWnd* renewButton = nullptr;
    CJOVWnd* questionButton = nullptr;

protected:
    std::unique_ptr<CJOVWnd> NewChild(const CJOVSkinElement* element) override;
};

class CPane_Fast_NotFast_CQ : public CPane_Fast_Regional, public CJOVHttp {
public:
    static constexpr int kExpiryRequestId = 1;

    void OnCreate() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void RefreshRegion(plugin::UserStatus& user) override;
    // CJOVHttp
    HWND GetOwnerWindow() override { return hwnd_; }
    void OnRequestComplete(int status, CJOVHttpRequest* request) override;

    void ShowView(plugin::ExpiryView view);

    CPane_Fast_NotFast_CQ_KDXF* renewalPane = nullptr;
    CJOVWnd* tooltip = nullptr;

protected:
    std::unique_ptr<CJOVWnd> NewChild(const CJOVSkinElement* element) override;

private:
    void HideRows();
};

class CPane_Fast_NotFast_ProductInfo : public CPluginPane {
public:
    void OnCreate() override;
    void ShowProduct(const plugin::FastProduct& product, bool on);

    CJOVWnd* statusOff = nullptr;
    CJOVWnd* statusOn = nullptr;
    CJOVWnd* name = nullptr;
    CJOVWnd* info = nullptr;
};

class CPane_Fast_NotFast_TJ : public CPane_Fast_Regional {
public:
    void OnCreate() override;
    bool OnClick(HWND child) override;
    void RefreshRegion(plugin::UserStatus& user) override;
    void Select(int index);

    CJOVWnd* productButtons[3] = {};
    CPane_Fast_NotFast_ProductInfo* productInfo = nullptr;

protected:
    std::unique_ptr<CJOVWnd> NewChild(const CJOVSkinElement* element) override;

private:
    bool buttonToggleable_[3] = {true, true, true};
};

class CPane_Fast_NotFast : public CPluginPane {
public:
    void OnCreate() override;
    // The products arrived (or were read again): the region's pane refreshes.
    void RefreshProducts();

    CPane_Fast_NotFast_CQ* cqPane = nullptr;
    CPane_Fast_NotFast_TJ* tjPane = nullptr;
    CPane_Fast_NotFast_SC* scPane = nullptr;
    CPane_Fast_NotFast_YN* ynPane = nullptr;
    CPane_Fast_NotFast_NMG* nmgPane = nullptr;

protected:
    std::unique_ptr<CJOVWnd> NewChild(const CJOVSkinElement* element) override;

private:
    CPane_Fast_Regional* RegionPane() const;
};

class CNumericStepper : public CPluginPane {
public:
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
    void OnCreate() override;
    bool OnClick(HWND child) override;

    CNumericStepper* hourStepper = nullptr;
    CNumericStepper* minuteStepper = nullptr;
    CJOVWnd* confirmButton = nullptr;

protected:
    std::unique_ptr<CJOVWnd> NewChild(const CJOVSkinElement* element) override;
};

// The area the scheduling form slides into and out of.
class CPane_Fast_Fasted_NoYuYue_YuYueArea : public CPluginPane {
public:
    void OnCreate() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnTimer(UINT_PTR id) override;
    // A toggle click; false when a slide still runs.
    bool Toggle();
    bool IsOpen() const { return slide_.IsOpen(); }

    CPane_Fast_Fasted_YuYue_DoYuYue* form = nullptr;

protected:
    std::unique_ptr<CJOVWnd> NewChild(const CJOVSkinElement* element) override;

private:
    plugin::SlideState slide_;
};

class CPane_Fast_Fasted_NoYuYue : public CPluginPane {
public:
    void OnCreate() override;
    bool OnClick(HWND child) override;

    CPane_Fast_Fasted_NoYuYue_YuYueArea* slideArea = nullptr;
    CJOVWnd* toggleButton = nullptr;

protected:
    std::unique_ptr<CJOVWnd> NewChild(const CJOVSkinElement* element) override;
};

class CPane_Fast_Fasted_YuYue : public CPluginPane {
public:
    void OnCreate() override;
    bool OnClick(HWND child) override;

    CJOVWnd* cancelButton = nullptr;
    CJOVWnd* text = nullptr;
};

class CPane_Fast_Fasted_NoTime : public CPluginPane {};

class CPane_Fast_Fasted : public CPluginPane {
public:
    void OnCreate() override;
    void RefreshFastedTexts(const plugin::UserStatus& user);
    // What the last scheduling request was (the state machine keeps it).
    int RequestKind() const;

    CPane_Fast_Fasted_YuYue* scheduledPane = nullptr;
    CPane_Fast_Fasted_NoYuYue* schedulingPane = nullptr;
    CPane_Fast_Fasted_NoTime* noTimePane = nullptr;
    CJOVWnd* remainingText = nullptr;

protected:
    std::unique_ptr<CJOVWnd> NewChild(const CJOVSkinElement* element) override;
};
