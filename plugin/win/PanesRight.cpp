#include "PanesRight.h"

#include "FunctionControl.h"
#include "controls/JOVEdit.h"
#include "controls/JOVProgressBar.h"
#include "document/JOVSkinElement.h"
#include "controls/JOVStatic.h"
#include "PaneUtil.h"
#include "PanesLeft.h"
#include "PluginState.h"
#include "base/SkinText.h"

using plugin::MakeChild;
using plugin::SetWndText;
using plugin::ShowWnd;

namespace {

bool NamedNoCase(const CJOVSkinElement* element, const wchar_t* name) {
    return skinui::EqualsIgnoringCase(element->GetName(), name);
}

CPane_Rigth* RightPane() {
    CMainFrame* frame = plugin::MainFrame();
    return frame ? frame->rightPane : nullptr;
}

}  // namespace

void CPluginPane::HideSystemBox() {
    CPane_Rigth* right = RightPane();
    if (right && plugin::IsShown(right->systemBox)) {
        ShowWnd(right->systemBox, false);
    }
}

// Tooltip buttons.

void CButtonMsg::OnMouseHover() {
    CJOVButton::OnMouseHover();
    if (CPane_Rigth* right = RightPane()) {
        const plugin::Tooltip tip = plugin::MessageTooltip();
        right->ShowTooltip(true, tip.text, tip.x, tip.y, tip.width);
    }
}

void CButtonMsg::OnMouseLeave() {
    CJOVButton::OnMouseLeave();
    if (CPane_Rigth* right = RightPane()) {
        right->ShowTooltip(false);
    }
}

void CButtonMark::OnMouseHover() {
    CJOVButton::OnMouseHover();
    CPane_Rigth* right = RightPane();
    const plugin::UserStatus* user = plugin::CurrentUser();
    if (right && user) {
        const plugin::Tooltip tip =
            plugin::PointsTooltip(user->mark, user->markRank, plugin::Config().showMarkRank);
        right->ShowTooltip(true, tip.text, tip.x, tip.y, tip.width);
    }
}

void CButtonMark::OnMouseLeave() {
    CJOVButton::OnMouseLeave();
    if (CPane_Rigth* right = RightPane()) {
        right->ShowTooltip(false);
    }
}

CJOVWnd* CButtonXFQuestion::Tooltip() const {
    for (CJOVWnd* up = GetParentWnd(); up; up = up->GetParentWnd()) {
        if (auto* cq = dynamic_cast<CPane_Fast_NotFast_CQ*>(up)) {
            return cq->tooltip;
        }
    }
    return nullptr;
}

void CButtonXFQuestion::OnMouseHover() {
    CJOVButton::OnMouseHover();
    if (CJOVWnd* tip = Tooltip(); tip && tip->GetHWND()) {
        ::SetWindowPos(tip->GetHWND(), HWND_TOP, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

void CButtonXFQuestion::OnMouseLeave() {
    CJOVButton::OnMouseLeave();
    ShowWnd(Tooltip(), false);
}

// The logged-in pane.

LRESULT CPane_Right_Center::OnLButtonDown() {
    if (!GetFunctionControl()) {
        SetFunctionControl(plugin::FunctionControl());
    }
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

std::unique_ptr<CJOVWnd> CPane_Right_Logined::NewChild(const CJOVSkinElement* element) {
    if (element->GetName() == L"PANE_RIGHT_LOGINED_VIP") {
        return MakeChild<CPane_Right_Logined_Vip>(boundView);
    }
    if (element->GetName() == L"PANE_RIGHT_LOGINED_NOTVIP") {
        return MakeChild<CPane_Right_Logined_NoVip>(unboundView);
    }
    if (NamedNoCase(element, L"STATIC_TOOLTIP")) {
        return MakeChild<CJOVStatic>(tooltip);
    }
    if (NamedNoCase(element, L"BUTTON_MSG")) {
        return MakeChild<CButtonMsg>(messageButton);
    }
    if (NamedNoCase(element, L"BUTTON_MARK")) {
        return MakeChild<CButtonMark>(pointsButton);
    }
    return nullptr;
}

void CPane_Right_Logined::OnCreate() {
    CPluginPane::OnCreate();
    nickname = FindChild(L"STATIC_NICKNAME");
    level = FindChild(L"STATIC_LEVEL");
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
    RECT r{};
    ::GetWindowRect(tooltip->GetHWND(), &r);
    ::SetWindowPos(tooltip->GetHWND(), HWND_TOP, x, y, width, r.bottom - r.top,
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// The system box.

LRESULT CPane_OpenSystem::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KILLFOCUS) {
        ShowWnd(this, false);
    }
    return CPluginPane::HandleMessage(msg, wParam, lParam);
}

// The column.

std::unique_ptr<CJOVWnd> CPane_Rigth::NewChild(const CJOVSkinElement* element) {
    if (NamedNoCase(element, L"PANE_RIGHT_NOLOGIN")) {
        return MakeChild<CPane_Right_NoLogin>(noLoginPane);
    }
    if (NamedNoCase(element, L"PANE_RIGHT_LOGINED")) {
        return MakeChild<CPane_Right_Logined>(loginedPane);
    }
    if (NamedNoCase(element, L"FAST_SYSTEMBOX_DLG")) {
        return MakeChild<CPane_OpenSystem>(systemBox);
    }
    if (NamedNoCase(element, L"BUTTON_TEST")) {
        return MakeChild<CJOVButton>(testButton);
    }
    if (NamedNoCase(element, L"EDIT_TEST")) {
        return MakeChild<CJOVEdit>(testEdit);
    }
    return nullptr;
}

void CPane_Rigth::OnCreate() {
    CPluginPane::OnCreate();
    serviceStrip = FindChild(L"PANE_RIGHT_KF");
}

void CPane_Rigth::ShowAccountView(int kind) {
    CJOVWnd* bound = loginedPane ? loginedPane->boundView : nullptr;
    CJOVWnd* unbound = loginedPane ? loginedPane->unboundView : nullptr;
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

void CPane_Rigth::ShowTooltip(bool show, const std::wstring& text, int x, int y, int width) {
    if (loginedPane) {
        loginedPane->ShowTooltip(show, text, x, y, width);
    }
}
