/*
 * Drives the sped-up panes and the numeric stepper they use. The stepper reads its range from its
 * element, keeps its value clamped and rewrites the edit box to match. The scheduling form reads
 * both steppers when confirm is pressed and hands the hour and minute to the state manager. The
 * slide area moves the form in and out on 1 ms timers paced by SlideState. CPane_Fast_Fasted fills
 * the remaining-time and scheduled-end texts from the user status. Children are looked up after
 * the base OnCreate, and any the skin lacks stay null.
 */
#include "PanesFasted.h"

#include <cstdint>

#include "JOVSkinElement.h"
#include "PaneUtil.h"

using plugin::IsWnd;
using plugin::SetWndText;

void CNumericStepper::OnCreate() {
    // The base creates the child controls first, so the FindChild calls below can find them.
    CPluginPane::OnCreate();
    upButton = FindChild(L"BUTTON_UP");
    downButton = FindChild(L"BUTTON_DOWN");
    input = FindChild(L"EDIT_INPUT");
    if (element_) {
        // Missing attributes default to value 0 in the range 0 to 100. A VALUE of 150 with
        // MAXVALUE 100 is clamped to 100 by ClampAndShow.
        value_ = element_->GetInt(L"VALUE", 0);
        minimum_ = element_->GetInt(L"MINVALUE", 0);
        maximum_ = element_->GetInt(L"MAXVALUE", 100);
        maxLength_ = element_->GetInt(L"MAXLENGTH", 0);
    }
    ClampAndShow();
}

void CNumericStepper::ClampAndShow() {
    value_ = plugin::ClampStepper(value_, minimum_, maximum_);
    if (input && input->GetHWND()) {
        // updating_ is set around the write because the edit box reports this change as EN_UPDATE.
        // Without the flag, OnInputUpdate would run again on the stepper's own text.
        updating_ = true;
        input->SetTitle(std::to_wstring(value_));
        updating_ = false;
    }
}

void CNumericStepper::OnInputUpdate() {
    if (updating_ || !input || !input->GetHWND()) {
        return;
    }
    std::wstring text = input->GetText();
    // Text longer than the limit is cut and written back under the same guard.
    const std::wstring cut = plugin::CutToMaxLength(text, maxLength_);
    if (cut != text) {
        updating_ = true;
        input->SetTitle(cut);
        updating_ = false;
    }
    const std::int64_t number = plugin::ReadStepperNumber(cut);
    // Only a number that differs from the value is clamped and shown. For example, typing 150 with
    // a maximum of 100 makes the box show 100.
    if (number != value_) {
        value_ = plugin::ClampStepper(number, minimum_, maximum_);
        ClampAndShow();
    }
    // The caret moves after the last character so that typing continues at the end of the text.
    const LPARAM end = static_cast<LPARAM>(input->GetText().size());
    ::SendMessageW(input->GetHWND(), EM_SETSEL, static_cast<WPARAM>(end), end);
    ::SendMessageW(input->GetHWND(), EM_SCROLLCARET, 0, 0);
}

LRESULT CNumericStepper::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only EN_UPDATE from this stepper's own edit box is taken; every other message goes to the
    // base.
    if (msg == WM_COMMAND && HIWORD(wParam) == EN_UPDATE && input &&
        reinterpret_cast<HWND>(lParam) == input->GetHWND()) {
        OnInputUpdate();
        return 0;
    }
    return CPluginPane::HandleMessage(msg, wParam, lParam);
}

bool CNumericStepper::OnClick(HWND child) {
    if (IsWnd(upButton, child) || IsWnd(downButton, child)) {
        // Each button handler in these panes first closes the right column's pop-up box.
        HideSystemBox();
        // The value moves by one step and is then clamped, so pressing up at 100 with a maximum of
        // 100 leaves 100.
        value_ += IsWnd(upButton, child) ? 1 : -1;
        ClampAndShow();
        return true;
    }
    return CPluginPane::OnClick(child);
}

// The sped-up pane.

void CPane_Fast_Fasted_YuYue_DoYuYue::OnCreate() {
    CPluginPane::OnCreate();
    hourStepper = BindChild<CNumericStepper>(this, L"NumericStepper_Hour");
    minuteStepper = BindChild<CNumericStepper>(this, L"NumericStepper_Minute");
    confirmButton = FindChild(L"BUTTON_ENTERYUYUE");
}

bool CPane_Fast_Fasted_YuYue_DoYuYue::OnClick(HWND child) {
    if (IsWnd(confirmButton, child)) {
        HideSystemBox();
        if (plugin::CFastStateManager* manager = StateManager()) {
            // A missing stepper counts as 0 hours or 0 minutes.
            manager->ScheduleStop(hourStepper ? hourStepper->GetValue() : 0,
                                  minuteStepper ? minuteStepper->GetValue() : 0);
        }
        return true;
    }
    return CPluginPane::OnClick(child);
}

