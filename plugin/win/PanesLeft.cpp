/*
 * Builds and drives the panes of the left column. Each container's NewChild picks the C++ class
 * for a named child element and hands MakeChild the member that stands for it; names it does not
 * know return null. The not-sped-up pane shows only the regional pane for the configured region.
 * The CQ pane asks the LAN expiry URL and places its rows by the reply, and the TJ pane offers up
 * to three products and marks the chosen one. The steppers and the sped-up panes work as in the
 * sped-up column: a slide area moves the scheduling form, and the fasted pane fills its texts from
 * the user. Shared state comes through plugin::Config, StateManager and CurrentUser.
 */
#include "PanesLeft.h"

#include "document/JOVSkinElement.h"
#include "PaneUtil.h"
#include "PanesRight.h"
#include "PluginState.h"
#include "base/SkinText.h"

using plugin::IsWnd;
using plugin::MakeChild;
using plugin::ShowWnd;
using plugin::SetWndText;

namespace {

// The name must match exactly, and the element must not be null. The KDXF pane uses a case-blind
// compare instead.
bool Named(const CJOVSkinElement* element, const wchar_t* name) {
    return element->GetName() == name;
}

}  // namespace

// The column and its top part.

std::unique_ptr<CJOVWnd> CPane_Left::NewChild(const CJOVSkinElement* element) {
    // Only PANE_LEFT_TOP is built here; every other child name returns null.
    if (Named(element, L"PANE_LEFT_TOP")) {
        return MakeChild<CPane_Left_Top>(top);
    }
    return nullptr;
}

std::unique_ptr<CJOVWnd> CPane_Left_Top::NewChild(const CJOVSkinElement* element) {
    if (Named(element, L"PANE_LEFT_TOP_FAST")) {
        return MakeChild<CPane_Fast>(fastPane);
    }
    return nullptr;
}

// These are the four state panes of the speed-up column, each kept in its own member.
std::unique_ptr<CJOVWnd> CPane_Fast::NewChild(const CJOVSkinElement* element) {
    if (Named(element, L"PANE_LEFT_TOP_FAST_NOAUTH")) {
        return MakeChild<CPane_Fast_NoAuth>(noAuthPane);
    }
    if (Named(element, L"PANE_LEFT_TOP_FAST_FASTED")) {
        return MakeChild<CPane_Fast_Fasted>(fastedPane);
    }
    if (Named(element, L"PANE_LEFT_TOP_FAST_NOTFAST")) {
        return MakeChild<CPane_Fast_NotFast>(notFastPane);
    }
    if (Named(element, L"PANE_LEFT_TOP_FAST_LOADING")) {
        return MakeChild<CPane_Fast_Loading>(loadingPane);
    }
    return nullptr;
}

void CPane_FastSpeed_Btn::OnCreate() {
    CPluginPane::OnCreate();
    startButton = FindChild(L"BUTTON_StartFast");
    speedTestButton = FindChild(L"BUTTON_StartSpeed");
}

std::unique_ptr<CJOVWnd> CPane_Fast_NoAuth::NewChild(const CJOVSkinElement* element) {
    if (Named(element, L"PANE_FastSpeed_Btn")) {
        return MakeChild<CPane_FastSpeed_Btn>(buttons);
    }
    return nullptr;
}

// The regional panes.

std::unique_ptr<CJOVWnd> CPane_Fast_Regional::NewChild(const CJOVSkinElement* element) {
    // A regional pane builds the same start and speed-test button pane as the pane without
    // authorization.
    if (Named(element, L"PANE_FastSpeed_Btn")) {
        return MakeChild<CPane_FastSpeed_Btn>(buttons);
    }
    return nullptr;
}

// The base OnCreate runs first so that the named statics and links exist before FindChild.
void CPane_Fast_Regional::OnCreate() {
    CPluginPane::OnCreate();
    info = FindChild(L"STATIC_INFO");
    queryLinks[0] = FindChild(L"QUERY_ITEM1");
    queryLinks[1] = FindChild(L"QUERY_ITEM2");
}

// Only the info text is updated here. The CQ and TJ panes extend this with their own rows.
void CPane_Fast_Regional::RefreshRegion(plugin::UserStatus& user) {
    SetWndText(info, plugin::RegionInfoText(user.realRateText));
}

