// The window's flow: which step each module's answer leads to.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "modules/Module.h"
#include "ui/EventFlow.h"

namespace {

using tester::DecideFlowStep;
using tester::FlowDecision;
using tester::FlowStep;
using tester::ModuleAnswer;

// One named answer with its expected decision; the name labels any failure.
struct Case {
    const char* name;
    ModuleAnswer answer;
    FlowDecision expected;
};

// Both website buttons together, as expected once website timing is saved.
constexpr std::uint8_t kWebsite = tester::kButtonWebsiteStart | tester::kButtonWebsiteReturn;

// RESULT_NONE or an unlisted code gives kNetworkError for any module, while a busy code gives a
// different step per module. The mode answer asks for an account only when its flag is set, and a
// save-result answer ends website timing even with an auth-failure code.
TEST(EventFlowTest, EachAnswerLeadsToItsStep) {
    const Case cases[] = {
        {"no answer, any module", {MODULE_DOWNLOAD_TEST, RESULT_NONE}, {FlowStep::kNetworkError}},
        {"unknown answer", {MODULE_POST_RESULT, RESULT_OTHER}, {FlowStep::kNetworkError}},
        {"account asked", {MODULE_USER_AUTH_MODE, RESULT_OK, true, MODULE_AUTHENTICATION},
         {FlowStep::kAskAccount, tester::kButtonAccount}},
        {"identified by address", {MODULE_USER_AUTH_MODE, RESULT_OK, false, MODULE_AUTHENTICATION},
         {FlowStep::kNothing}},
        {"guest without successor", {MODULE_USER_AUTH_MODE, RESULT_OK_GUEST, false, MODULE_NONE},
         {FlowStep::kNetworkError}},
        {"mode: unlisted code", {MODULE_USER_AUTH_MODE, RESULT_AUTH_FAIL}, {FlowStep::kNetworkError}},
        {"listed customer", {MODULE_AUTHENTICATION, RESULT_OK},
         {FlowStep::kShowUserInfo, tester::kButtonAccount}},
        {"unlisted customer", {MODULE_AUTHENTICATION, RESULT_NO_RECORD},
         {FlowStep::kOutOfRange, tester::kButtonAccount}},
        {"report sent", {MODULE_ENVIRONMENT_REPORT, RESULT_OK_GUEST}, {FlowStep::kPrepareTesting}},
        {"report refused", {MODULE_ENVIRONMENT_REPORT, RESULT_AUTH_FAIL},
         {FlowStep::kNetworkError}},
        {"all nodes", {MODULE_ALL_SPEED_NODES, RESULT_OK}, {FlowStep::kNothing}},
        {"all nodes, guest: no successor", {MODULE_ALL_SPEED_NODES, RESULT_OK_GUEST},
         {FlowStep::kNetworkError}},
        {"latency running", {MODULE_ALL_NODES_TEST, RESULT_IN_PROGRESS},
         {FlowStep::kLatencyProgress}},
        {"busy", {MODULE_SPEED_TEST_NODES, RESULT_SYSTEM_BUSY}, {FlowStep::kServerBusy}},
        {"nodes after busy", {MODULE_SPEED_TEST_NODES, RESULT_OK},
         {FlowStep::kNothing, tester::kButtonNone, true}},
        {"nodes refused", {MODULE_SPEED_TEST_NODES, RESULT_REGION_NULL},
         {FlowStep::kNetworkError, tester::kButtonNone, true}},
        {"download second", {MODULE_DOWNLOAD_TEST, RESULT_IN_PROGRESS},
         {FlowStep::kDownloadProgress}},
        {"download done", {MODULE_DOWNLOAD_TEST, RESULT_OK}, {FlowStep::kDownloadFinished}},
        {"download refused", {MODULE_DOWNLOAD_TEST, RESULT_SYSTEM_BUSY}, {FlowStep::kNetworkError}},
        {"result taken", {MODULE_POST_RESULT, RESULT_OK}, {FlowStep::kShowResult}},
        {"result not taken", {MODULE_POST_RESULT, RESULT_SYSTEM_BUSY},
         {FlowStep::kBusyWithoutCountdown}},
        {"websites", {MODULE_DEFAULT_WEBSITES, RESULT_OK_GUEST}, {FlowStep::kShowWebsites}},
        {"timing levels", {MODULE_HTTP_SPEED_LEVEL, RESULT_OK}, {FlowStep::kShowWebsiteTiming}},
        {"timing levels refused", {MODULE_HTTP_SPEED_LEVEL, RESULT_SYSTEM_BUSY},
         {FlowStep::kNetworkError}},
        {"one site timed", {MODULE_WEBSITE_TEST, RESULT_IN_PROGRESS}, {FlowStep::kWebsiteItem}},
        {"timing saved", {MODULE_SAVE_HTTP_RESULT, RESULT_AUTH_FAIL},
         {FlowStep::kWebsiteTimingDone, kWebsite}},
        {"module without rows", {MODULE_LAN_SCAN, RESULT_OK}, {FlowStep::kNothing}},
        {"module without rows, no answer", {MODULE_LAN_SCAN, RESULT_NONE},
         {FlowStep::kNetworkError}},
    };
    for (const Case& c : cases) {
        // The case name is streamed so a failure points to its row.
        EXPECT_EQ(DecideFlowStep(c.answer), c.expected) << c.name;
    }
}

// Every code of every module with rows leads somewhere: only the answers
// after which the chain goes on by itself change nothing on the window.
TEST(EventFlowTest, NoCodeOfAModuleWithRowsIsLeftWithoutAStep) {
    std::set<int> modules;
    // Collects the distinct modules with at least one row in the flow table; a module without
    // rows, such as the LAN scan, is not checked here.
    for (const tester::FlowRow& row : tester::FlowTable()) {
        modules.insert(row.module);
    }
    // These are the answers after which the chain goes on without the window; kNothing for any
    // other pair fails the test.
    const std::set<std::pair<int, int>> silentOnPurpose = {
        {MODULE_USER_AUTH_MODE, RESULT_OK},     {MODULE_USER_AUTH_MODE, RESULT_OK_GUEST},
        {MODULE_ALL_SPEED_NODES, RESULT_OK},    {MODULE_SPEED_TEST_NODES, RESULT_OK},
        {MODULE_SPEED_TEST_NODES, RESULT_OK_GUEST},
    };
    for (int module : modules) {
        // Walks every code from RESULT_NONE to RESULT_IN_PROGRESS, which assumes the codes are
        // consecutive integers.
        for (int code = RESULT_NONE; code <= RESULT_IN_PROGRESS; ++code) {
            // A successor is given so guest answers are not turned into errors for lacking one,
            // and the flag is false so the mode answer does not ask for an account.
            const FlowDecision d = DecideFlowStep({module, code, false, MODULE_AUTHENTICATION});
            if (d.step == FlowStep::kNothing) {
                EXPECT_TRUE(silentOnPurpose.count({module, code}))
                    << "module " << module << " code " << code;
            }
        }
    }
}

}  // namespace