void CPane_Fast_Fasted_NoYuYue_YuYueArea::OnCreate() {
    CPluginPane::OnCreate();
    // The form is bound before it is moved; MoveWnd does nothing if the form is missing.
    form = BindChild<CPane_Fast_Fasted_YuYue_DoYuYue>(this, L"PANE_YUYUE");
    // Closed: the form waits outside the area.
    plugin::MoveWnd(form, plugin::SlideState::kClosedX, 0);
}

LRESULT CPane_Fast_Fasted_NoYuYue_YuYueArea::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) {
        // WM_TIMER is answered with 0 whether or not OnTimer took the id.
        OnTimer(wParam);
        return 0;
    }
    return CPluginPane::HandleMessage(msg, wParam, lParam);
}

bool CPane_Fast_Fasted_NoYuYue_YuYueArea::Toggle() {
    // A toggle is refused while a slide runs. Otherwise the slide's own timer id is started at a 1
    // ms interval.
    if (!slide_.Toggle()) {
        return false;
    }
    ::SetTimer(hwnd_, static_cast<UINT_PTR>(slide_.TimerId()), 1, nullptr);
    return true;
}

bool CPane_Fast_Fasted_NoYuYue_YuYueArea::OnTimer(UINT_PTR id) {
    // Only the two slide timer ids belong here; any other id is passed back as not handled.
    if (id != plugin::SlideState::kInTimer && id != plugin::SlideState::kOutTimer) {
        return false;
    }
    // Without the form the timer is killed, so that it does not keep firing.
    if (!form || !form->GetHWND()) {
        ::KillTimer(hwnd_, id);
        return true;
    }
    // The form's current left edge is read each tick. Tick moves x on, and it returns false once
    // the slide ends, which stops the timer.
    int x = plugin::RectInParent(form).left;
    if (slide_.Tick(static_cast<int>(id), x)) {
        plugin::MoveWnd(form, x, 0);
    } else {
        ::KillTimer(hwnd_, id);
    }
    return true;
}

void CPane_Fast_Fasted_NoYuYue::OnCreate() {
    CPluginPane::OnCreate();
    slideArea = BindChild<CPane_Fast_Fasted_NoYuYue_YuYueArea>(this, L"PANE_YUYUE_AREA");
    toggleButton = FindChild(L"BUTTON_YUYUE");
    if (toggleButton) {
        // The button is made toggleable so that it can show the open state as selected.
        toggleButton->SetToggleable(true);
    }
}

bool CPane_Fast_Fasted_NoYuYue::OnClick(HWND child) {
    if (IsWnd(toggleButton, child)) {
        HideSystemBox();
        if (slideArea && slideArea->Toggle()) {
            // The selection follows IsOpen after an accepted toggle. A refused toggle leaves the
            // button as it was.
            toggleButton->SetSelected(slideArea->IsOpen());
            ::InvalidateRect(toggleButton->GetHWND(), nullptr, FALSE);
        }
        return true;
    }
    return CPluginPane::OnClick(child);
}

void CPane_Fast_Fasted_YuYue::OnCreate() {
    CPluginPane::OnCreate();
    cancelButton = FindChild(L"BUTTON_CALCEYUYUE");
    text = FindChild(L"STATIC_MSG");
}

bool CPane_Fast_Fasted_YuYue::OnClick(HWND child) {
    if (IsWnd(cancelButton, child)) {
        HideSystemBox();
        if (plugin::CFastStateManager* manager = StateManager()) {
            manager->CancelScheduledStop();
        }
        return true;
    }
    return CPluginPane::OnClick(child);
}

void CPane_Fast_Fasted::OnCreate() {
    CPluginPane::OnCreate();
    scheduledPane = BindChild<CPane_Fast_Fasted_YuYue>(this, L"PANE_LEFT_TOP_FAST_FASTED_YUYUE");
    schedulingPane =
        BindChild<CPane_Fast_Fasted_NoYuYue>(this, L"PANE_LEFT_TOP_FAST_FASTED_NOYUYUE");
    remainingText = FindChild(L"STATIC_MSG3");
}

void CPane_Fast_Fasted::RefreshFastedTexts(const plugin::UserStatus& current) {
    const plugin::UserStatus user = current;
    const int m = user.lastFastTime;
    SetWndText(remainingText, plugin::RemainingTimeText(m));
    // With one minute or less left, only the remaining-time text is updated.
    if (m <= 1) {
        return;
    }
    // A stopTime of "0" means no stop is scheduled. Any other value shows the end text, but only
    // when ScheduledEndText gives one.
    if (user.stopTime != L"0") {
        if (auto end = plugin::ScheduledEndText(user.stopTime); end && scheduledPane) {
            SetWndText(scheduledPane->text, *end);
        }
        return;
    }
    // Any missing link in the chain from pane to form gives null, and then nothing is enabled.
    CJOVWnd* confirm =
        schedulingPane && schedulingPane->slideArea && schedulingPane->slideArea->form
            ? schedulingPane->slideArea->form->confirmButton
            : nullptr;
    // The confirm button is enabled only when CanScheduleEnd accepts the remaining minutes.
    if (confirm && confirm->GetHWND()) {
        ::EnableWindow(confirm->GetHWND(), plugin::CanScheduleEnd(m));
    }
}
