/*
 * Carries out the state machine's view by finding panes in the built frame by their skin names and
 * then showing, hiding or refreshing them. Every lookup goes through FramePane, which returns null
 * when there is no frame or the skin lacks the pane, and each caller then does nothing. Dialogs
 * and named functions go through the shared context, and the account check goes through the
 * content-requests object.
 */
#include "PanelView.h"

#include "ContentRequests.h"
#include "Dialogs.h"
#include "JOVFunctionControl.h"
#include "JOVLayouts.h"
#include "LoadingPane.h"
#include "MainFrame.h"
#include "PaneUtil.h"
#include "PanesFasted.h"
#include "PanesLeft.h"
#include "PanesRight.h"

bool CFastView::HasFrame() const {
    return frame_ != nullptr;
}

CJOVWnd* CFastView::FramePane(const wchar_t* name) const {
    // The lookup is done on every call and the result is not stored, so each call sees the frame
    // as it is built now.
    return frame_ ? skinui::FindBuiltControl(frame_, name) : nullptr;
}

// All state panes are hidden first, then only the panes for `state` are shown. The sped-up states
// show the fasted container plus one child. For example, Fast_State_Fasted_NoYuYue with
// showScheduling false shows the fasted pane alone. An unknown state leaves every state pane
// hidden.
void CFastView::ShowPanelState(int state, bool showScheduling) {
    CJOVWnd* fasted = FramePane(L"PANE_LEFT_TOP_FAST_FASTED");
    CJOVWnd* noTime = FramePane(L"PANE_LEFT_TOP_FAST_FASTED_NOTIME");
    CJOVWnd* scheduling = FramePane(L"PANE_LEFT_TOP_FAST_FASTED_NOYUYUE");
    CJOVWnd* scheduled = FramePane(L"PANE_LEFT_TOP_FAST_FASTED_YUYUE");
    CJOVWnd* loading = FramePane(L"PANE_LEFT_TOP_FAST_LOADING");
    CJOVWnd* noAuth = FramePane(L"PANE_LEFT_TOP_FAST_NOAUTH");
    CJOVWnd* notFast = FramePane(L"PANE_LEFT_TOP_FAST_NOTFAST");
    for (CJOVWnd* pane : {fasted, noTime, scheduling, scheduled, loading, noAuth}) {
        plugin::ShowWnd(pane, false);
    }
    // The top text ad is shown whatever the state.
    plugin::ShowWnd(FramePane(L"PANE_LEFT_TOP_AD"), true);
    plugin::ShowWnd(notFast, false);
    switch (state) {
        case plugin::Fast_State_NoAuth:
            plugin::ShowWnd(noAuth, true);
            break;
        case plugin::Fast_State_NotFast:
            plugin::ShowWnd(notFast, true);
            break;
        case plugin::Fast_State_Fasted_YuYue:
            plugin::ShowWnd(fasted, true);
            plugin::ShowWnd(scheduled, true);
            break;
        case plugin::Fast_State_Fasted_NoYuYue:
            plugin::ShowWnd(fasted, true);
            plugin::ShowWnd(scheduling, showScheduling);
            break;
        case plugin::Fast_State_Loading:
            plugin::ShowWnd(loading, true);
            break;
        case plugin::Fast_State_NoFastTime:
            plugin::ShowWnd(fasted, true);
            plugin::ShowWnd(noTime, true);
            break;
        default:
            break;
    }
}

void CFastView::OverlayShowMessage(int messageType, int nextState) {
    // dynamic_cast gives null when the named control is not the overlay class, so the message is
    // then dropped.
    if (auto* overlay =
            dynamic_cast<CPane_Fast_Loading*>(FramePane(L"PANE_LEFT_TOP_FAST_LOADING"))) {
        overlay->ShowMessage(messageType, nextState);
    }
}

void CFastView::OverlayReset() {
    if (auto* overlay =
            dynamic_cast<CPane_Fast_Loading*>(FramePane(L"PANE_LEFT_TOP_FAST_LOADING"))) {
        overlay->ResetOverlay();
    }
}

// The user argument goes unused here; the pane reads the current user itself.
void CFastView::RefreshProducts(const plugin::UserStatus&) {
    // The pane works on the current user: the TJ pane drops spent products.
    if (auto* pane = dynamic_cast<CPane_Fast_NotFast*>(FramePane(L"PANE_LEFT_TOP_FAST_NOTFAST"))) {
        pane->RefreshProducts();
    }
}

void CFastView::RefreshFastedTexts(const plugin::UserStatus& user) {
    if (auto* pane = dynamic_cast<CPane_Fast_Fasted*>(FramePane(L"PANE_LEFT_TOP_FAST_FASTED"))) {
        pane->RefreshFastedTexts(user);
    }
}

void CFastView::ShowAccountView(plugin::AccountView view, const plugin::UserStatus& user) {
    CPane_Rigth* right = frame_ ? frame_->GetRightPane() : nullptr;
    if (!right) {
        return;
    }
    // The logged-in texts are refreshed before the view switches. This step is skipped for the
    // logged-out view.
    if (view != plugin::AccountView::NotLoggedIn && right->loginedPane) {
        right->loginedPane->RefreshUserTexts(user);
    }
    // The enum maps to the right column's index: NotLoggedIn is 0, Bound is 1, and any other view
    // is 2.
    right->ShowAccountView(view == plugin::AccountView::NotLoggedIn ? 0
                           : view == plugin::AccountView::Bound     ? 1
                                                                    : 2);
}

void CFastView::ShowMessageBox(const std::wstring& text) {
    ::ShowMessageBox(context_, text);
}

void CFastView::OpenPasswordDialog() {
    ::OpenPasswordDialog(context_);
}

void CFastView::OpenBindPopup() {
    ::OpenBindPopup(context_);
}

void CFastView::ExecuteFunction(const std::wstring& name) {
    // The function control may still be null while the panel is being built, and the name is then
    // ignored.
    if (CJOVFunctionControl* control = context_.functionControl) {
        control->Execute(name);
    }
}

void CFastView::StartAccountCheck(const std::wstring& url) {
    // Without a requests object the account check is not started.
    if (requests_) {
        requests_->StartAccountCheck(url);
    }
}

void CFastView::Trace(const std::wstring& text) {
    plugin::Trace(text);
}