std::unique_ptr<CJOVWnd> CPane_Fast_NotFast_CQ_KDXF::NewChild(const CJOVSkinElement* element) {
    // This match ignores case, unlike Named.
    if (skinui::EqualsIgnoringCase(element->GetName(), L"BUTTON_QUESTION")) {
        return MakeChild<CButtonXFQuestion>(questionButton);
    }
    return nullptr;
}

void CPane_Fast_NotFast_CQ_KDXF::OnCreate() {
    CPluginPane::OnCreate();
    info = FindChild(L"STATIC_INFO");
    info1 = FindChild(L"STATIC_INFO1");
    renewButton = FindChild(L"BUTTON_LJXF");
}

// The info text is set, then the label is resized to the text's width while keeping its left, top
// and height. The renew button, the second text and the question button are then placed after it
// along one row. RenewalRowFor works out their x positions from the label's left, the text width
// and the widths of the renew button and the second text.
void CPane_Fast_NotFast_CQ_KDXF::ShowExpiry(int toEndDays) {
    const plugin::ExpiryText text = plugin::ExpiryTextFor(toEndDays);
    SetWndText(info, text.text);
    // With no info label, only the text is set and nothing is moved.
    if (!info || !info->GetHWND()) {
        return;
    }
    const RECT r = plugin::RectInParent(info);
    ::SetWindowPos(info->GetHWND(), nullptr, r.left, r.top, text.width, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // A missing control measures 0, because RectInParent returns an empty rectangle for it.
    auto width = [](const CJOVWnd* wnd) {
        const RECT w = plugin::RectInParent(wnd);
        return static_cast<int>(w.right - w.left);
    };
    const plugin::RenewalRow row =
        plugin::RenewalRowFor(r.left, text.width, width(renewButton), width(info1));
    // Each keeps its own row (y); only x follows the text.
    plugin::MoveWnd(renewButton, row.buttonX, plugin::RectInParent(renewButton).top);
    plugin::MoveWnd(info1, row.secondTextX, plugin::RectInParent(info1).top);
    plugin::MoveWnd(questionButton, row.questionX, plugin::RectInParent(questionButton).top);
}

std::unique_ptr<CJOVWnd> CPane_Fast_NotFast_CQ::NewChild(const CJOVSkinElement* element) {
    if (Named(element, L"PANE_KDXF")) {
        return MakeChild<CPane_Fast_NotFast_CQ_KDXF>(renewalPane);
    }
    return CPane_Fast_Regional::NewChild(element);
}

void CPane_Fast_NotFast_CQ::OnCreate() {
    CPane_Fast_Regional::OnCreate();
    tooltip = FindChild(L"STATIC_TOOLTIP");
}

LRESULT CPane_Fast_NotFast_CQ::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // HTTP completion and progress messages are first offered to the request handling. Messages it
    // does not take go on to the base class.
    if (msg == skinui::kJOVHttpMsgComplete || msg == skinui::kJOVHttpMsgProgress) {
        if (HandleHttpMessage(msg, wParam, lParam)) {
            return 0;
        }
    }
    return CPane_Fast_Regional::HandleMessage(msg, wParam, lParam);
}

void CPane_Fast_NotFast_CQ::HideRows() {
    ShowWnd(info, false);
    ShowWnd(queryLinks[0], false);
    ShowWnd(queryLinks[1], false);
    ShowWnd(renewalPane, false);
}

// The rows stay hidden until the expiry reply arrives, and then ShowView places them.
void CPane_Fast_NotFast_CQ::RefreshRegion(plugin::UserStatus& user) {
    HideRows();
    CPane_Fast_Regional::RefreshRegion(user);
    const plugin::FastConfig& config = plugin::Config();
    plugin::CFastStateManager* manager = plugin::StateManager();
    if (!config.hasLanExpireUrl || !manager) {
        // Without the query the rows would stay hidden: show the normal view.
        ShowView(plugin::ExpiryView::Normal);
        return;
    }
    const std::wstring url = plugin::LanExpireUrl(config.lanExpireUrl, manager->GetLan());
    // If the request cannot be started, the normal view is shown at once.
    if (!Request(kExpiryRequestId, url)) {
        ShowView(plugin::ExpiryView::Normal);
    }
}

