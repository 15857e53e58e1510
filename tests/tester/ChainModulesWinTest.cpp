// Modules 8, 18 and 19 under Wine: the successor is handed out once per
// run, so an event of a run that is dispatched after its final one (a queued
// progress event) cannot start the next module a second time; one ICMP pass
// over loopback targets and the pass's rules against scripted echoes; and a
// module manager destroyed while each worker is about to post an event.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "modules/AllNodesTestSpeed.h"
#include "modules/DefaultWebsites.h"
#include "modules/DownloadTestSpeed.h"
#include "modules/GetAllTestSpeedNodes.h"
#include "modules/ModuleManager.h"
#include "modules/SpeedBackground.h"
#include "modules/TestPingTime.h"
#include "modules/TesterModuleServices.h"
#include "modules/TesterModules.h"
#include "modules/WebsiteTestSpeed.h"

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

// Echoes by target address: answered after a delay (within the time-out the
// pass gave, else as timed out), never answered until the test says so, or
// failed at once. Nothing is sent anywhere.
class ScriptedEcho : public IIcmpEcho {
public:
    enum Kind { kAnswerAfter, kNever, kFailAtOnce };
    struct Rule {
        Kind kind;
        DWORD ms;
    };
    struct Answer {
        DWORD status;
        DWORD roundTrip;
    };

    explicit ScriptedEcho(std::map<std::uint32_t, Rule> rules) : rules_(std::move(rules)) {}
    ~ScriptedEcho() override {
        for (auto& t : threads_) {
            t.join();
        }
    }

    Sent Send(std::uint32_t address, HANDLE event, void* reply, DWORD, DWORD timeoutMs) override {
        std::lock_guard<std::mutex> guard(mutex_);
        timeouts.push_back(timeoutMs);
        Rule rule = rules_.at(address);
        switch (rule.kind) {
            case kFailAtOnce:
                return Sent::Failed;
            case kNever:
                unanswered_.push_back({event, reply});
                return Sent::Pending;
            case kAnswerAfter:
                threads_.emplace_back([event, reply, rule, timeoutMs] {
                    bool late = rule.ms > timeoutMs;
                    ::Sleep(late ? timeoutMs : rule.ms);
                    Answer answer{late ? 11010u : 0u, rule.ms};  // IP_REQ_TIMED_OUT
                    std::memcpy(reply, &answer, sizeof(answer));
                    ::SetEvent(event);
                });
                return Sent::Pending;
        }
        return Sent::Failed;
    }
    bool Read(void* reply, DWORD, int& roundTripMs) override {
        Answer answer;
        std::memcpy(&answer, reply, sizeof(answer));
        roundTripMs = static_cast<int>(answer.roundTrip);
        return answer.status == 0;
    }
    // What the system does for an echo the pass gave up on: it writes the
    // answer into the buffer and signals the event. Both must still be there.
    int AnswerTheUnanswered() {
        std::lock_guard<std::mutex> guard(mutex_);
        int signalled = 0;
        for (auto [event, reply] : unanswered_) {
            Answer answer{11010u, 0};
            std::memcpy(reply, &answer, sizeof(answer));
            signalled += ::SetEvent(event) ? 1 : 0;
        }
        unanswered_.clear();
        return signalled;
    }

    std::vector<DWORD> timeouts;

private:
    std::map<std::uint32_t, Rule> rules_;
    std::mutex mutex_;
    std::vector<std::thread> threads_;
    std::vector<std::pair<HANDLE, void*>> unanswered_;
};

constexpr std::uint32_t kLoop1 = 0x0100007F;  // 127.0.0.1, network order
constexpr std::uint32_t kLoop2 = 0x0200007F;
constexpr std::uint32_t kLoop3 = 0x0300007F;

struct PassResult {
    std::vector<CTestPingTime::Target> targets;
    ULONGLONG tookMs = 0;
};

PassResult RunPass(std::shared_ptr<IIcmpEcho> echo, const std::vector<std::wstring>& targets) {
    CTestPingTime ping(std::move(echo));
    ping.SetTargets(targets);
    HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ping.SetDoneCallback([done] { ::SetEvent(done); });
    ping.SetRepeatCount(1);
    ULONGLONG start = ::GetTickCount64();
    EXPECT_TRUE(ping.Start());
    EXPECT_EQ(::WaitForSingleObject(done, 15000), static_cast<DWORD>(WAIT_OBJECT_0));
    PassResult result{ping.GetTargets(), ::GetTickCount64() - start};
    ping.Stop();
    ::CloseHandle(done);
    return result;
}

