/*
 * Drives the progress overlay with three Win32 timers on the pane's window. Timer 1 cycles the
 * step pictures every stepInterval_ ms, and timer 3 advances the bar every 100 ms. Timer 2 fires
 * once, 2 s after completion, to hand nextState_ to the state manager and reset the overlay.
 * ShowMessage maps a message type to an overlay action and a status text, and records the state to
 * move to. A failure stops the bar and shows the return button, whose click hands over that same
 * state.
 */
#include "LoadingPane.h"

#include "JOVProgressBar.h"
#include "OverlayModel.h"
#include "PaneUtil.h"

void CPane_Fast_Loading::OnCreate() {
    CJOVPane::OnCreate();
    const wchar_t* images[3] = {L"BUTTON_Img1", L"BUTTON_Img2", L"BUTTON_Img3"};
    const wchar_t* texts[3] = {L"STATIC_MSG1", L"STATIC_MSG2", L"STATIC_MSG3"};
    // Index i holds the picture and text of step i+1, which ShowStep relies on.
    for (int i = 0; i < 3; ++i) {
        images_[i] = FindDescendant(images[i]);
        texts_[i] = FindDescendant(texts[i]);
    }
    status_ = FindDescendant(L"STATIC_STATU");
    returnButton_ = FindDescendant(L"BUTTON_RETURN");
    progress_ = dynamic_cast<CJOVProgressBar*>(FindDescendant(L"STATIC_PROGRESS"));
    if (progress_) {
        // Set here whatever the skin says: the tick divides by it.
        progress_->SetRange(0, plugin::kOverlayProgressMaximum);
    }
    // Read once at creation. StartStepAnimation uses this copy for timer 1.
    stepInterval_ = Config().loadingStep;
}

LRESULT CPane_Fast_Loading::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Timers are handled here and never reach the base handler; OnTimer's result is not used.
    if (msg == WM_TIMER) {
        OnTimer(wParam);
        return 0;
    }
    return CPluginPane::HandleMessage(msg, wParam, lParam);
}

void CPane_Fast_Loading::SetProgressText(const std::wstring& text) {
    plugin::SetWndText(progress_, text);
}

void CPane_Fast_Loading::ShowMessage(int messageType, int nextState) {
    // Both are recorded before any action, so the getters report them even for None, which only
    // sets the status text.
    messageType_ = messageType;
    nextState_ = nextState;
    const plugin::OverlayMessage message = plugin::OverlayMessageFor(messageType);
    switch (message.action) {
        case plugin::OverlayAction::Start:
            // Start is the only action that runs the 100 ms progress tick. ResetFail animates the
            // steps but stops the bar at once.
            ResetOverlay();
            StartStepAnimation();
            ::SetTimer(hwnd_, 3, 100, nullptr);
            break;
        case plugin::OverlayAction::Complete:
            CompleteProgress();
            break;
        case plugin::OverlayAction::Fail:
            FailProgress();
            break;
        case plugin::OverlayAction::ResetFail:
            ResetOverlay();
            StartStepAnimation();
            FailProgress();
            break;
        case plugin::OverlayAction::ResetAnimate:
            ResetOverlay();
            StartStepAnimation();
            break;
        case plugin::OverlayAction::None:
            break;
    }
    plugin::SetWndText(status_, message.text);
}

void CPane_Fast_Loading::ResetOverlay() {
    // All three timers stop first, so no pending tick or completion fires against the reset
    // overlay.
    for (UINT_PTR id : {1, 2, 3}) {
        ::KillTimer(hwnd_, id);
    }
    ShowStep(1);
    if (progress_) {
        progress_->SetPos(0, false);
    }
    SetProgressText(L"");
    plugin::ShowWnd(returnButton_, false);
}

void CPane_Fast_Loading::ShowStep(int n) {
    for (int i = 0; i < 3; ++i) {
        // n is 1-based, so a value outside 1..3 hides all three steps.
        plugin::ShowWnd(images_[i], i + 1 == n);
        plugin::ShowWnd(texts_[i], i + 1 == n);
    }
}

void CPane_Fast_Loading::StartStepAnimation() {
    step_ = 1;
    ShowStep(1);
    ::SetTimer(hwnd_, 1, static_cast<UINT>(stepInterval_), nullptr);
}

// Fills the bar, stops the tick and arms the one-shot timer 2, which moves on to nextState_ two
// seconds later.
void CPane_Fast_Loading::CompleteProgress() {
    if (progress_) {
        progress_->SetPos(plugin::kOverlayProgressMaximum, true);
    }
    SetProgressText(L"100%");
    ::KillTimer(hwnd_, 3);
    ::SetTimer(hwnd_, 2, 2000, nullptr);
}

void CPane_Fast_Loading::FailProgress() {
    ::KillTimer(hwnd_, 3);
    plugin::ShowWnd(returnButton_, true);
}

void CPane_Fast_Loading::ProgressTick() {
    if (!progress_) {
        ::KillTimer(hwnd_, 3);
        return;
    }
    const int value = progress_->GetPos();
    const int next = plugin::NextProgressValue(value, plugin::kOverlayProgressMaximum);
    // A negative value from NextProgressValue ends the tick.
    if (next < 0) {
        ::KillTimer(hwnd_, 3);
        return;
    }
    progress_->SetPos(next, true);
    // The percentage comes from the value before this step, so the text trails the bar by one
    // tick.
    SetProgressText(
        std::to_wstring(plugin::ProgressPercent(value, plugin::kOverlayProgressMaximum)) + L"%");
}

bool CPane_Fast_Loading::OnTimer(UINT_PTR id) {
    switch (id) {
        case 1:
            step_ = plugin::NextStep(step_);
            ShowStep(step_);
            return true;
        // Timer 2 is one-shot and is killed first, so it cannot fire again while the state manager
        // runs.
        case 2:
            ::KillTimer(hwnd_, 2);
            if (plugin::CFastStateManager* manager = StateManager()) {
                manager->FastStateManage(nextState_);
            }
            ResetOverlay();
            return true;
        case 3:
            ProgressTick();
            return true;
        default:
            return false;
    }
}

bool CPane_Fast_Loading::OnClick(HWND child) {
    // The system box is hidden on any click in the overlay, before the return button is checked.
    HideSystemBox();
    if (plugin::IsWnd(returnButton_, child)) {
        if (plugin::CFastStateManager* manager = StateManager()) {
            manager->FastStateManage(nextState_);
        }
        ResetOverlay();
        return true;
    }
    return CPluginPane::OnClick(child);
}