void CPane_Fast_NotFast_CQ::OnRequestComplete(int status, CJOVHttpRequest* request) {
    if (!request) {
        return;
    }
    // The id and body are read before RemoveRequest, and the request is not used after it.
    const int id = request->GetId();
    const std::wstring body = request->GetResult();
    RemoveRequest(request);
    // Replies to any other id are removed and ignored.
    if (id != kExpiryRequestId) {
        return;
    }
    // A failed status still reaches ReadExpiryReply as false, so the reply reader also chooses the
    // view for a failed request.
    const plugin::ExpiryAnswer answer =
        plugin::ReadExpiryReply(status == skinui::kJOVHttpOk, body);
    ShowView(answer.view);
    if (answer.view == plugin::ExpiryView::Renewal && renewalPane) {
        renewalPane->ShowExpiry(answer.toEndDays);
    }
}

// All three rows move to the view's y and keep their own x. The renewal pane is shown only in the
// Renewal view.
void CPane_Fast_NotFast_CQ::ShowView(plugin::ExpiryView view) {
    HideRows();
    const int y = plugin::InfoRowY(view);
    for (CJOVWnd* row : {info, queryLinks[0], queryLinks[1]}) {
        plugin::MoveWnd(row, plugin::RectInParent(row).left, y);
        ShowWnd(row, true);
    }
    if (view == plugin::ExpiryView::Renewal) {
        ShowWnd(renewalPane, true);
    }
}

void CPane_Fast_NotFast_ProductInfo::OnCreate() {
    CPluginPane::OnCreate();
    statusOff = FindChild(L"STATIC_STATU_OFF");
    statusOn = FindChild(L"STATIC_STATU_ON");
    name = FindChild(L"STATIC_NAME");
    info = FindChild(L"STATIC_INFO");
}

void CPane_Fast_NotFast_ProductInfo::ShowProduct(const plugin::FastProduct& product, bool on) {
    SetWndText(name, product.productName);
    SetWndText(info, plugin::ProductInfoText(product));
    // The on and off markers follow the status text rather than `on` itself. The on marker shows
    // only when ProductStatusText returns exactly the literal compared here.
    const bool shownOn = std::wstring(plugin::ProductStatusText(on)) == L"已开启";
    ShowWnd(statusOn, shownOn);
    ShowWnd(statusOff, !shownOn);
}

std::unique_ptr<CJOVWnd> CPane_Fast_NotFast_TJ::NewChild(const CJOVSkinElement* element) {
    if (Named(element, L"PANE_ProductInfo")) {
        return MakeChild<CPane_Fast_NotFast_ProductInfo>(productInfo);
    }
    return CPane_Fast_Regional::NewChild(element);
}

void CPane_Fast_NotFast_TJ::OnCreate() {
    CPane_Fast_Regional::OnCreate();
    const wchar_t* names[3] = {L"PRODUCT_ITEM1", L"PRODUCT_ITEM2", L"PRODUCT_ITEM3"};
    for (int i = 0; i < 3; ++i) {
        productButtons[i] = FindChild(names[i]);
    }
}

void CPane_Fast_NotFast_TJ::RefreshRegion(plugin::UserStatus& user) {
    // Spent products are dropped from the user's own list, which is passed by reference, before
    // the buttons are counted.
    plugin::DropSpentProducts(user.products);
    // Every button is first hidden and made toggleable, and the flag array mirrors that state.
    for (int i = 0; i < 3; ++i) {
        ShowWnd(productButtons[i], false);
        buttonToggleable_[i] = true;
        if (productButtons[i]) {
            productButtons[i]->SetToggleable(true);
        }
    }
    // Only the first `shown` buttons become visible, and the product info shows only when at least
    // one does.
    const int shown = plugin::ShownProductButtons(user.products.size());
    for (int i = 0; i < shown; ++i) {
        ShowWnd(productButtons[i], true);
    }
    ShowWnd(productInfo, shown > 0);
    if (shown > 0) {
        // The first product is selected. With no products, selectedProduct becomes -1.
        Select(0);
    } else {
        user.selectedProduct = -1;
    }
}