TEST(PingPass, LateEchoesAreTimedWithinTheLimitAndFailuresEndAtOnce) {
    auto echo = std::make_shared<ScriptedEcho>(std::map<std::uint32_t, ScriptedEcho::Rule>{
        {kLoop1, {ScriptedEcho::kAnswerAfter, 300}},
        {kLoop2, {ScriptedEcho::kFailAtOnce, 0}},
    });
    PassResult pass = RunPass(echo, {L"http://127.0.0.1/", L"http://127.0.0.2/"});
    ASSERT_EQ(pass.targets.size(), 2u);
    EXPECT_TRUE(pass.targets[0].replied);
    EXPECT_EQ(pass.targets[0].echoMs, 300);
    EXPECT_FALSE(pass.targets[1].replied);
    EXPECT_EQ(pass.targets[1].echoMs, 0);
    // Each echo may take what is left of the 5 s limit, not a moment.
    ASSERT_EQ(echo->timeouts.size(), 2u);
    for (DWORD timeout : echo->timeouts) {
        EXPECT_GT(timeout, 4000u);
        EXPECT_LE(timeout, CTestPingTime::kTimeLimitMs);
    }
    EXPECT_LT(pass.tookMs, 2000u);

    // A failure alone ends the pass at once.
    PassResult failed = RunPass(
        std::make_shared<ScriptedEcho>(
            std::map<std::uint32_t, ScriptedEcho::Rule>{{kLoop2, {ScriptedEcho::kFailAtOnce, 0}}}),
        {L"http://127.0.0.2/"});
    EXPECT_FALSE(failed.targets.at(0).replied);
    EXPECT_LT(failed.tookMs, 1000u);
}

TEST(PingPass, UnansweredEchoesEndThePassAtTheLimitAndKeepTheirBuffers) {
    std::size_t before = CTestPingTime::OutstandingEchoes();
    auto echo = std::make_shared<ScriptedEcho>(std::map<std::uint32_t, ScriptedEcho::Rule>{
        {kLoop1, {ScriptedEcho::kNever, 0}},
        {kLoop2, {ScriptedEcho::kNever, 0}},
        {kLoop3, {ScriptedEcho::kAnswerAfter, 100}},
    });
    PassResult pass =
        RunPass(echo, {L"http://127.0.0.1/", L"http://127.0.0.2/", L"http://127.0.0.3/"});
    // One deadline for all: two silent echoes do not add up.
    EXPECT_GE(pass.tookMs, CTestPingTime::kTimeLimitMs - 100);
    EXPECT_LT(pass.tookMs, CTestPingTime::kTimeLimitMs + 1500);
    EXPECT_FALSE(pass.targets.at(0).replied);
    EXPECT_FALSE(pass.targets.at(1).replied);
    EXPECT_TRUE(pass.targets.at(2).replied);
    // The pass has ended; the two echoes still belong to the system.
    EXPECT_EQ(CTestPingTime::OutstandingEchoes(), before + 2);
    EXPECT_EQ(echo->AnswerTheUnanswered(), 2);  // their events were still open
    EXPECT_EQ(CTestPingTime::OutstandingEchoes(), before);
}

TEST(PingPass, AStopEndsAWaitingPassWithoutItsCallback) {
    auto echo = std::make_shared<ScriptedEcho>(
        std::map<std::uint32_t, ScriptedEcho::Rule>{{kLoop1, {ScriptedEcho::kNever, 0}}});
    std::size_t before = CTestPingTime::OutstandingEchoes();
    {
        CTestPingTime ping(echo);
        ping.SetTargets({L"http://127.0.0.1/"});
        bool called = false;
        ping.SetDoneCallback([&called] { called = true; });
        ping.SetRepeatCount(1);
        ASSERT_TRUE(ping.Start());
        for (int i = 0; i < 100 && echo->timeouts.empty(); ++i) {
            ::Sleep(10);
        }
        ASSERT_EQ(echo->timeouts.size(), 1u);
        ULONGLONG start = ::GetTickCount64();
        ping.Stop();
        EXPECT_LT(::GetTickCount64() - start, 1000u);
        EXPECT_FALSE(called);
    }
    EXPECT_EQ(CTestPingTime::OutstandingEchoes(), before + 1);
    EXPECT_EQ(echo->AnswerTheUnanswered(), 1);
    EXPECT_EQ(CTestPingTime::OutstandingEchoes(), before);
}

