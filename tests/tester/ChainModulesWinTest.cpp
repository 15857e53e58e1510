// Modules 18 and 8 under Wine: the successor is handed out once per run, so
// an event of a run that is dispatched after its final one (a queued
// progress event) cannot start the next module a second time; and one ICMP
// pass over loopback targets.
#include <gtest/gtest.h>

#include <windows.h>

#include "modules/AllNodesTestSpeed.h"
#include "modules/DownloadTestSpeed.h"
#include "modules/GetAllTestSpeedNodes.h"
#include "modules/ModuleManager.h"
#include "modules/TestPingTime.h"
#include "modules/TesterModules.h"

namespace {

TEST(ChainModules, LatencyTestHandsOutItsSuccessorOncePerRun) {
    CModuleManager manager;
    manager.SetModuleFactory(&CreateTesterModule);
    manager.SetCreateOnDemand(true);
    ASSERT_NE(manager.GetModule(MODULE_ALL_SPEED_NODES), nullptr);  // no rule
    auto* probe = manager.GetModuleAs<CAllNodesTestSpeed>(MODULE_ALL_NODES_TEST);
    ASSERT_NE(probe, nullptr);
    for (int run = 0; run < 2; ++run) {
        probe->GetRequestUrl();
        EXPECT_EQ(probe->GetResultCode(), RESULT_OK);
        EXPECT_EQ(probe->GetNextModuleId(), MODULE_SPEED_TEST_NODES) << run;
        EXPECT_EQ(probe->GetNextModuleId(), MODULE_NONE) << run;  // the late event
    }
}

TEST(ChainModules, DownloadTestWithoutNodesRunsItsStepsAndEndsOnce) {
    CModuleManager manager;
    manager.SetModuleFactory(&CreateTesterModule);
    manager.SetCreateOnDemand(true);
    ASSERT_TRUE(manager.GetModule(MODULE_SPEED_TEST_NODES)
                    ->ParseReply("<r><result>OK</result><testSpeedTimes>2</testSpeedTimes></r>"));
    auto* download = manager.GetModuleAs<CDownloadTestSpeed>(MODULE_DOWNLOAD_TEST);
    ASSERT_NE(download, nullptr);
    download->GetRequestUrl();
    EXPECT_EQ(download->GetDuration(), 2);
    EXPECT_EQ(download->GetNextModuleId(), MODULE_NONE);  // still running
    for (int i = 0; i < 100 && download->GetResultCode() != RESULT_OK; ++i) {
        ::Sleep(50);
    }
    ASSERT_EQ(download->GetResultCode(), RESULT_OK);
    EXPECT_EQ(download->GetStepsDone(), 2);
    EXPECT_EQ(download->GetNextModuleId(), MODULE_POST_RESULT);
    EXPECT_EQ(download->GetNextModuleId(), MODULE_NONE);
}

TEST(ChainModules, PingPassAnswersForLoopbackOnly) {
    CTestPingTime ping;
    ping.SetTargets({L"http://127.0.0.1:1/a", L"127.0.0.1", L"http://127.0.0.2/", L""});
    HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ping.SetDoneCallback([done] { ::SetEvent(done); });
    ping.SetRepeatCount(1);
    ASSERT_TRUE(ping.Start());
    ASSERT_EQ(::WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
    ping.Stop();
    ::CloseHandle(done);
    auto targets = ping.GetTargets();
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_TRUE(targets[0].replied);
    EXPECT_EQ(targets[0].address, 0x0100007Fu);
    EXPECT_FALSE(targets[1].replied);  // not an URL: not resolved, not probed
    EXPECT_EQ(targets[1].address, 0u);
    EXPECT_TRUE(targets[2].replied);
    EXPECT_FALSE(targets[3].replied);
}

}  // namespace
