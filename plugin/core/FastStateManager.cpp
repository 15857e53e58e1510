/*
 * Drives the boost panel from the host's status codes and the user's actions. Host replies land in
 * the shared UserStatus through Call, OnStatus maps FastStatu to an overlay message and a panel
 * state, and FastStateManage shows that state and, for the not-boosted state, either loads or
 * shows the products. Four members carry state between calls: lastStatus_ suppresses repeated
 * statuses, pendingRequest_ remembers which request the next status 2 answers, productsLoaded_
 * alternates between fetching and showing products, and requestKind_ tells a status 7 whether a
 * schedule or a cancel was sent. Starting runs through RequestStart, an optional account check,
 * StartConfirmed and SendStartFast.
 */
#include "FastStateManager.h"

#include <algorithm>

#include "HostProtocol.h"
#include "JOVXmlDoc.h"

namespace plugin {

// Used only for trace lines; an unknown state traces as "default".
const wchar_t* PanelStateName(int state) {
    switch (state) {
        case Fast_State_NoAuth:
            return L"Fast_State_NoAuth";
        case Fast_State_NotFast:
            return L"Fast_State_NotFast";
        case Fast_State_Fasted_YuYue:
            return L"Fast_State_Fasted_YuYue";
        case Fast_State_Fasted_NoYuYue:
            return L"Fast_State_Fasted_NoYuYue";
        case Fast_State_Loading:
            return L"Fast_State_Loading";
        case Fast_State_NoFastTime:
            return L"Fast_State_NoFastTime";
        default:
            return L"default";
    }
}

// From 24 hours on the minutes are ignored, and the total is capped at fastTime: 1 h 30 min with
// fastTime 60 gives 60; 24 h 15 min with fastTime 2000 gives 1440.
std::int64_t ScheduleMinutes(int hours, int minutes, int fastTime) {
    const std::int64_t total = static_cast<std::int64_t>(hours) * 60 + (hours >= 24 ? 0 : minutes);
    return std::min<std::int64_t>(total, fastTime);
}

// A lastFastTime of 1 or less gives the no-time state; otherwise a stopTime other than "0" picks
// the scheduled-stop variant.
int FastedState(const UserStatus& user) {
    if (user.lastFastTime <= 1) {
        return Fast_State_NoFastTime;
    }
    return user.stopTime != L"0" ? Fast_State_Fasted_YuYue : Fast_State_Fasted_NoYuYue;
}

CFastStateManager::CFastStateManager(IHostCaller& host, IFastView& view, const FastConfig& config,
                                     UserStatus& user)
    : host_(host), view_(view), config_(config), user_(user) {}

int CFastStateManager::GetUID() {
    return WToI(Call(request::GetUID()));
}

std::wstring CFastStateManager::GetLan() {
    return Call(request::GetLan());
}

int CFastStateManager::GetNetType() {
    return WToI(Call(request::GetNetType()));
}

// Without a frame the overlay is skipped, while the caller still changes the panel state.
void CFastStateManager::Overlay(int messageType, int nextState) {
    if (view_.HasFrame()) {
        view_.OverlayShowMessage(messageType, nextState);
    }
}

void CFastStateManager::FastStateManage(int state) {
    view_.Trace(L"Enter FastStateManage");
    view_.Trace(std::wstring(L"switch ") + PanelStateName(state));
    // The second argument is true only for the boosted state without a scheduled stop when
    // scheduling is enabled.
    view_.ShowPanelState(state, state == Fast_State_Fasted_NoYuYue && config_.useYuYue);
    if (state != Fast_State_NotFast) {
        return;
    }
    // productsLoaded_ is a one-shot: GetProductInfo sets it and re-enters with NotFast, which
    // shows the list with the first product selected and clears it, so the next NotFast fetches
    // again.
    if (productsLoaded_) {
        productsLoaded_ = false;
        user_.selectedProduct = user_.products.empty() ? -1 : 0;
        view_.RefreshProducts(user_);
    } else {
        Overlay(14, Fast_State_Loading);
        // This call only shows the loading panel and returns, since only NotFast continues past
        // the check above.
        FastStateManage(Fast_State_Loading);
        Call(request::GetFastProduct());
    }
}

void CFastStateManager::OnStatus() {
    // A snapshot taken before the host queries below; the status and the boosted state are read
    // from it.
    const UserStatus user = user_;
    const int uid = GetUID();
    const std::wstring lan = GetLan();
    // Unbound or logged-out users get NoAuth without lastStatus_ changing, so the same status is
    // handled again once they qualify.
    if (uid <= 0 || !IsBoundAccount(lan)) {
        FastStateManage(Fast_State_NoAuth);
        return;
    }
    const int status = user.FastStatu;
    // Status 2 is handled every time because it completes whatever request is pending; any other
    // repeat of the last status is ignored.
    if (status != 2 && status == lastStatus_) {
        return;
    }
    view_.Trace(L"CurrentUser.FastStatu:" + std::to_wstring(status));
    lastStatus_ = status;
    const int fasted = FastedState(user);
    switch (status) {
        case 0:
            // Clearing productsLoaded_ makes the NotFast panel fetch a fresh product list.
            productsLoaded_ = false;
            pendingRequest_.clear();
            FastStateManage(Fast_State_NotFast);
            break;
        case 1:
            Overlay(1, Fast_State_Loading);
            FastStateManage(Fast_State_Loading);
            // Remembers the start request so the next status 2 shows message 2.
            pendingRequest_ = L"AskFast";
            break;
        case 2: {
            int message = 0;
            if (EqualsNoCase(pendingRequest_, L"AskFast")) {
                message = 2;
            } else if (EqualsNoCase(pendingRequest_, L"YuYueStop")) {
                message = 10;
            } else if (EqualsNoCase(pendingRequest_, L"CalceYuYueStop")) {
                message = 11;
            }
            if (message != 0) {
                Overlay(message, fasted);
                FastStateManage(Fast_State_Loading);
            } else {
                // Also when a stop was pending: the host reports the boost
                // still running, and no message would ever move the overlay
                // on, so the panel goes to the boosted state at once.
                if (!pendingRequest_.empty() && view_.HasFrame()) {
                    view_.OverlayReset();
                }
                FastStateManage(fasted);
            }
            view_.RefreshFastedTexts(user_);
            pendingRequest_.clear();
            break;
        }
        case 3:
            Overlay(3, Fast_State_NotFast);
            FastStateManage(Fast_State_Loading);
            pendingRequest_.clear();
            break;
        case 4:
            Overlay(4, Fast_State_Loading);
            FastStateManage(Fast_State_Loading);
            pendingRequest_ = L"StopFast";
            break;
        case 5:
            pendingRequest_.clear();
            Overlay(5, Fast_State_NotFast);
            FastStateManage(Fast_State_Loading);
            break;
        case 6:
            Overlay(6, fasted);
            FastStateManage(Fast_State_Loading);
            pendingRequest_.clear();
            break;
        case 7:
            // The message depends on requestKind_, set by ScheduleStop or CancelScheduledStop; it
            // is not reset here, so a later status 7 reuses the last kind.
            if (!view_.HasFrame()) {
                pendingRequest_.clear();
            } else if (requestKind_ == RequestKind_Schedule) {
                Overlay(7, Fast_State_Loading);
                pendingRequest_ = L"YuYueStop";
            } else if (requestKind_ == RequestKind_Cancel) {
                Overlay(8, Fast_State_Loading);
                pendingRequest_ = L"CalceYuYueStop";
            } else if (requestKind_ == RequestKind_None) {
                Overlay(9, Fast_State_Loading);
                pendingRequest_.clear();
            } else {
                pendingRequest_.clear();
            }
            FastStateManage(Fast_State_Loading);
            break;
        case 8:
            Overlay(12, Fast_State_Loading);
            FastStateManage(Fast_State_Loading);
            pendingRequest_.clear();
            break;
        case 9:
            Overlay(13, Fast_State_Loading);
            FastStateManage(Fast_State_Loading);
            pendingRequest_.clear();
            break;
        default:
            break;
    }
}

void CFastStateManager::RefreshFastStatus() {
    // The reply is parsed into user_ first because OnStatus reads its state from there.
    ReadStatusReply(Call(request::GetNewFastStatu()), user_);
    OnStatus();
}

void CFastStateManager::RefreshUserInfo() {
    const std::wstring reply = Call(request::GetUserInfo());
    // Both values are taken before the reply overwrites user_, so a change of binding can be
    // detected.
    const int previousUid = user_.uid;
    const std::wstring previousLan = infoLan_;
    ReadUserInfoReply(reply, user_);
    infoLan_ = user_.account;

    const int uid = GetUID();
    if (uid < 1) {
        view_.ShowAccountView(AccountView::NotLoggedIn, user_);
    } else {
        const std::wstring lan = GetLan();
        view_.ShowAccountView(IsBoundAccount(lan) ? AccountView::Bound : AccountView::Unbound,
                              user_);
    }
    // A logged-in user whose account has just become bound gets lastStatus_ -1, so OnStatus does
    // not discard an unchanged status as a repeat.
    if (previousUid > 0 && !IsBoundAccount(previousLan) && IsBoundAccount(infoLan_)) {
        lastStatus_ = -1;
        OnStatus();
    }
}

void CFastStateManager::GetProductInfo() {
    // Cleared first so a failed read leaves no stale products and no selection.
    user_.products.clear();
    if (!ReadProductReply(Call(request::GetProductInfo()), user_)) {
        user_.selectedProduct = -1;
        Overlay(15, Fast_State_NotFast);
        FastStateManage(Fast_State_Loading);
    } else {
        productsLoaded_ = true;
        FastStateManage(Fast_State_NotFast);
    }
    // OnStatus runs on both paths so the panel follows the current boost status.
    OnStatus();
}

void CFastStateManager::RequestStart() {
    // The gates run in order and the first one that fails stops the start: login, binding,
    // excluded user type, maximum rate, product and remaining times, then the account check.
    if (config_.isLogin && GetUID() == 0) {
        Call(request::CallLogin());
        return;
    }
    if (config_.isVip && !IsBoundAccount(GetLan())) {
        view_.OpenBindPopup();
        return;
    }
    if (config_.hasExcludedTypes) {
        const std::wstring type = Call(request::GetLanType());
        for (const auto& excluded : config_.excludedTypes) {
            if (EqualsNoCase(excluded, type)) {
                view_.ShowMessageBox(config_.excludedTypeMessage);
                return;
            }
        }
    }
    // Example: maxFastRate 20 blocks the start once realRate reaches 20 × 1048576 = 20971520.
    if (config_.maxFastRate > 0 &&
        user_.realRate >= static_cast<std::int64_t>(config_.maxFastRate) * 1048576) {
        view_.ExecuteFunction(L"Open_RealRateIsMaxRateDlg");
        return;
    }
    const FastProduct* product = user_.SelectedProduct();
    if (!product || (config_.limitFastTime && product->effectiveTimes <= 0)) {
        view_.ShowMessageBox(config_.limitMessage);
        return;
    }
    // Without a check address the start goes ahead; with one, CQ and TJ skip the check, SC, YN and
    // NMG run it, and any other region starts nothing.
    if (config_.ipCheckUrl.empty()) {
        StartConfirmed();
        return;
    }
    const std::wstring& region = config_.region;
    if (EqualsNoCase(region, L"CQ") || EqualsNoCase(region, L"TJ")) {
        StartConfirmed();
    } else if (EqualsNoCase(region, L"SC") || EqualsNoCase(region, L"YN") ||
               EqualsNoCase(region, L"NMG")) {
        view_.StartAccountCheck(config_.ipCheckUrl);
    }
}

void CFastStateManager::OnAccountCheckDone(bool requestOk, std::wstring_view reply) {
    CJOVXmlDoc doc;
    // Matches only when the request succeeded, the XML loads, status is "true" and the returned
    // lan equals the current one, each compared ignoring case.
    const bool matches = requestOk && doc.Load(reply) &&
                         EqualsNoCase(doc.GetValue(L"/root/status"), L"true") &&
                         EqualsNoCase(doc.GetValue(L"/root/lan"), GetLan());
    if (!matches) {
        view_.ShowMessageBox(config_.ipCheckErrorMessage);
        return;
    }
    StartConfirmed();
}

void CFastStateManager::StartConfirmed() {
    // Net type 2 needs no dial password; other types ask for it first and continue in
    // OnPasswordEntered.
    if (GetNetType() == 2) {
        SendStartFast();
    } else {
        view_.OpenPasswordDialog();
    }
}

void CFastStateManager::SendStartFast() {
    // Every path here (the password dialog, the maximum-rate dialog, a list
    // emptied by a refresh while a dialog was open) checks the product: a
    // boost request never goes out without one.
    const FastProduct* product = user_.SelectedProduct();
    if (!product) {
        view_.ShowMessageBox(config_.limitMessage);
        return;
    }
    const std::int64_t rate = product->rate;
    const std::int64_t upRate = product->upRate;
    // Net type 2 sends an empty password; other types send the host's GetLanPwd reply, which
    // OnPasswordEntered updates with SaveLanPwd just before calling here.
    const std::wstring dialPass = GetNetType() == 2 ? std::wstring() : Call(request::GetLanPwd());
    Call(request::StartFast(rate, dialPass, upRate));
}

void CFastStateManager::SendStopFast() {
    Call(request::StopFast());
}

void CFastStateManager::ScheduleStop(int hours, int minutes) {
    const std::int64_t total = ScheduleMinutes(hours, minutes, user_.fastTime);
    // requestKind_ is set before the call so the status 7 that answers it shows message 7.
    requestKind_ = RequestKind_Schedule;
    Call(request::YuYueStopFast(total));
}

void CFastStateManager::CancelScheduledStop() {
    // Set before the call so the answering status 7 shows message 8.
    requestKind_ = RequestKind_Cancel;
    Call(request::UnYuYueStopFast());
}

void CFastStateManager::SelectProduct(int index) {
    // An out-of-range index is ignored and the previous selection stays.
    if (index >= 0 && index < static_cast<int>(user_.products.size())) {
        user_.selectedProduct = index;
    }
}

void CFastStateManager::OnPasswordEntered(const std::wstring& password) {
    Call(request::SaveLanPwd(password));
    SendStartFast();
}

void CFastStateManager::OnMaxRateConfirmed() {
    if (GetNetType() == 2) {
        SendStartFast();
    } else {
        view_.OpenPasswordDialog();
    }
}

void CFastStateManager::OnBindVip() {
    DoHostFunction(L"open_bind_vip");
}

void CFastStateManager::LaunchSpeedTest(const std::wstring& name) {
    // The same login and binding gates as RequestStart, but under the speed-test switches.
    if (config_.speedIsLogin && GetUID() == 0) {
        Call(request::CallLogin());
        return;
    }
    if (config_.speedIsVip && !IsBoundAccount(GetLan())) {
        view_.OpenBindPopup();
        return;
    }
    DoHostFunction(name);
}

void CFastStateManager::DoHostFunction(const std::wstring& name) {
    Call(request::DoFunction(name));
}

void CFastStateManager::OpenLink(const std::wstring& url) {
    Call(request::OpenLink(url));
}

}  // namespace plugin