// The user comes from CurrentUser, not from the caller. An index at or past the shown count is
// ignored.
void CPane_Fast_NotFast_TJ::Select(int index) {
    plugin::UserStatus* user = plugin::CurrentUser();
    // A click before the products exist, or on a button without a product,
    // selects nothing.
    if (!user || index < 0 || index >= plugin::ShownProductButtons(user->products.size())) {
        return;
    }
    // Only the chosen button becomes non-toggleable. For example, Select(1) leaves the flags as
    // {true, false, true}.
    for (int i = 0; i < 3; ++i) {
        buttonToggleable_[i] = i != index;
        if (productButtons[i]) {
            productButtons[i]->SetToggleable(i != index);
            if (productButtons[i]->GetHWND()) {
                ::InvalidateRect(productButtons[i]->GetHWND(), nullptr, FALSE);
            }
        }
    }
    user->selectedProduct = index;
    if (productInfo && productInfo->GetHWND()) {
        // The info pane moves to the position given for the chosen index.
        const plugin::PanePoint at = plugin::ProductInfoPosition(index);
        plugin::MoveWnd(productInfo, at.x, at.y);
        // The chosen flag was just set to false, so `on` is true here.
        const bool on = !buttonToggleable_[index];
        productInfo->ShowProduct(user->products[static_cast<std::size_t>(index)], on);
    }
}

bool CPane_Fast_NotFast_TJ::OnClick(HWND child) {
    // A click on any product button selects that button's index.
    for (int i = 0; i < 3; ++i) {
        if (IsWnd(productButtons[i], child)) {
            HideSystemBox();
            Select(i);
            return true;
        }
    }
    return CPane_Fast_Regional::OnClick(child);
}

std::unique_ptr<CJOVWnd> CPane_Fast_NotFast::NewChild(const CJOVSkinElement* element) {
    if (Named(element, L"PANE_LEFT_TOP_FAST_NOTFAST_CQ")) {
        return MakeChild<CPane_Fast_NotFast_CQ>(cqPane);
    }
    if (Named(element, L"PANE_LEFT_TOP_FAST_NOTFAST_TJ")) {
        return MakeChild<CPane_Fast_NotFast_TJ>(tjPane);
    }
    if (Named(element, L"PANE_LEFT_TOP_FAST_NOTFAST_SC")) {
        return MakeChild<CPane_Fast_NotFast_SC>(scPane);
    }
    if (Named(element, L"PANE_LEFT_TOP_FAST_NOTFAST_YN")) {
        return MakeChild<CPane_Fast_NotFast_YN>(ynPane);
    }
    if (Named(element, L"PANE_LEFT_TOP_FAST_NOTFAST_NMG")) {
        return MakeChild<CPane_Fast_NotFast_NMG>(nmgPane);
    }
    return nullptr;
}

// The configured region name maps to one regional pane. An unknown region gives null.
CPane_Fast_Regional* CPane_Fast_NotFast::RegionPane() const {
    switch (plugin::RegionFromName(plugin::Config().region)) {
        case plugin::Region::CQ:
            return cqPane;
        case plugin::Region::TJ:
            return tjPane;
        case plugin::Region::SC:
            return scPane;
        case plugin::Region::YN:
            return ynPane;
        case plugin::Region::NMG:
            return nmgPane;
        case plugin::Region::None:
            break;
    }
    return nullptr;
}

// The base creates the regional panes through NewChild before they are shown or hidden.
void CPane_Fast_NotFast::OnCreate() {
    CPluginPane::OnCreate();
    // Only the region's own pane is shown; another region shows none.
    CPane_Fast_Regional* own = RegionPane();
    for (CPane_Fast_Regional* pane :
         std::initializer_list<CPane_Fast_Regional*>{cqPane, tjPane, scPane, ynPane, nmgPane}) {
        ShowWnd(pane, pane == own);
    }
}

void CPane_Fast_NotFast::RefreshProducts() {
    plugin::UserStatus* user = plugin::CurrentUser();
    if (!user) {
        return;
    }
    // The selection is reset to 0 or -1 before the refresh. The TJ pane then sets it again after
    // dropping spent products.
    user->selectedProduct = user->products.empty() ? -1 : 0;
    // With no pane for the region, only the selection is reset.
    if (CPane_Fast_Regional* pane = RegionPane()) {
        pane->RefreshRegion(*user);
    }
}

// The steppers.

