// The account column: the not-logged-in pane, the logged-in pane with its
// bound and unbound views, the system box, and the buttons that show a
// tooltip while the mouse is over them.
#pragma once

#include <windows.h>

#include <string>

#include "JOVButton.h"
#include "PaneRules.h"
#include "PluginPane.h"

class CJOVProgressBar;

class CPane_Right_Logined;

// The message and points buttons show the logged-in pane's tooltip while
// the mouse is over them.
class CButtonMsg : public CJOVButton {
public:
    void OnMouseHover() override;
    void OnMouseLeave() override;
};

class CButtonMark : public CJOVButton {
public:
    explicit CButtonMark(const plugin::PaneContext& context) : context_(context) {}
    void OnMouseHover() override;
    void OnMouseLeave() override;

private:
    const plugin::PaneContext& context_;
};

class CPane_Right_NoLogin : public CPluginPane {
public:
    using CPluginPane::CPluginPane;
};

// Both views and the logged-in pane open the user centre on a press.
class CPane_Right_Center : public CPluginPane {
public:
    using CPluginPane::CPluginPane;

    LRESULT OnLButtonDown() override;
};

class CPane_Right_Logined_Vip : public CPane_Right_Center {
public:
    using CPane_Right_Center::CPane_Right_Center;

    void OnCreate() override;
    CJOVWnd* lanText = nullptr;
};

class CPane_Right_Logined_NoVip : public CPane_Right_Center {
public:
    using CPane_Right_Center::CPane_Right_Center;
};

class CPane_Right_Logined : public CPane_Right_Center {
public:
    using CPane_Right_Center::CPane_Right_Center;

    void OnCreate() override;
    void RefreshUserTexts(const plugin::UserStatus& user);
    void ShowTooltip(bool show, const std::wstring& text = {}, int x = 0, int y = 0, int width = 0);

    CPane_Right_Logined_Vip* boundView = nullptr;
    CPane_Right_Logined_NoVip* unboundView = nullptr;
    CJOVWnd* tooltip = nullptr;
    CJOVWnd* nickname = nullptr;
    CJOVWnd* level = nullptr;
    CJOVProgressBar* experienceBar = nullptr;
};

// The pop-up box of the right column; it closes when it loses the focus.
class CPane_OpenSystem : public CPluginPane {
public:
    using CPluginPane::CPluginPane;

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class CPane_Rigth : public CPluginPane {
public:
    using CPluginPane::CPluginPane;

    void OnCreate() override;
    // 0 not logged in, 1 bound account, 2 no bound account; other kinds
    // show none of the three.
    void ShowAccountView(int kind);

    CPane_Right_NoLogin* noLoginPane = nullptr;
    CPane_Right_Logined* loginedPane = nullptr;
    CPane_OpenSystem* systemBox = nullptr;
    CJOVWnd* serviceStrip = nullptr;
};
