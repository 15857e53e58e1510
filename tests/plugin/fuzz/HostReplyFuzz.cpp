// The host's replies: the input, split at NUL bytes, answers the status
// query, the user query, the product queries and every other host call in
// turn; the state machine runs its refreshes and the boost checks on them.
// Each reader keeps the product index valid, and every request the plug-in
// sends back stays one well-formed request naming its function, whatever the
// host's texts held.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FastStateManager.h"
#include "HostProtocol.h"
#include "JOVXmlDoc.h"
#include "PaneRules.h"
#include "SkinText.h"

namespace {

using namespace plugin;

// Traps instead of returning so the fuzzer records any broken rule as a crash, together with the
// input that caused it.
void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// Answers by the request's function name: the status query gets part 0, the user query part 1,
// both product queries part 2 and every other call part 3; a part the input lacks answers as an
// empty text.
class ScriptedHost : public IHostCaller {
public:
    explicit ScriptedHost(std::vector<std::wstring> parts) : parts_(std::move(parts)) {}

    std::wstring Call(const std::wstring& request) override {
        CJOVXmlDoc doc;
        // Every outgoing request must parse and hold exactly one /root/function node, so host text
        // carried into a request cannot add or break a function element.
        Check(doc.Load(request) && doc.Count(L"/root/function") == 1);
        const std::wstring name = NotificationName(request);
        Check(!name.empty());
        if (name == L"Fast_GetNewFastStatu") {
            return Part(0);
        }
        if (name == L"JOV_GetUserInfo") {
            return Part(1);
        }
        if (name == L"Fast_GetProductInfo" || name == L"Fast_GetFastProduct") {
            return Part(2);
        }
        return Part(3);
    }

private:
    std::wstring Part(std::size_t i) const {
        return i < parts_.size() ? parts_[i] : std::wstring();
    }
    std::vector<std::wstring> parts_;
};

class SilentView : public IFastView {
public:
    bool HasFrame() const override { return true; }
    // Any panel state outside 0 to 5 traps.
    void ShowPanelState(int state, bool) override { Check(state >= 0 && state <= 5); }
    void OverlayShowMessage(int, int) override {}
    void OverlayReset() override {}
    void RefreshProducts(const UserStatus& user) override { Shown(user); }
    void RefreshFastedTexts(const UserStatus& user) override { Shown(user); }
    void ShowAccountView(AccountView, const UserStatus& user) override { Shown(user); }
    void ShowMessageBox(const std::wstring&) override {}
    void OpenPasswordDialog() override {}
    void OpenBindPopup() override {}
    void ExecuteFunction(const std::wstring&) override {}
    void StartAccountCheck(const std::wstring&) override {}

    // What the panes put on screen from the record.
    static void Shown(const UserStatus& user) {
        // The index may be -1 or a valid position in products; the text builders below only have
        // to run without fault on whatever the record holds.
        Check(user.selectedProduct >= -1 &&
              user.selectedProduct < static_cast<int>(user.products.size()));
        if (const FastProduct* product = user.SelectedProduct()) {
            ProductInfoText(*product);
        }
        ShowsAccount(user.account);
        AccountText(user.account);
        LevelText(user.level);
        ExperienceText(user.currentExperience, user.totalExperience);
        const int percent = ExperiencePercent(user.currentExperience, user.totalExperience);
        Check(percent >= 0 && percent <= 100);
        PointsTooltip(user.mark, user.markRank, true);
        RemainingTimeText(user.fastTime);
        ScheduledEndText(user.stopTime);
        RegionInfoText(user.realRateText);
        FormatMinutes(user.fastTime);
        // Works on a copy so dropping spent products leaves the record untouched; each remaining
        // product must then have positive effectiveTimes, and at most three buttons may show.
        std::vector<FastProduct> products = user.products;
        DropSpentProducts(products);
        for (const FastProduct& p : products) {
            Check(p.effectiveTimes > 0);
        }
        const int buttons = ShownProductButtons(products.size());
        Check(buttons >= 0 && buttons <= 3);
    }
};

// Always returns at least one part, so parts[0] and parts.back() are valid even for empty input;
// "a\0b\0" gives "a", "b" and a final empty part.
std::vector<std::wstring> SplitAtNul(std::string_view bytes) {
    std::vector<std::wstring> parts;
    for (;;) {
        const std::size_t nul = bytes.find('\0');
        // With no NUL left, substr(0, npos) takes the whole remainder.
        parts.push_back(skinui::Utf8ToWide(bytes.substr(0, nul)));
        if (nul == std::string_view::npos) {
            return parts;
        }
        bytes.remove_prefix(nul + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::wstring> parts = SplitAtNul(bytes);

    // Each reader on the whole of the first part.
    UserStatus direct;
    // The readers first see part 0 directly, outside the manager; a failed product read must leave
    // the product list empty.
    ReadStatusReply(parts[0], direct);
    ReadUserInfoReply(parts[0], direct);
    Check(ReadProductReply(parts[0], direct) || direct.products.empty());
    ClassifyNotification(parts[0]);

    ScriptedHost host(parts);
    SilentView view;
    FastConfig config;
    config.region = L"SC";
    config.isLogin = true;
    config.useYuYue = true;
    config.limitFastTime = true;
    config.maxFastRate = 100;
    config.ipCheckUrl = L"http://127.0.0.1/check";
    UserStatus user;
    // The manager then runs one fixed sequence of refreshes, selection, start, scheduling,
    // cancelling and stopping, and every host call along the way is answered from the input.
    CFastStateManager manager(host, view, config, user);
    manager.RefreshUserInfo();
    manager.RefreshFastStatus();
    manager.GetProductInfo();
    manager.SelectProduct(0);
    SilentView::Shown(user);
    manager.RequestStart();
    // Part 1, when present, is the account check's text; the last part is fed in as password and
    // link, so input text reaches outgoing requests and the check in Call.
    manager.OnAccountCheckDone(true, parts.size() > 1 ? parts[1] : std::wstring());
    manager.SendStartFast();
    manager.OnPasswordEntered(parts.back());
    manager.OpenLink(parts.back());
    manager.LaunchSpeedTest(L"Open_SpeedTestExe");
    manager.ScheduleStop(1, 30);
    manager.RefreshFastStatus();
    manager.CancelScheduledStop();
    manager.SendStopFast();
    manager.RefreshFastStatus();
    // After the stop and final refresh the record must still satisfy every display rule.
    SilentView::Shown(user);
    return 0;
}
