// The speed-up column: its not-sped-up panes (one per region) and the
// panes that hold them. Each composite pane binds the children it uses by
// name once they exist; the texts and positions come from PaneRules. The
// sped-up panes are in PanesFasted.h, the overlay in LoadingPane.h.
#pragma once

#include <windows.h>

#include "JOVButton.h"
#include "JOVHttp.h"
#include "PaneRules.h"
#include "PluginPane.h"

class CPane_Left : public CPluginPane {
public:
    using CPluginPane::CPluginPane;
};

class CPane_Left_Top : public CPluginPane {
public:
    using CPluginPane::CPluginPane;
};

class CPane_Fast : public CPluginPane {
public:
    using CPluginPane::CPluginPane;
};

// The two start buttons; their FUNC_IDs name what they run.
class CPane_FastSpeed_Btn : public CPluginPane {
public:
    using CPluginPane::CPluginPane;

    void OnCreate() override;
    CJOVWnd* startButton = nullptr;
    CJOVWnd* speedTestButton = nullptr;
};

class CPane_Fast_NoAuth : public CPluginPane {
public:
    using CPluginPane::CPluginPane;
};

// What the regional panes share: the start buttons, the info text and the
// two query links.
class CPane_Fast_Regional : public CPluginPane {
public:
    using CPluginPane::CPluginPane;

    void OnCreate() override;
    virtual void RefreshRegion(plugin::UserStatus& user);

    CJOVWnd* info = nullptr;
    CJOVWnd* queryLinks[2] = {};
};

class CPane_Fast_NotFast_SC : public CPane_Fast_Regional {
public:
    using CPane_Fast_Regional::CPane_Fast_Regional;
};

class CPane_Fast_NotFast_YN : public CPane_Fast_Regional {
public:
    using CPane_Fast_Regional::CPane_Fast_Regional;
};

class CPane_Fast_NotFast_NMG : public CPane_Fast_Regional {
public:
    using CPane_Fast_Regional::CPane_Fast_Regional;
};

// The question mark of the renewal row: shows the CQ pane's tooltip.
class CButtonXFQuestion : public CJOVButton {
public:
    void OnMouseHover() override;
    void OnMouseLeave() override;

private:
    CJOVWnd* Tooltip() const;
};

// The renewal row of the CQ pane: expiry text, renew button, second text
// and the question button with its tooltip.
class CPane_Fast_NotFast_CQ_KDXF : public CPluginPane {
public:
    using CPluginPane::CPluginPane;

    void OnCreate() override;
    void ShowExpiry(int toEndDays);

    CJOVWnd* info = nullptr;
    CJOVWnd* info1 = nullptr;
    CJOVWnd* renewButton = nullptr;
    CJOVWnd* questionButton = nullptr;
};

class CPane_Fast_NotFast_CQ : public CPane_Fast_Regional, public CJOVHttp {
public:
    static constexpr int kExpiryRequestId = 1;

    using CPane_Fast_Regional::CPane_Fast_Regional;

    void OnCreate() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void RefreshRegion(plugin::UserStatus& user) override;
    // CJOVHttp
    HWND GetOwnerWindow() override { return hwnd_; }
    void OnRequestComplete(int status, CJOVHttpRequest* request) override;

    void ShowView(plugin::ExpiryView view);

    CPane_Fast_NotFast_CQ_KDXF* renewalPane = nullptr;
    CJOVWnd* tooltip = nullptr;

private:
    void HideRows();
};

class CPane_Fast_NotFast_ProductInfo : public CPluginPane {
public:
    using CPluginPane::CPluginPane;

    void OnCreate() override;
    void ShowProduct(const plugin::FastProduct& product, bool on);

    CJOVWnd* statusOff = nullptr;
    CJOVWnd* statusOn = nullptr;
    CJOVWnd* name = nullptr;
    CJOVWnd* info = nullptr;
};

class CPane_Fast_NotFast_TJ : public CPane_Fast_Regional {
public:
    using CPane_Fast_Regional::CPane_Fast_Regional;

    void OnCreate() override;
    bool OnClick(HWND child) override;
    void RefreshRegion(plugin::UserStatus& user) override;
    void Select(int index);

    CJOVWnd* productButtons[3] = {};
    CPane_Fast_NotFast_ProductInfo* productInfo = nullptr;

private:
    bool buttonToggleable_[3] = {true, true, true};
};

class CPane_Fast_NotFast : public CPluginPane {
public:
    using CPluginPane::CPluginPane;

    void OnCreate() override;
    // The products arrived (or were read again): the region's pane refreshes.
    void RefreshProducts();

    CPane_Fast_NotFast_CQ* cqPane = nullptr;
    CPane_Fast_NotFast_TJ* tjPane = nullptr;
    CPane_Fast_NotFast_SC* scPane = nullptr;
    CPane_Fast_NotFast_YN* ynPane = nullptr;
    CPane_Fast_NotFast_NMG* nmgPane = nullptr;

private:
    CPane_Fast_Regional* RegionPane() const;
};
