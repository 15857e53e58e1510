// The boost state machine against a recording host and view.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "FastConfig.h"
#include "FastStateManager.h"
#include "JOVSkinDocument.h"

namespace {

using namespace plugin;
using namespace plugin::test;
using Events = std::vector<std::wstring>;

// FASTTIME is fixed at 2000 minutes. lastFastTime and stopTime are the values the boosted-state
// tests vary.
std::wstring StatusReply(int status, int lastFastTime = 100, const wchar_t* stopTime = L"0") {
    return L"<STATU><LOGIN>1</LOGIN><ACCOUNT>ad1</ACCOUNT><FASTSTATU>" + std::to_wstring(status) +
           L"</FASTSTATU><FASTTIME>2000</FASTTIME><LASTFASTTIME>" + std::to_wstring(lastFastTime) +
           L"</LASTFASTTIME><STOPTIME>" + stopTime + L"</STOPTIME></STATU>";
}

// Two products with rates in bytes per second; the second has effectiveTimes 0, which the start
// checks read as no time left. RealRate is the line's current rate.
const wchar_t* kProducts =
    L"<root><status>true</status><RealRate>4194304</RealRate><listTisuRate>"
    L"<tisuRate tisuRateDesc=\"20971520\" effectiveTimes=\"90\" tisuUpRateDesc=\"1048576\"/>"
    L"<tisuRate tisuRateDesc=\"52428800\" effectiveTimes=\"0\" tisuUpRateDesc=\"2097152\"/>"
    L"</listTisuRate></root>";

// manager is declared last, so host, view and user are already constructed when its constructor
// receives references to them.
struct Fixture {
    explicit Fixture(FastConfig config = {}) : manager(host, view, config, user) {
        // These defaults make a logged-in user (uid 7) with a bound account (ad1) and net type 2,
        // which needs no password.
        host.replies[L"JOV_GetUID"] = L"7";
        host.replies[L"JOV_GetLan"] = L"ad1";
        host.replies[L"JOV_GetNetType"] = L"2";
        host.replies[L"Fast_GetProductInfo"] = kProducts;
    }
    // The reply is set before the refresh, because RefreshFastStatus reads it from the host.
    void Status(int status, int lastFastTime = 100, const wchar_t* stopTime = L"0") {
        host.replies[L"Fast_GetNewFastStatu"] = StatusReply(status, lastFastTime, stopTime);
        manager.RefreshFastStatus();
    }
    // The products as they stand after the host answered the product request.
    void LoadProducts() {
        // Status 0 makes the manager ask for products. GetProductInfo then reads kProducts, and
        // the records are cleared so each test sees only its own calls.
        Status(0);
        manager.GetProductInfo();
        view.events.clear();
        host.requests.clear();
        host.names.clear();
    }
    FakeHost host;
    FakeView view;
    UserStatus user;
    CFastStateManager manager;
};

// Each case gives the status, the pending request beforehand, and the "overlay type next" and
// "state" events expected. A status that answers the pending request clears it, and statuses 1, 4
// and 7 set a new one. Status 2 picks overlay 2, 10 or 11 from the pending request, and with none
// it shows state 3 with no overlay. An unknown status such as 42 shows nothing and keeps the
// request, but is still recorded as last.
TEST(FastState, EachStatusShowsItsOverlayStateAndPendingRequest) {
    const struct {
        int status;
        const wchar_t* pendingBefore;
        int requestKind;  // 0 none, 1 schedule, 2 cancel
        Events events;
        const wchar_t* pendingAfter;
    } cases[] = {
        {1, L"", 0, {L"overlay 1 4", L"state 4"}, L"AskFast"},
        {2, L"AskFast", 0, {L"overlay 2 3", L"state 4", L"fasted texts"}, L""},
        {2, L"YuYueStop", 0, {L"overlay 10 3", L"state 4", L"fasted texts"}, L""},
        {2, L"CalceYuYueStop", 0, {L"overlay 11 3", L"state 4", L"fasted texts"}, L""},
        {2, L"", 0, {L"state 3", L"fasted texts"}, L""},
        {3, L"AskFast", 0, {L"overlay 3 1", L"state 4"}, L""},
        {4, L"", 0, {L"overlay 4 4", L"state 4"}, L"StopFast"},
        {5, L"StopFast", 0, {L"overlay 5 1", L"state 4"}, L""},
        {6, L"StopFast", 0, {L"overlay 6 3", L"state 4"}, L""},
        {7, L"", 1, {L"overlay 7 4", L"state 4"}, L"YuYueStop"},
        {7, L"", 2, {L"overlay 8 4", L"state 4"}, L"CalceYuYueStop"},
        {7, L"AskFast", 0, {L"overlay 9 4", L"state 4"}, L""},
        {8, L"AskFast", 0, {L"overlay 12 4", L"state 4"}, L""},
        {9, L"AskFast", 0, {L"overlay 13 4", L"state 4"}, L""},
        {42, L"AskFast", 0, {}, L"AskFast"},
    };
    for (const auto& c : cases) {
        // A fresh fixture per case, so no state leaks from one case to the next.
        Fixture f;
        // Bring the machine to the pending request the case starts from.
        if (c.pendingBefore == std::wstring(L"AskFast")) {
            f.Status(1);
        } else if (c.pendingBefore == std::wstring(L"StopFast")) {
            f.Status(4);
        } else if (c.pendingBefore == std::wstring(L"YuYueStop")) {
            f.manager.ScheduleStop(1, 0);
            f.Status(7);
        } else if (c.pendingBefore == std::wstring(L"CalceYuYueStop")) {
            f.manager.CancelScheduledStop();
            f.Status(7);
        }
        if (c.requestKind == 1) {
            f.manager.ScheduleStop(1, 0);
        } else if (c.requestKind == 2) {
            f.manager.CancelScheduledStop();
        }
        // Checks the setup before the measured step, so a failure here points at the ladder above.
        ASSERT_EQ(f.manager.GetPendingRequest(), c.pendingBefore) << c.status;
        f.view.events.clear();
        f.Status(c.status);
        EXPECT_EQ(f.view.events, c.events)
            << "status " << c.status << " after " << std::wstring(c.pendingBefore).size();
        EXPECT_EQ(f.manager.GetPendingRequest(), c.pendingAfter) << c.status;
        EXPECT_EQ(f.manager.GetLastStatus(), c.status);
    }
}

// With more than 1 minute left: a stopTime of "0" shows state 3, plus "yuyue" when useYuYue is
// set. Any other stopTime, empty included, shows state 2. With 1 minute or less left, state 5
// shows whatever the stopTime.
TEST(FastState, BoostedStateFollowsTimeLeftAndScheduledEnd) {
    const struct {
        int lastFastTime;
        const wchar_t* stopTime;
        bool useYuYue;
        const wchar_t* shown;
    } cases[] = {
        {100, L"0", false, L"state 3"},
        {100, L"0", true, L"state 3+yuyue"},
        {100, L"2015-01-01 10:00", false, L"state 2"},
        {100, L"", false, L"state 2"},
        {1, L"0", true, L"state 5"},
        {0, L"2015-01-01 10:00", false, L"state 5"},
        {2, L"0", false, L"state 3"},
    };
    for (const auto& c : cases) {
        FastConfig config;
        config.useYuYue = c.useYuYue;
        Fixture f(config);
        f.Status(2, c.lastFastTime, c.stopTime);
        EXPECT_EQ(f.view.events, (Events{c.shown, L"fasted texts"})) << c.lastFastTime;
        // Status 2 again rebuilds the panel, without a message.
        f.view.events.clear();
        f.Status(2, c.lastFastTime, c.stopTime);
        EXPECT_EQ(f.view.events, (Events{c.shown, L"fasted texts"}));
    }
}

// Status 2 while StopFast is pending resets the overlay and clears the request.
TEST(FastState, StopPendingThenStillBoostedGoesToTheBoostedState) {
    Fixture f;
    f.Status(4);
    f.view.events.clear();
    f.Status(2, 100, L"0");
    // No overlay message would ever move the panel on: it moves at once.
    EXPECT_EQ(f.view.events, (Events{L"overlay reset", L"state 3", L"fasted texts"}));
    EXPECT_EQ(f.manager.GetPendingRequest(), L"");
}

TEST(FastState, RepeatedStatusOtherThanTwoChangesNothing) {
    Fixture f;
    f.Status(4);
    f.view.events.clear();
    // A repeated status 4 shows nothing.
    f.Status(4);
    EXPECT_TRUE(f.view.events.empty());
    // The status trace is written only when the status changes, so two identical refreshes leave
    // one line.
    EXPECT_EQ(std::count(f.view.traces.begin(), f.view.traces.end(), L"CurrentUser.FastStatu:4"),
              1);
}

// A uid of "0", empty or negative, or a lan that is empty or "0", shows state 0 without applying
// the status, so the last status stays -1.
TEST(FastState, WithoutUserOrAccountThePanelShowsNoAccount) {
    const struct {
        const wchar_t* uid;
        const wchar_t* lan;
    } cases[] = {{L"0", L"ad1"}, {L"", L"ad1"}, {L"-5", L"ad1"}, {L"7", L""}, {L"7", L"0"}};
    for (const auto& c : cases) {
        Fixture f;
        f.host.replies[L"JOV_GetUID"] = c.uid;
        f.host.replies[L"JOV_GetLan"] = c.lan;
        f.Status(2);
        EXPECT_EQ(f.view.events, (Events{L"state 0"}));
        EXPECT_EQ(f.manager.GetLastStatus(), -1);
    }
}

// With no frame, the overlay calls are skipped. The schedule request is still cleared, and status
// 7 shows state 4.
TEST(FastState, WithoutFrameNoOverlayCalls) {
    Fixture f;
    f.view.frame = false;
    f.manager.ScheduleStop(1, 0);
    f.Status(7);
    EXPECT_EQ(f.view.events, (Events{L"state 4"}));
    EXPECT_EQ(f.manager.GetPendingRequest(), L"");
}

// Status 0 shows the loading state 1, overlay 14 and state 4, and asks the host for
// Fast_GetFastProduct.
TEST(FastProducts, StatusZeroFetchesProductsThenShowsThem) {
    Fixture f;
    f.Status(0);
    EXPECT_EQ(f.view.events, (Events{L"state 1", L"overlay 14 4", L"state 4"}));
    EXPECT_EQ(f.host.Actions(),
              (std::vector<std::wstring>{L"Fast_GetNewFastStatu", L"Fast_GetFastProduct"}));
    f.view.events.clear();
    f.host.names.clear();
    f.manager.GetProductInfo();  // the host's "JOV_RefershUserFastProduct"
    // The product reply selects the first product (index 0) and reads RealRate into the user.
    EXPECT_EQ(f.view.events, (Events{L"state 1", L"products 0"}));
    EXPECT_EQ(f.host.Actions(), (std::vector<std::wstring>{L"Fast_GetProductInfo"}));
    EXPECT_EQ(f.user.products.size(), 2u);
    EXPECT_EQ(f.user.realRate, 4194304);
    EXPECT_FALSE(f.manager.GetProductsLoaded());
}

// An empty reply, or a status other than "true", shows overlay 15. A status of "true" with no
// products refreshes with no selection (-1). Either way the earlier list is emptied.
TEST(FastProducts, RejectedOrEmptyProductDocuments) {
    const struct {
        const wchar_t* reply;
        Events events;
        int selected;
    } cases[] = {
        {L"", {L"overlay 15 1", L"state 4"}, -1},
        {L"<root><status>1</status></root>", {L"overlay 15 1", L"state 4"}, -1},
        {L"<root><status>true</status></root>", {L"state 1", L"products -1"}, -1},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.LoadProducts();
        f.host.replies[L"Fast_GetProductInfo"] = c.reply;
        f.manager.GetProductInfo();
        EXPECT_EQ(f.view.events, c.events);
        EXPECT_TRUE(f.user.products.empty());
        EXPECT_EQ(f.user.selectedProduct, c.selected);
    }
}

// Minutes are hours * 60 + minutes, but from 24 hours on the minutes are dropped (25:30 gives
// 1500, 24:59 gives 1440). The result is then capped at the user's fastTime (90 gives 90, and 0
// gives 0).
TEST(FastSchedule, MinutesFromHoursAndMinutes) {
    const struct {
        int hours, minutes, fastTime;
        std::int64_t sent;
    } cases[] = {
        {25, 30, 2000, 1500}, {25, 30, 90, 90}, {1, 30, 2000, 90}, {23, 59, 5000, 1439},
        {24, 59, 5000, 1440}, {0, 0, 2000, 0},  {2, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScheduleMinutes(c.hours, c.minutes, c.fastTime), c.sent);
        Fixture f;
        f.user.fastTime = c.fastTime;
        f.manager.ScheduleStop(c.hours, c.minutes);
        ASSERT_EQ(f.host.requests.size(), 1u);
        // The scheduled request carries the computed minutes and marks the request kind as a
        // schedule.
        EXPECT_EQ(f.host.requests[0], request::YuYueStopFast(c.sent));
        EXPECT_EQ(f.manager.GetRequestKind(), RequestKind_Schedule);
    }
    // A cancel sends an empty para and marks the kind as a cancel.
    Fixture f;
    f.manager.CancelScheduledStop();
    EXPECT_EQ(f.host.requests,
              (std::vector<std::wstring>{
                  L"<root><function>Fast_UnYuYueStopFast</function><para></para></root>"}));
    EXPECT_EQ(f.manager.GetRequestKind(), RequestKind_Cancel);
}

// Every start check is enabled. maxFastRate 20 means a limit of 20 * 1048576 = 20971520 bytes,
// which a realRate reaches at or above it.
FastConfig StrictConfig() {
    FastConfig config;
    config.isLogin = true;
    config.isVip = true;
    config.hasExcludedTypes = true;
    config.excludedTypes = {L"School", L"3"};
    config.excludedTypeMessage = L"该账号不能提速";
    config.maxFastRate = 20;
    config.limitFastTime = true;
    config.limitMessage = L"提速失败，您的提速时间已用完！";
    return config;
}

// The checks run in this order, and the first that stops ends the start: login (uid 0 asks the
// host to log in), bind (lan "0" opens the bind popup), excluded type (compared without case:
// "school" matches "School"), maximum rate, no product, no time left on the selected product, and
// net type 1 for the password dialog. Only when all pass is Fast_StartFast sent. JOV_GetLanType is
// asked only once the account is bound.
TEST(FastStart, ChecksInOrderFirstStopWins) {
    const struct {
        const wchar_t* name;
        const wchar_t* uid;
        const wchar_t* lan;
        const wchar_t* lanType;
        std::int64_t realRate;
        int selected;  // -1: no product
        const wchar_t* netType;
        Events events;
        std::vector<std::wstring> actions;
    } cases[] = {
        {L"login", L"0", L"", L"School", 0, 0, L"2", {}, {L"JOV_CallLogin"}},
        {L"bind", L"7", L"0", L"School", 0, 0, L"2", {L"bind popup"}, {}},
        {L"type",
         L"7",
         L"ad1",
         L"school",
         0,
         0,
         L"2",
         {L"box 该账号不能提速"},
         {L"JOV_GetLanType"}},
        {L"max rate",
         L"7",
         L"ad1",
         L"x",
         20971520,
         0,
         L"2",
         {L"exec Open_RealRateIsMaxRateDlg"},
         {L"JOV_GetLanType"}},
        {L"no product",
         L"7",
         L"ad1",
         L"x",
         20971519,
         -1,
         L"2",
         {L"box 提速失败，您的提速时间已用完！"},
         {L"JOV_GetLanType"}},
        {L"no time",
         L"7",
         L"ad1",
         L"x",
         0,
         1,
         L"2",
         {L"box 提速失败，您的提速时间已用完！"},
         {L"JOV_GetLanType"}},
        {L"start", L"7", L"ad1", L"x", 0, 0, L"2", {}, {L"JOV_GetLanType", L"Fast_StartFast"}},
        {L"password", L"7", L"ad1", L"x", 0, 0, L"1", {L"password dialog"}, {L"JOV_GetLanType"}},
    };
    for (const auto& c : cases) {
        Fixture f(StrictConfig());
        f.LoadProducts();
        f.host.replies[L"JOV_GetUID"] = c.uid;
        f.host.replies[L"JOV_GetLan"] = c.lan;
        f.host.replies[L"JOV_GetLanType"] = c.lanType;
        f.host.replies[L"JOV_GetNetType"] = c.netType;
        f.user.realRate = c.realRate;
        f.user.selectedProduct = c.selected;
        f.manager.RequestStart();
        EXPECT_EQ(f.view.events, c.events) << c.name;
        EXPECT_EQ(f.host.Actions(), c.actions) << c.name;
    }
}

// Maximum rates of 2048 megabits and more: the limit in bytes does not fit
// 32 bits and must not wrap (a wrapped limit of 0 would send every customer
// to the maximum-rate dialog).
TEST(FastStart, MaximumRateCheckHoldsBeyond32Bits) {
    // Each realRate is set just below or at the limit (maxFastRate * 1048576). For 2047, the limit
    // is 2146435072, which the rate reaches exactly.
    const struct {
        int maxFastRate;
        std::int64_t realRate;
        bool dialog;
    } cases[] = {
        {2048, 0, false},
        {2048, 2147483647, false},
        {2048, 2147483648, true},
        {4096, 4294967295, false},
        {4096, 4294967296, true},
        {2047, 2146435072, true},
    };
    for (const auto& c : cases) {
        FastConfig config = StrictConfig();
        config.maxFastRate = c.maxFastRate;
        Fixture f(config);
        f.LoadProducts();
        f.host.replies[L"JOV_GetUID"] = L"7";
        f.host.replies[L"JOV_GetLan"] = L"ad1";
        f.host.replies[L"JOV_GetLanType"] = L"x";
        f.host.replies[L"JOV_GetNetType"] = L"2";
        f.user.realRate = c.realRate;
        f.manager.RequestStart();
        // The dialog counts only when it is the last event, that is, when the checks stopped
        // there.
        const bool dialog = !f.view.events.empty() && f.view.events.back() == L"exec Open_RealRateIsMaxRateDlg";
        EXPECT_EQ(dialog, c.dialog) << c.maxFastRate << " " << c.realRate;
        if (!c.dialog) {
            EXPECT_EQ(f.host.Actions().back(), L"Fast_StartFast") << c.realRate;
        }
    }
}

// Product 1 carries its download and upload rates (52428800 and 2097152). The password is passed
// to request::StartFast as the host returned it, and any escaping is left to that builder.
TEST(FastStart, BoostRequestCarriesTheSelectedProductAndPassword) {
    Fixture f;
    f.LoadProducts();
    f.host.replies[L"JOV_GetNetType"] = L"1";
    f.host.replies[L"Client_GetLanPwd"] = L"p<&>";
    f.manager.SelectProduct(1);
    f.manager.SendStartFast();
    EXPECT_EQ(f.host.requests.back(), request::StartFast(52428800, L"p<&>", 2097152));
    // Out of range selections are ignored.
    f.manager.SelectProduct(5);
    EXPECT_EQ(f.user.selectedProduct, 1);
}

// Every path that can end in a start checks the product list again. After a product reply that
// emptied the list, none of them sends Fast_StartFast, and each shows limitMessage.
TEST(FastStart, NoBoostRequestWithoutAValidProductOnAnyPath) {
    FastConfig config;
    config.limitMessage = L"无产品";
    const struct {
        const wchar_t* name;
        void (*act)(CFastStateManager&);
    } paths[] = {
        {L"password entered", [](CFastStateManager& m) { m.OnPasswordEntered(L"pw"); }},
        {L"maximum rate confirmed", [](CFastStateManager& m) { m.OnMaxRateConfirmed(); }},
        {L"send", [](CFastStateManager& m) { m.SendStartFast(); }},
        {L"confirmed", [](CFastStateManager& m) { m.StartConfirmed(); }},
    };
    for (const auto& p : paths) {
        for (const wchar_t* productReply : {L"<root><status>true</status></root>", L""}) {
            Fixture f(config);
            f.LoadProducts();
            // A refresh while a dialog was open emptied the list.
            f.host.replies[L"Fast_GetProductInfo"] = productReply;
            f.manager.GetProductInfo();
            f.view.events.clear();
            f.host.names.clear();
            p.act(f.manager);
            for (const auto& name : f.host.names) {
                EXPECT_NE(name, L"Fast_StartFast") << p.name;
            }
            EXPECT_EQ(f.view.events.back(), L"box 无产品") << p.name;
        }
    }
}

// The password is saved first and read back from the host before the start. The save request puts
// it in para as given.
TEST(FastStart, PasswordDialogSavesThenStarts) {
    Fixture f;
    f.LoadProducts();
    f.host.replies[L"JOV_GetNetType"] = L"0";
    f.host.replies[L"Client_GetLanPwd"] = L"abc";
    f.manager.OnPasswordEntered(L"abc");
    EXPECT_EQ(f.host.Actions(), (std::vector<std::wstring>{
                                    L"Client_SaveLanPwd", L"Client_GetLanPwd", L"Fast_StartFast"}));
    EXPECT_EQ(f.host.requests[0],
              L"<root><function>Client_SaveLanPwd</function><para>abc</para></root>");
}

// SC, yn and NMG, in any case, start the account check against ipCheckUrl instead of starting. CQ
// and tj start at once. Any other region, empty included, neither starts nor shows anything.
TEST(FastStart, AccountCheckByRegion) {
    const struct {
        const wchar_t* region;
        Events events;
        bool started;
    } cases[] = {
        {L"CQ", {}, true},
        {L"tj", {}, true},
        {L"SC", {L"check http://127.0.0.1/root/status"}, false},
        {L"yn", {L"check http://127.0.0.1/root/status"}, false},
        {L"NMG", {L"check http://127.0.0.1/root/status"}, false},
        {L"GD", {}, false},
        {L"", {}, false},
    };
    for (const auto& c : cases) {
        FastConfig config;
        config.region = c.region;
        config.ipCheckUrl = L"http://127.0.0.1/root/status";
        config.ipCheckErrorMessage = L"当前登录账号与上网账号不一致";
        Fixture f(config);
        f.LoadProducts();
        f.manager.RequestStart();
        EXPECT_EQ(f.view.events, c.events) << c.region;
        const auto actions = f.host.Actions();
        EXPECT_EQ(!actions.empty() && actions.back() == L"Fast_StartFast", c.started) << c.region;
    }
}

// The start follows only when the check succeeded and the reply is a complete document whose
// status is "true" and whose lan equals the account, both compared without case. Every other
// answer shows ipCheckErrorMessage.
TEST(FastStart, AccountCheckAnswer) {
    const struct {
        bool ok;
        const wchar_t* reply;
        bool started;
    } cases[] = {
        {true, L"<root><status>true</status><lan>AD1</lan></root>", true},
        {true, L"<root><status>TRUE</status><lan>ad1</lan></root>", true},
        {true, L"<root><status>true</status><lan>ad2</lan></root>", false},
        {true, L"<root><status>false</status><lan>ad1</lan></root>", false},
        {true, L"<root><status>true</status><lan>ad1</lan>", false},
        {false, L"<root><status>true</status><lan>ad1</lan></root>", false},
    };
    for (const auto& c : cases) {
        FastConfig config;
        config.ipCheckErrorMessage = L"当前登录账号与上网账号不一致";
        Fixture f(config);
        f.LoadProducts();
        f.manager.OnAccountCheckDone(c.ok, c.reply);
        const auto actions = f.host.Actions();
        EXPECT_EQ(!actions.empty() && actions.back() == L"Fast_StartFast", c.started);
        EXPECT_EQ(f.view.events.empty(), c.started);
        if (!c.started) {
            EXPECT_EQ(f.view.events, (Events{L"box 当前登录账号与上网账号不一致"}));
        }
    }
}

// With speedIsLogin, uid 0 asks the host to log in. With speedIsVip, lan "0" opens the bind popup
// even when uid is 0. With neither flag, the speed test opens without any user. The uid and lan
// queries are filtered out of the requests compared.
TEST(FastSpeedTest, LaunchChecksLoginAndAccount) {
    const struct {
        bool isLogin, isVip;
        const wchar_t* uid;
        const wchar_t* lan;
        Events events;
        std::vector<std::wstring> requests;
    } cases[] = {
        {true, true, L"0", L"", {}, {request::CallLogin()}},
        {false, true, L"0", L"0", {L"bind popup"}, {}},
        {false, false, L"0", L"", {}, {request::DoFunction(L"open_speedtestexe")}},
        {true, true, L"7", L"ad1", {}, {request::DoFunction(L"open_speedtestexe")}},
    };
    for (const auto& c : cases) {
        FastConfig config;
        config.speedIsLogin = c.isLogin;
        config.speedIsVip = c.isVip;
        Fixture f(config);
        f.host.replies[L"JOV_GetUID"] = c.uid;
        f.host.replies[L"JOV_GetLan"] = c.lan;
        f.manager.LaunchSpeedTest(L"open_speedtestexe");
        EXPECT_EQ(f.view.events, c.events);
        std::vector<std::wstring> sent;
        for (const auto& r : f.host.requests) {
            // The uid and lan queries are left out; only the login, popup or launch requests are
            // compared.
            if (r != request::GetUID() && r != request::GetLan()) {
                sent.push_back(r);
            }
        }
        EXPECT_EQ(sent, c.requests);
    }
}

TEST(FastUser, AccountViewAndFirstKnownAccountRebuildsThePanel) {
    Fixture f;
    f.host.replies[L"JOV_GetUserInfo"] = L"<INFO><UID>7</UID><LAN></LAN></INFO>";
    f.host.replies[L"JOV_GetLan"] = L"";
    f.manager.RefreshUserInfo();
    // UID 7 with an empty LAN shows the unbound account view.
    EXPECT_EQ(f.view.events, (Events{L"account unbound"}));
    f.host.replies[L"Fast_GetNewFastStatu"] = StatusReply(4);
    f.manager.RefreshFastStatus();
    f.view.events.clear();

    // The account becomes known: the panel is rebuilt even for an unchanged status.
    f.host.replies[L"JOV_GetUserInfo"] = L"<INFO><UID>7</UID><LAN>ad1</LAN></INFO>";
    f.host.replies[L"JOV_GetLan"] = L"ad1";
    f.Status(4);
    f.view.events.clear();
    f.manager.RefreshUserInfo();
    // Once the account becomes bound, RefreshUserInfo shows the current status 4 again, overlay
    // included, although the status itself did not change.
    EXPECT_EQ(f.view.events, (Events{L"account bound", L"overlay 4 4", L"state 4"}));

    f.host.replies[L"JOV_GetUID"] = L"";
    f.view.events.clear();
    f.manager.RefreshUserInfo();
    // An empty uid shows the no-account view.
    EXPECT_EQ(f.view.events, (Events{L"account none"}));
}

// Flags take "true" in any case but not "yes", so FAST_ISVIP stays false, and SPEED_ISLOGIN is
// false when absent. With FAST_Limit_FastTime set and no message given, limitMessage takes a
// built-in text, and ipCheckErrorMessage always has one. A loadingStep of 0 falls back to 5000.
TEST(FastConfigReading, ValuesAndDefaults) {
    CJOVSkinDocument doc;
    ASSERT_TRUE(doc.Parse(
        L"<ROOT><APPCONFIG><Fast_Region VALUE=\"SC\"/><FAST_ISLOGIN VALUE=\"TRUE\"/>"
        L"<FAST_ISVIP VALUE=\"yes\"/><FAST_Use_YuYue VALUE=\"true\"/>"
        L"<Fast_USERTYPE_NOTFAST MSG=\"不能\"><USERTYPE VALUE=\"a\"/><USERTYPE VALUE=\"b\"/>"
        L"</Fast_USERTYPE_NOTFAST><Fast_MaxFastRate VALUE=\"20\"/>"
        L"<FAST_Limit_FastTime VALUE=\"true\"/><FAST_IpCheck_Url VALUE=\"http://127.0.0.1/\"/>"
        L"<FAST_Loading_Setep VALUE=\"0\"/><SPEED_ISVIP VALUE=\"true\"/></APPCONFIG></ROOT>"));
    const FastConfig c = ReadFastConfig(doc.GetRoot());
    EXPECT_EQ(c.region, L"SC");
    EXPECT_TRUE(c.isLogin);
    EXPECT_FALSE(c.isVip);
    EXPECT_TRUE(c.useYuYue);
    EXPECT_FALSE(c.speedIsLogin);
    EXPECT_TRUE(c.speedIsVip);
    EXPECT_TRUE(c.hasExcludedTypes);
    EXPECT_EQ(c.excludedTypes, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(c.excludedTypeMessage, L"不能");
    EXPECT_EQ(c.maxFastRate, 20);
    EXPECT_TRUE(c.limitFastTime);
    EXPECT_EQ(c.limitMessage, L"提速失败，您的提速时间已用完！");
    EXPECT_EQ(c.ipCheckUrl, L"http://127.0.0.1/");
    EXPECT_EQ(c.ipCheckErrorMessage, L"当前登录账号与上网账号不一致");
    EXPECT_EQ(c.loadingStep, 5000);

    CJOVSkinDocument empty;
    ASSERT_TRUE(empty.Parse(L"<ROOT/>"));
    const FastConfig d = ReadFastConfig(empty.GetRoot());
    EXPECT_EQ(d.region, L"");
    EXPECT_FALSE(d.hasExcludedTypes);
    EXPECT_EQ(d.maxFastRate, 0);
    EXPECT_FALSE(d.limitFastTime);
    // With no FAST_Limit_FastTime, limitMessage stays empty.
    EXPECT_EQ(d.limitMessage, L"");  // no product then shows an empty message
    EXPECT_EQ(d.ipCheckUrl, L"");
    EXPECT_EQ(d.loadingStep, 5000);
}

}  // namespace
