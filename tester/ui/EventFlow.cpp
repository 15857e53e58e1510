#include "EventFlow.h"

#include <algorithm>
#include <iterator>

#include "modules/Module.h"

namespace tester {
namespace {

constexpr std::uint8_t kWebsiteButtons = kButtonWebsiteStart | kButtonWebsiteReturn;

// module, code, step, buttons enabled, resets the busy streak
constexpr FlowRow kRows[] = {
    // Identification mode: the step depends on the answer's content (below).
    {MODULE_USER_AUTH_MODE, RESULT_OK, FlowStep::kNothing, kButtonNone, false},
    {MODULE_USER_AUTH_MODE, RESULT_OK_GUEST, FlowStep::kNothing, kButtonNone, false},
    // Identification: a listed customer, or not.
    {MODULE_AUTHENTICATION, RESULT_OK, FlowStep::kShowUserInfo, kButtonAccount, false},
    {MODULE_AUTHENTICATION, kAnyCode, FlowStep::kOutOfRange, kButtonAccount, false},
    // Environment report sent: the testing page.
    {MODULE_ENVIRONMENT_REPORT, RESULT_OK, FlowStep::kPrepareTesting, kButtonNone, false},
    {MODULE_ENVIRONMENT_REPORT, RESULT_OK_GUEST, FlowStep::kPrepareTesting, kButtonNone, false},
    // All nodes: the chain goes on by itself (a guest answer has no successor).
    {MODULE_ALL_SPEED_NODES, RESULT_OK, FlowStep::kNothing, kButtonNone, false},
    // Latency pass over the nodes.
    {MODULE_ALL_NODES_TEST, RESULT_OK, FlowStep::kLatencyProgress, kButtonNone, false},
    {MODULE_ALL_NODES_TEST, RESULT_OK_GUEST, FlowStep::kLatencyProgress, kButtonNone, false},
    {MODULE_ALL_NODES_TEST, RESULT_IN_PROGRESS, FlowStep::kLatencyProgress, kButtonNone, false},
    // Test nodes: busy counts down and asks again; anything else ends the streak.
    {MODULE_SPEED_TEST_NODES, RESULT_SYSTEM_BUSY, FlowStep::kServerBusy, kButtonNone, false},
    {MODULE_SPEED_TEST_NODES, RESULT_OK, FlowStep::kNothing, kButtonNone, true},
    {MODULE_SPEED_TEST_NODES, RESULT_OK_GUEST, FlowStep::kNothing, kButtonNone, true},
    {MODULE_SPEED_TEST_NODES, kAnyCode, FlowStep::kNetworkError, kButtonNone, true},
    // The download: one event a second, then the end.
    {MODULE_DOWNLOAD_TEST, RESULT_IN_PROGRESS, FlowStep::kDownloadProgress, kButtonNone, false},
    {MODULE_DOWNLOAD_TEST, RESULT_OK_GUEST, FlowStep::kDownloadProgress, kButtonNone, false},
    {MODULE_DOWNLOAD_TEST, RESULT_OK, FlowStep::kDownloadFinished, kButtonNone, false},
    // The result sent: the result page, or the busy page when it was not taken.
    {MODULE_POST_RESULT, RESULT_OK, FlowStep::kShowResult, kButtonNone, false},
    {MODULE_POST_RESULT, kAnyCode, FlowStep::kBusyWithoutCountdown, kButtonNone, false},
    // Web sites.
    {MODULE_DEFAULT_WEBSITES, kAnyCode, FlowStep::kShowWebsites, kButtonNone, false},
    {MODULE_HTTP_SPEED_LEVEL, RESULT_OK, FlowStep::kShowWebsiteTiming, kButtonNone, false},
    {MODULE_HTTP_SPEED_LEVEL, RESULT_OK_GUEST, FlowStep::kShowWebsiteTiming, kButtonNone, false},
    {MODULE_WEBSITE_TEST, kAnyCode, FlowStep::kWebsiteItem, kButtonNone, false},
    {MODULE_SAVE_HTTP_RESULT, kAnyCode, FlowStep::kWebsiteTimingDone, kWebsiteButtons, false},
};

}  // namespace

std::span<const FlowRow> FlowTable() {
    return kRows;
}

FlowDecision DecideFlowStep(const ModuleAnswer& answer) {
    if (answer.code == RESULT_NONE || answer.code == RESULT_OTHER) {
        return {FlowStep::kNetworkError, kButtonNone, false};
    }
    const auto moduleRows = [&](const FlowRow& row) { return row.module == answer.module; };
    if (std::none_of(std::begin(kRows), std::end(kRows), moduleRows)) {
        return {};
    }
    const auto* row = std::find_if(std::begin(kRows), std::end(kRows), [&](const FlowRow& r) {
        return r.module == answer.module && (r.code == answer.code || r.code == kAnyCode);
    });
    if (row == std::end(kRows)) {
        return {FlowStep::kNetworkError, kButtonNone, false};
    }
    FlowDecision decision{row->step, row->buttons, row->resetsBusyCount};
    if (answer.module == MODULE_USER_AUTH_MODE) {
        if (answer.accountRequired) {
            decision.step = FlowStep::kAskAccount;
            decision.buttons = kButtonAccount;
        } else if (answer.nextModule == MODULE_NONE) {
            decision.step = FlowStep::kNetworkError;  // a guest answer names no identification
        }
    }
    return decision;
}

}  // namespace tester