void CNumericStepper::OnCreate() {
    // Children are found only after the base has created them. Missing attributes default to 0 for
    // the value and length limit and to a range of 0 to 100.
    CPluginPane::OnCreate();
    upButton = FindChild(L"BUTTON_UP");
    downButton = FindChild(L"BUTTON_DOWN");
    input = FindChild(L"EDIT_INPUT");
    if (element_) {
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
        // The guard keeps the stepper's own write from being handled as typing.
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
    const std::wstring cut = plugin::CutToMaxLength(text, maxLength_);
    if (cut != text) {
        updating_ = true;
        input->SetTitle(cut);
        updating_ = false;
    }
    const std::int64_t number = plugin::ReadStepperNumber(cut);
    // A typed number is clamped and written back only when it differs from the value.
    if (number != value_) {
        value_ = plugin::ClampStepper(number, minimum_, maximum_);
        ClampAndShow();
    }
    // The caret moves to the end so that typing continues after the rewritten text.
    const LPARAM end = static_cast<LPARAM>(input->GetText().size());
    ::SendMessageW(input->GetHWND(), EM_SETSEL, static_cast<WPARAM>(end), end);
    ::SendMessageW(input->GetHWND(), EM_SCROLLCARET, 0, 0);
}

LRESULT CNumericStepper::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && HIWORD(wParam) == EN_UPDATE && input &&
        reinterpret_cast<HWND>(lParam) == input->GetHWND()) {
        OnInputUpdate();
        return 0;
    }
    return CPluginPane::HandleMessage(msg, wParam, lParam);
}

bool CNumericStepper::OnClick(HWND child) {
    if (IsWnd(upButton, child) || IsWnd(downButton, child)) {
        HideSystemBox();
        // One step up or down is taken, then the value is clamped to the range.
        value_ += IsWnd(upButton, child) ? 1 : -1;
        ClampAndShow();
        return true;
    }
    return CPluginPane::OnClick(child);
}

// The sped-up pane.

std::unique_ptr<CJOVWnd> CPane_Fast_Fasted_YuYue_DoYuYue::NewChild(
    const CJOVSkinElement* element) {
    // Both steppers are built here and kept in their own members, which the confirm click reads.
    if (Named(element, L"NumericStepper_Hour")) {
        return MakeChild<CNumericStepper>(hourStepper);
    }
    if (Named(element, L"NumericStepper_Minute")) {
        return MakeChild<CNumericStepper>(minuteStepper);
    }
    return nullptr;
}

void CPane_Fast_Fasted_YuYue_DoYuYue::OnCreate() {
    CPluginPane::OnCreate();
    confirmButton = FindChild(L"BUTTON_ENTERYUYUE");
}

bool CPane_Fast_Fasted_YuYue_DoYuYue::OnClick(HWND child) {
    if (IsWnd(confirmButton, child)) {
        HideSystemBox();
        // The hour and minute are handed to the state manager, and a missing stepper counts as 0.
        if (plugin::CFastStateManager* manager = plugin::StateManager()) {
            manager->ScheduleStop(hourStepper ? hourStepper->GetValue() : 0,
                                  minuteStepper ? minuteStepper->GetValue() : 0);
        }
        return true;
    }
    return CPluginPane::OnClick(child);
}

std::unique_ptr<CJOVWnd> CPane_Fast_Fasted_NoYuYue_YuYueArea::NewChild(
    const CJOVSkinElement* element) {
    if (Named(element, L"PANE_YUYUE")) {
        return MakeChild<CPane_Fast_Fasted_YuYue_DoYuYue>(form);
    }
    return nullptr;
}

// MoveWnd skips a missing form, so a skin without it is left as it is.
void CPane_Fast_Fasted_NoYuYue_YuYueArea::OnCreate() {
    CPluginPane::OnCreate();
    // Closed: the form waits outside the area.
    plugin::MoveWnd(form, plugin::SlideState::kClosedX, 0);
}

LRESULT CPane_Fast_Fasted_NoYuYue_YuYueArea::HandleMessage(UINT msg, WPARAM wParam,
                                                           LPARAM lParam) {
    // Timer messages go straight to OnTimer and are answered with 0.
    if (msg == WM_TIMER) {
        OnTimer(wParam);
        return 0;
    }
    return CPluginPane::HandleMessage(msg, wParam, lParam);
}

bool CPane_Fast_Fasted_NoYuYue_YuYueArea::Toggle() {
    // A toggle during a slide is refused, and no timer starts.
    if (!slide_.Toggle()) {
        return false;
    }
    ::SetTimer(hwnd_, static_cast<UINT_PTR>(slide_.TimerId()), 1, nullptr);
    return true;
}

