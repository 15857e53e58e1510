/*
 * Runs the account column's panes: each tooltip button finds the logged-in pane above it and shows
 * or hides that pane's single tooltip window, the logged-in pane binds its two views, its texts
 * and its experience bar by name in OnCreate and fills them from a user status, the system box
 * hides itself when it loses the focus, and the column chooses which account view is visible. The
 * bound pointers stay null until the matching OnCreate has run, so OnCreate has to come before
 * RefreshUserTexts, ShowTooltip or ShowAccountView.
 */
#include "PanesRight.h"

#include "JOVFunctionControl.h"
#include "JOVProgressBar.h"
#include "PaneUtil.h"

using plugin::SetWndText;
using plugin::ShowWnd;

namespace {

// The logged-in pane a tooltip button sits in.
CPane_Right_Logined* LoginedPaneOf(const CJOVWnd* button) {
    // The search starts at the parent, not at the button itself, and climbs until it meets a
    // logged-in pane. A button placed outside one gets null, and its hover and leave then run only
    // the base button's handling.
    for (CJOVWnd* up = button->GetParentWnd(); up; up = up->GetParentWnd()) {
        if (auto* pane = dynamic_cast<CPane_Right_Logined*>(up)) {
            return pane;
        }
    }
    return nullptr;
}

}  // namespace

// Tooltip buttons.

void CButtonMsg::OnMouseHover() {
    CJOVButton::OnMouseHover();
    if (CPane_Right_Logined* right = LoginedPaneOf(this)) {
        const plugin::Tooltip tip = plugin::MessageTooltip();
        right->ShowTooltip(true, tip.text, tip.x, tip.y, tip.width);
    }
}

void CButtonMsg::OnMouseLeave() {
    CJOVButton::OnMouseLeave();
    if (CPane_Right_Logined* right = LoginedPaneOf(this)) {
        right->ShowTooltip(false);
    }
}

void CButtonMark::OnMouseHover() {
    CJOVButton::OnMouseHover();
    // The points tooltip needs the current user, so no tooltip is shown while the context's user
    // pointer is null.
    CPane_Right_Logined* right = LoginedPaneOf(this);
    const plugin::UserStatus* user = context_.user;
    if (right && user) {
        const plugin::Tooltip tip =
            plugin::PointsTooltip(user->mark, user->markRank, context_.config.showMarkRank);
        right->ShowTooltip(true, tip.text, tip.x, tip.y, tip.width);
    }
}

void CButtonMark::OnMouseLeave() {
    CJOVButton::OnMouseLeave();
    if (CPane_Right_Logined* right = LoginedPaneOf(this)) {
        right->ShowTooltip(false);
    }
}

// The logged-in pane.

LRESULT CPane_Right_Center::OnLButtonDown() {
    EnsureFunctionControl();
    // The system box is hidden before the user centre function runs. Without a function control
    // the press runs nothing and still returns 1.
    HideSystemBox();
    if (CJOVFunctionControl* control = GetFunctionControl()) {
        control->Execute(L"jov_MyCenter");
    }
    return 1;
}

void CPane_Right_Logined_Vip::OnCreate() {
    CPluginPane::OnCreate();
    lanText = FindChild(L"STATIC_LAN");
}

void CPane_Right_Logined::OnCreate() {
    CPluginPane::OnCreate();
    boundView = BindChild<CPane_Right_Logined_Vip>(this, L"PANE_RIGHT_LOGINED_VIP");
    unboundView = BindChild<CPane_Right_Logined_NoVip>(this, L"PANE_RIGHT_LOGINED_NOTVIP");
    tooltip = FindChild(L"STATIC_TOOLTIP");
    nickname = FindChild(L"STATIC_NICKNAME");
    level = FindChild(L"STATIC_LEVEL");
    // The cast leaves experienceBar null when the STATIC_PROGRESS child is not a progress bar. The
    // 0 to 100 range is the scale on which RefreshUserTexts sets the experience percentage.
    experienceBar = dynamic_cast<CJOVProgressBar*>(FindChild(L"STATIC_PROGRESS"));
    if (experienceBar) {
        experienceBar->SetRange(0, 100);
        experienceBar->SetPos(0, false);
    }
    SetWndText(experienceBar, L"");
}

void CPane_Right_Logined::RefreshUserTexts(const plugin::UserStatus& current) {
    const plugin::UserStatus user = current;
    SetWndText(nickname, user.nickName);
    SetWndText(level, plugin::LevelText(user.level));
    if (experienceBar) {
        experienceBar->SetPos(
            plugin::ExperiencePercent(user.currentExperience, user.totalExperience), true);
    }
    SetWndText(experienceBar, plugin::ExperienceText(user.currentExperience, user.totalExperience));
    // The account text changes only when ShowsAccount accepts the account and the bound view
    // exists; otherwise the earlier text stays.
    if (plugin::ShowsAccount(user.account) && boundView) {
        SetWndText(boundView->lanText, plugin::AccountText(user.account));
    }
}

void CPane_Right_Logined::ShowTooltip(bool show, const std::wstring& text, int x, int y,
                                      int width) {
    if (!tooltip || !tooltip->GetHWND()) {
        return;
    }
    if (!show) {
        ShowWnd(tooltip, false);
        return;
    }
    SetWndText(tooltip, text);
    ::SetWindowTextW(tooltip->GetHWND(), text.c_str());
    // The tooltip keeps its current height and takes the caller's position and width. For a window
    // 20 pixels tall, ShowTooltip(true, text, 10, 30, 200) places it at 10,30 as 200 by 20, raised
    // to the top and shown without taking the activation.
    RECT r{};
    ::GetWindowRect(tooltip->GetHWND(), &r);
    ::SetWindowPos(tooltip->GetHWND(), HWND_TOP, x, y, width, r.bottom - r.top,
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// The system box.

LRESULT CPane_OpenSystem::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KILLFOCUS) {
        // Losing the focus hides the box, and the message still goes on to the base handler.
        ShowWnd(this, false);
    }
    return CPluginPane::HandleMessage(msg, wParam, lParam);
}

// The column.

void CPane_Rigth::OnCreate() {
    CPluginPane::OnCreate();
    noLoginPane = BindChild<CPane_Right_NoLogin>(this, L"PANE_RIGHT_NOLOGIN");
    loginedPane = BindChild<CPane_Right_Logined>(this, L"PANE_RIGHT_LOGINED");
    systemBox = BindChild<CPane_OpenSystem>(this, L"FAST_SYSTEMBOX_DLG");
    serviceStrip = FindChild(L"PANE_RIGHT_KF");
}

void CPane_Rigth::ShowAccountView(int kind) {
    CJOVWnd* bound = loginedPane ? loginedPane->boundView : nullptr;
    CJOVWnd* unbound = loginedPane ? loginedPane->unboundView : nullptr;
    // All three views are hidden first, so at most one is visible afterwards. The logged-in pane
    // itself is never hidden here.
    ShowWnd(noLoginPane, false);
    ShowWnd(bound, false);
    ShowWnd(unbound, false);
    switch (kind) {
        case 0:
            // Drawn over the logged-in pane, which stays as it is.
            if (noLoginPane && noLoginPane->GetHWND()) {
                ::SetWindowPos(noLoginPane->GetHWND(), HWND_TOP, 0, 0, 0, 0,
                               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            }
            break;
        case 1:
            ShowWnd(bound, true);
            break;
        case 2:
            ShowWnd(unbound, true);
            break;
        default:
            break;
    }
}
