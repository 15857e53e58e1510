// The boost state machine: keeps the current user's record as the host
// reports it, decides which panel state the speed-up area shows, drives the
// progress overlay and runs the checks before a boost request. Everything it
// shows goes through IFastView and every host request through IHostCaller,
// so the logic has no window of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "FastConfig.h"
#include "UserStatus.h"

namespace plugin {

enum PanelState {
    Fast_State_NoAuth = 0,
    Fast_State_NotFast = 1,
    Fast_State_Fasted_YuYue = 2,
    Fast_State_Fasted_NoYuYue = 3,
    Fast_State_Loading = 4,
    Fast_State_NoFastTime = 5,
};
const wchar_t* PanelStateName(int state);  // "default" outside 0-5

enum class AccountView { NotLoggedIn, Bound, Unbound };

// requestKind of the sped-up pane: what the last scheduling request was.
enum RequestKind { RequestKind_None = 0, RequestKind_Schedule = 1, RequestKind_Cancel = 2 };

class IHostCaller {
public:
    virtual ~IHostCaller() = default;
    // One synchronous host call; a failed call reads as an empty reply.
    virtual std::wstring Call(const std::wstring& request) = 0;
};

class IFastView {
public:
    virtual ~IFastView() = default;
    // Whether the main frame exists (overlay calls are made only then).
    virtual bool HasFrame() const = 0;
    // Hides every speed-up pane, shows the left top advertisement and then
    // the panes of `state`; `showScheduling` for state 3.
    virtual void ShowPanelState(int state, bool showScheduling) = 0;
    virtual void OverlayShowMessage(int messageType, int nextState) = 0;
    virtual void OverlayReset() = 0;
    virtual void RefreshProducts(const UserStatus& user) = 0;
    virtual void RefreshFastedTexts(const UserStatus& user) = 0;
    virtual void ShowAccountView(AccountView view, const UserStatus& user) = 0;
    virtual void ShowMessageBox(const std::wstring& text) = 0;
    virtual void OpenPasswordDialog() = 0;
    virtual void OpenBindPopup() = 0;
    // Runs a function table entry by name (the function control's Execute).
    virtual void ExecuteFunction(const std::wstring& name) = 0;
    // The regional pane's account check (HTTP GET of `url`); the answer
    // comes back through CFastStateManager::OnAccountCheckDone.
    virtual void StartAccountCheck(const std::wstring& url) = 0;
    virtual void Trace(const std::wstring&) {}
};

// Minutes until a scheduled end: 60 h + n (n ignored from 24 hours on),
// at most fastTime.
std::int64_t ScheduleMinutes(int hours, int minutes, int fastTime);
// The panel state a finished boost shows: 5 without time left, 2 with an end
// scheduled, else 3.
int FastedState(const UserStatus& user);

class CFastStateManager {
public:
    CFastStateManager(IHostCaller& host, IFastView& view, const FastConfig& config,
                      UserStatus& user);

    void FastStateManage(int state);
    void OnStatus();
    void RefreshFastStatus();
    void RefreshUserInfo();
    void GetProductInfo();

    // The start checks; ends in StartConfirmed, a dialog, a message or the
    // asynchronous account check.
    void RequestStart();
    void OnAccountCheckDone(bool requestOk, std::wstring_view reply);
    void StartConfirmed();
    // The boost request itself; refuses without a valid selected product.
    void SendStartFast();
    void SendStopFast();
    void ScheduleStop(int hours, int minutes);
    void CancelScheduledStop();
    void SelectProduct(int index);

    // The dialogs' confirmed actions.
    void OnPasswordEntered(const std::wstring& password);
    void OnMaxRateConfirmed();
    void OnBindVip();

    // The speed-test launch for one of the three names.
    void LaunchSpeedTest(const std::wstring& name);
    void DoHostFunction(const std::wstring& name);
    void OpenLink(const std::wstring& url);

    int GetUID();
    std::wstring GetLan();
    int GetNetType();

    int GetLastStatus() const { return lastStatus_; }
    const std::wstring& GetPendingRequest() const { return pendingRequest_; }
    bool GetProductsLoaded() const { return productsLoaded_; }
    int GetRequestKind() const { return requestKind_; }
    const FastConfig& GetConfig() const { return config_; }
    const UserStatus& GetUser() const { return user_; }

private:
    std::wstring Call(const std::wstring& request) { return host_.Call(request); }
    void Overlay(int messageType, int nextState);

    IHostCaller& host_;
    IFastView& view_;
    FastConfig config_;
    UserStatus& user_;
    int lastStatus_ = -1;
    std::wstring pendingRequest_;
    bool productsLoaded_ = false;
    int requestKind_ = RequestKind_None;
    std::wstring infoLan_;  // "/INFO/LAN" of the last user document
};

}  // namespace plugin