// The window side of a manager: a message-only window that nobody reads.
class QuietResponder : public IEventResponser {
public:
    QuietResponder() {
        window_ = ::CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    nullptr, nullptr);
    }
    ~QuietResponder() override { ::DestroyWindow(window_); }
    HWND GetEventWindow() const override { return window_; }
    void OnModuleEvent(IModule*, LPARAM) override {}

private:
    HWND window_ = nullptr;
};

DWORD WINAPI DestroyManager(void* manager) {
    delete static_cast<CModuleManager*>(manager);
    return 0;
}

// Destroys the manager on a thread of its own. One that does not end in
// time has deadlocked: the program is ended at once rather than hung.
void ExpectDestroyedWithin(std::unique_ptr<CModuleManager> manager, DWORD ms, const char* what) {
    HANDLE thread = ::CreateThread(nullptr, 0, &DestroyManager, manager.release(), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    if (::WaitForSingleObject(thread, ms) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "FAILED: the manager was not destroyed within %lu ms %s\n", ms, what);
        std::fflush(stderr);
        ::TerminateProcess(::GetCurrentProcess(), 1);
    }
    ::CloseHandle(thread);
}

std::unique_ptr<CModuleManager> NewManager(QuietResponder& responder, ModuleCreator factory) {
    auto manager = std::make_unique<CModuleManager>();
    manager->SetModuleFactory(factory);
    manager->SetCreateOnDemand(true);
    manager->SetEventResponser(&responder);
    return manager;
}

// A worker that posts one event a moment after it started and is joined
// by the module's destructor, whatever the manager is doing meanwhile.
HANDLE g_workerStarted = nullptr;

class PostingWorker : public IThreadModule {
public:
    ~PostingWorker() override {
        if (worker_.joinable()) {
            worker_.join();
        }
    }
    int GetModuleId() const override { return MODULE_LAN_SCAN; }
    std::wstring GetRequestUrl() override {
        worker_ = std::thread([this] {
            ::SetEvent(g_workerStarted);
            ::Sleep(300);
            GetManager()->PostModuleEvent(MODULE_LAN_SCAN, 0);
        });
        return std::wstring();
    }

private:
    std::thread worker_;
};

std::unique_ptr<IModule> CreateWithPostingWorker(int id) {
    if (id == MODULE_LAN_SCAN) {
        return std::make_unique<PostingWorker>();
    }
    return CreateTesterModule(id);
}

TEST(ManagerShutdown, EndsWhileAWorkerPostsDuringTheModulesDestruction) {
    g_workerStarted = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    QuietResponder responder;
    auto manager = NewManager(responder, &CreateWithPostingWorker);
    ASSERT_EQ(manager->StartModule(MODULE_LAN_SCAN), StartResult::NoRequest);
    ASSERT_EQ(::WaitForSingleObject(g_workerStarted, 3000), static_cast<DWORD>(WAIT_OBJECT_0));
    ExpectDestroyedWithin(std::move(manager), 1000, "while a worker posts");
    ::CloseHandle(g_workerStarted);
}

TEST(ManagerShutdown, EndsWhileAPingPassWaitsForAnEchoThatNeverComes) {
    QuietResponder responder;
    auto manager = NewManager(responder, &CreateTesterModule);
    ASSERT_TRUE(manager->GetModule(MODULE_ALL_SPEED_NODES)
                    ->ParseReply("<r><result>OK</result><rule>PING</rule><nodes>"
                                 "<node serverIp=\"http://127.0.0.1/p\" id=\"n1\"/>"
                                 "</nodes></r>"));
    ::SetEnvironmentVariableW(kIcmpScriptVariable, L"silent");
    auto* probe = manager->GetModuleAs<CAllNodesTestSpeed>(MODULE_ALL_NODES_TEST);
    ::SetEnvironmentVariableW(kIcmpScriptVariable, nullptr);
    ASSERT_NE(probe, nullptr);
    probe->GetRequestUrl();
    ::Sleep(300);  // the pass waits for its echo
    ASSERT_EQ(probe->GetResultCode(), RESULT_IN_PROGRESS);
    ExpectDestroyedWithin(std::move(manager), 1000, "during a PING pass");
}

// Holds each download step between its wait and its post.
HANDLE g_stepHeld = nullptr;