bool CPane_Fast_Fasted_NoYuYue_YuYueArea::OnTimer(UINT_PTR id) {
    if (id != plugin::SlideState::kInTimer && id != plugin::SlideState::kOutTimer) {
        return false;
    }
    // Without the form the timer is killed and nothing moves.
    if (!form || !form->GetHWND()) {
        ::KillTimer(hwnd_, id);
        return true;
    }
    int x = plugin::RectInParent(form).left;
    // Tick moves x on from the form's current left edge. When it returns false, the slide is over
    // and the timer stops.
    if (slide_.Tick(static_cast<int>(id), x)) {
        plugin::MoveWnd(form, x, 0);
    } else {
        ::KillTimer(hwnd_, id);
    }
    return true;
}

std::unique_ptr<CJOVWnd> CPane_Fast_Fasted_NoYuYue::NewChild(const CJOVSkinElement* element) {
    if (Named(element, L"PANE_YUYUE_AREA")) {
        return MakeChild<CPane_Fast_Fasted_NoYuYue_YuYueArea>(slideArea);
    }
    return nullptr;
}

void CPane_Fast_Fasted_NoYuYue::OnCreate() {
    CPluginPane::OnCreate();
    toggleButton = FindChild(L"BUTTON_YUYUE");
    if (toggleButton) {
        toggleButton->SetToggleable(true);
    }
}

bool CPane_Fast_Fasted_NoYuYue::OnClick(HWND child) {
    if (IsWnd(toggleButton, child)) {
        HideSystemBox();
        // The button's selected look follows the area's open state only when the toggle was
        // accepted.
        if (slideArea && slideArea->Toggle()) {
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
        if (plugin::CFastStateManager* manager = plugin::StateManager()) {
            manager->CancelScheduledStop();
        }
        return true;
    }
    return CPluginPane::OnClick(child);
}

// These are the three sped-up children: the scheduled stop, the scheduling form and the no-time
// pane.
std::unique_ptr<CJOVWnd> CPane_Fast_Fasted::NewChild(const CJOVSkinElement* element) {
    if (Named(element, L"PANE_LEFT_TOP_FAST_FASTED_YUYUE")) {
        return MakeChild<CPane_Fast_Fasted_YuYue>(scheduledPane);
    }
    if (Named(element, L"PANE_LEFT_TOP_FAST_FASTED_NOYUYUE")) {
        return MakeChild<CPane_Fast_Fasted_NoYuYue>(schedulingPane);
    }
    if (Named(element, L"PANE_LEFT_TOP_FAST_FASTED_NOTIME")) {
        return MakeChild<CPane_Fast_Fasted_NoTime>(noTimePane);
    }
    return nullptr;
}

void CPane_Fast_Fasted::OnCreate() {
    CPluginPane::OnCreate();
    remainingText = FindChild(L"STATIC_MSG3");
}

// Without a state manager this reports RequestKind_None.
int CPane_Fast_Fasted::RequestKind() const {
    const plugin::CFastStateManager* manager = plugin::StateManager();
    return manager ? manager->GetRequestKind() : plugin::RequestKind_None;
}

void CPane_Fast_Fasted::RefreshFastedTexts(const plugin::UserStatus& current) {
    const plugin::UserStatus user = current;
    const int m = user.lastFastTime;
    SetWndText(remainingText, plugin::RemainingTimeText(m));
    // With one minute or less left, only the remaining-time text changes.
    if (m <= 1) {
        return;
    }
    // A stopTime other than "0" shows the scheduled end when it can be read, and then returns
    // before the confirm button is touched.
    if (user.stopTime != L"0") {
        if (auto end = plugin::ScheduledEndText(user.stopTime); end && scheduledPane) {
            SetWndText(scheduledPane->text, *end);
        }
        return;
    }
    CJOVWnd* confirm = schedulingPane && schedulingPane->slideArea &&
                               schedulingPane->slideArea->form
                           ? schedulingPane->slideArea->form->confirmButton
                           : nullptr;
    // The confirm button is enabled only when CanScheduleEnd accepts the remaining minutes.
    if (confirm && confirm->GetHWND()) {
        ::EnableWindow(confirm->GetHWND(), plugin::CanScheduleEnd(m));
    }
}