class HeldBackground : public CSpeedBackground {
public:
    bool SampleRates(double& received, double& sent) override {
        ::SetEvent(g_stepHeld);
        ::Sleep(300);
        return CSpeedBackground::SampleRates(received, sent);
    }
};

std::unique_ptr<IModule> CreateWithHeldBackground(int id) {
    if (id == MODULE_SPEED_BACKGROUND) {
        return std::make_unique<HeldBackground>();
    }
    return CreateTesterModule(id);
}

TEST(ManagerShutdown, EndsWhileADownloadStepIsAboutToPost) {
    g_stepHeld = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    QuietResponder responder;
    auto manager = NewManager(responder, &CreateWithHeldBackground);
    ASSERT_TRUE(manager->GetModule(MODULE_SPEED_TEST_NODES)
                    ->ParseReply("<r><result>OK</result><testSpeedTimes>5</testSpeedTimes></r>"));
    // Created before the monitor, so it is destroyed first.
    auto* download = manager->GetModuleAs<CDownloadTestSpeed>(MODULE_DOWNLOAD_TEST);
    ASSERT_NE(manager->GetModule(MODULE_SPEED_BACKGROUND), nullptr);
    download->GetRequestUrl();
    ASSERT_EQ(::WaitForSingleObject(g_stepHeld, 3000), static_cast<DWORD>(WAIT_OBJECT_0));
    ExpectDestroyedWithin(std::move(manager), 1000, "during a download step");
    ::CloseHandle(g_stepHeld);
}

// A timing transport whose requests report a step and their completion from
// threads of their own; StopAll waits for those reports to end.
class StepTransport : public IHttpTimingTransport {
public:
    ~StepTransport() override { StopAll(); }
    bool StartRequest(const std::wstring&, bool, std::uint64_t token,
                      IHttpTimingEvents& events) override {
        std::lock_guard<std::mutex> guard(mutex_);
        threads_.emplace_back([token, &events] {
            events.OnRequestStep(token, 1);
            events.OnRequestCompleted(token);
        });
        return true;
    }
    void StopAll() override {
        std::vector<std::thread> ending;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            ending.swap(threads_);
        }
        for (auto& t : ending) {
            t.join();
        }
    }
    std::wstring LookUpAddress(const std::wstring&) override { return std::wstring(); }

private:
    std::mutex mutex_;
    std::vector<std::thread> threads_;
};

// Holds the request thread's announcement between the engine's decision to
// make it and the manager's post, where a stop cannot take it back any more.
// (The start is announced on the starting thread, not held.)
HANDLE g_reporting = nullptr;
DWORD g_startingThread = 0;

class HeldServices : public CTesterModuleServices {
public:
    std::unique_ptr<IHttpTimingTransport> CreateTimingTransport() override {
        return std::make_unique<StepTransport>();
    }
    bool PostModuleEvent(CModuleManager* manager, int id, std::intptr_t extra) override {
        if (::GetCurrentThreadId() != g_startingThread) {
            ::SetEvent(g_reporting);
            ::Sleep(300);
        }
        return CTesterModuleServices::PostModuleEvent(manager, id, extra);
    }
};

std::unique_ptr<IModule> CreateWithHeldTiming(int id) {
    if (id == MODULE_WEBSITE_TEST) {
        return std::make_unique<CWebsiteTestSpeed>(std::make_shared<HeldServices>());
    }
    return CreateTesterModule(id);
}

TEST(ManagerShutdown, EndsWhileTheWebsiteTimingReports) {
    g_reporting = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_startingThread = ::GetCurrentThreadId();
    QuietResponder responder;
    auto manager = NewManager(responder, &CreateWithHeldTiming);
    auto* sites = manager->GetModuleAs<CDefaultWebsites>(MODULE_DEFAULT_WEBSITES);
    ASSERT_NE(sites, nullptr);
    sites->AddUserWebsite(L"http://127.0.0.1:9/");
    auto* timing = manager->GetModuleAs<CWebsiteTestSpeed>(MODULE_WEBSITE_TEST);
    ASSERT_NE(timing, nullptr);
    timing->GetRequestUrl();
    ASSERT_EQ(::WaitForSingleObject(g_reporting, 3000), static_cast<DWORD>(WAIT_OBJECT_0));
    ExpectDestroyedWithin(std::move(manager), 1000, "during the website timing");
    ::CloseHandle(g_reporting);
}

}  // namespace
