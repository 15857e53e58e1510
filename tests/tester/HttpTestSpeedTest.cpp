/*
 * Drives CHttpTestSpeed through FakeNet. Each test builds the engine on a FakeTransport, adds
 * targets and calls Start, then plays back steps 1, 2, 4 and 8, completions and failures at chosen
 * clock times. It then checks the stored HttpTimingRecord values and the announcements
 * RecordingNotify saw. Covered are URL forming, sequential and parallel passes, the time limit,
 * restarts, overlapping Stop calls and destruction.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "FakeTiming.h"
#include "modules/HttpTestSpeed.h"
#include "modules/SpeedTestData.h"

namespace {

using namespace std::chrono_literals;

TEST(HttpTestSpeedUrls, TargetsAreTrimmedAndGetHttpInFront) {
    struct Case {
        const wchar_t* target;
        const wchar_t* url;
        const wchar_t* host;
    } cases[] = {
        {L"  www.example.com/x \t", L"http://www.example.com/x", L"www.example.com"},
        {L"https://a.example:8443/p?q", L"https://a.example:8443/p?q", L"a.example"},
        {L"HTTP://b.example", L"http://HTTP://b.example", L"HTTP"},
        {L"http://u:pw@127.0.0.1:81#f", L"http://u:pw@127.0.0.1:81#f", L"127.0.0.1"},
        {L"http://[::1]:80/", L"http://[::1]:80/", L"::1"},
        {L"", L"http://", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CHttpTestSpeed::RequestUrl(c.target), c.url) << c.target;
        EXPECT_EQ(tester::HostOfUrl(CHttpTestSpeed::RequestUrl(c.target)), c.host) << c.target;
    }
}

TEST(HttpTestSpeed, NoTargetStartsNothingAndAnnouncesNothing) {
    FakeNet net;
    CHttpTestSpeed engine(net.Transport());
    RecordingNotify notify;
    engine.SetNotify(&notify);
    EXPECT_FALSE(engine.Start());
    EXPECT_EQ(net.Count(), 0u);
    EXPECT_TRUE(notify.Records().empty());
    EXPECT_FALSE(engine.IsRunning());
}

TEST(HttpTestSpeed, SequentialFullDownloadTimesEachStepAndStartsTheNextAfterAnEnd) {
    FakeNet net;
    // Only a.example has an address, so the lookup for c.example comes back empty.
    net.shared->addresses[L"a.example"] = L"192.0.2.10";
    CHttpTestSpeed engine(net.Transport());
    RecordingNotify notify(&engine);
    engine.SetNotify(&notify);
    engine.SetFullDownload(true);
    engine.SetResolveIp(true);
    engine.SetSequential(true);
    engine.AddTarget(L"a.example/page");
    engine.AddTarget(L"http://b.example/");
    engine.AddTarget(L"http://c.example/empty");
    ASSERT_TRUE(engine.Start());
    // Sequential mode keeps one request in flight.
    ASSERT_EQ(net.Count(), 1u);  // one at a time
    EXPECT_EQ(net.Request(0).url, L"http://a.example/page");
    // Full download sends cut as false.
    EXPECT_FALSE(net.Request(0).cut);

    // With step 1 at 2000 and completion at 2250: resolve 2010 − 2000 = 10, connect 2030 − 2010 =
    // 20, first packet 2100 − 2030 = 70, response 2250 − 2000 = 250 and transfer 2250 − 2100 =
    // 150.
    net.Steps(0, {{1, 2000}, {2, 2010}, {4, 2030}, {8, 2100}});
    EXPECT_EQ(net.Count(), 1u);
    net.Complete(0, 2250);
    // The next request is started inside the completion callback, so Count rises at once.
    ASSERT_EQ(net.Count(), 2u);  // the next starts from the end of the first

    // The second fails after its connection handle: cumulative times stay.
    net.Steps(1, {{1, 3000}, {2, 3005}});
    // Failing after step 2 keeps resolve 3005 − 3000 = 5, while every later time stays unmeasured
    // and no address is stored.
    net.Fail(1, 3400);
    ASSERT_EQ(net.Count(), 3u);

    // The third answers without a body: no headers step before the end.
    net.Steps(2, {{1, 4000}, {2, 4001}, {4, 4020}});
    // Completion at 4090 gives response 4090 − 4000 = 90 and, with no step 8, first packet 4090 −
    // 4020 = 70.
    net.Complete(2, 4090);
    EXPECT_EQ(net.Count(), 3u);
    EXPECT_FALSE(engine.IsRunning());

    HttpTimingRecord a = engine.GetResult(0);
    EXPECT_EQ(a.status, TIMING_FINISHED);
    EXPECT_FALSE(a.failed);
    EXPECT_EQ(a.resolveTime, 10);
    EXPECT_EQ(a.connectTime, 20);
    EXPECT_EQ(a.firstPacketTime, 70);
    EXPECT_EQ(a.responseTime, 250);
    EXPECT_EQ(a.transferTime, 150);
    EXPECT_EQ(a.siteIp, L"192.0.2.10");

    HttpTimingRecord b = engine.GetResult(1);
    EXPECT_TRUE(b.failed);
    EXPECT_EQ(b.resolveTime, 5);
    EXPECT_EQ(b.connectTime, kTimeNotMeasured);
    EXPECT_EQ(b.firstPacketTime, kTimeNotMeasured);
    EXPECT_EQ(b.responseTime, kTimeNotMeasured);
    EXPECT_EQ(b.siteIp, L"");

    HttpTimingRecord c = engine.GetResult(2);
    EXPECT_EQ(c.resolveTime, 1);
    EXPECT_EQ(c.connectTime, 19);
    EXPECT_EQ(c.firstPacketTime, 70);  // taken at completion
    EXPECT_EQ(c.responseTime, 90);
    EXPECT_EQ(c.siteIp, L"c.example");  // no address: the host name

    // started/finished per site, in order, with a growing finished count
    auto records = notify.Records();
    // Each target gets two announcements, running then finished, so the finished counts seen run
    // 0, 1, 1, 2, 2, 3.
    ASSERT_EQ(records.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(records[i].index, i / 2);
        EXPECT_EQ(records[i].status, i % 2 ? TIMING_FINISHED : TIMING_RUNNING);
        EXPECT_EQ(notify.finishedAtCall[i], (i + 1) / 2);
    }
    EXPECT_EQ(notify.targets[5], L"http://c.example/empty");
    EXPECT_EQ(engine.GetResult(3).index, -1);  // outside: initial values
    EXPECT_EQ(engine.GetResult(-1).responseTime, kTimeNotMeasured);
}

TEST(HttpTestSpeed, AddressIsLookedUpOnlyBelowFiveHundredMsOfResolving) {
    struct Case {
        std::int64_t resolve;
        bool lookedUp;
    } cases[] = {{0, true}, {499, true}, {500, false}, {3000, false}};
    // The resolve time is step 2 minus step 1; an address is asked for only when it is under 500
    // ms, so 499 looks up and 500 does not.
    for (const auto& c : cases) {
        FakeNet net;
        CHttpTestSpeed engine(net.Transport());
        engine.SetResolveIp(true);
        engine.AddTarget(L"http://127.0.0.1:9/");
        ASSERT_TRUE(engine.Start());
        net.Steps(0, {{1, 100}, {2, 100 + c.resolve}, {4, 700 + c.resolve}, {8, 800 + c.resolve}});
        net.Complete(0, 900 + c.resolve);
        EXPECT_EQ(net.shared->lookups.size(), c.lookedUp ? 1u : 0u) << c.resolve;
        EXPECT_EQ(engine.GetResult(0).siteIp, c.lookedUp ? L"127.0.0.1" : L"") << c.resolve;
    }
}

TEST(HttpTestSpeed, CutModeEndsAtTheHeadersAndPairsEachResultWithItsTarget) {
    FakeNet net;
    CHttpTestSpeed engine(net.Transport());
    RecordingNotify notify(&engine);
    engine.SetNotify(&notify);
    engine.AddTarget(L"http://127.0.0.1:1/probe");
    engine.AddTarget(L"http://127.0.0.1:1/probe");  // the same address twice
    engine.AddTarget(L"http://127.0.0.1:1/other");
    ASSERT_TRUE(engine.Start());
    // Parallel is the default and starts every target inside Start; cut is true because full
    // download is off.
    ASSERT_EQ(net.Count(), 3u);  // all at once
    EXPECT_TRUE(net.Request(0).cut);
    // The same URL twice still gets two tokens, so answers are matched by token and not by URL.
    EXPECT_NE(net.Request(0).token, net.Request(1).token);

    // Answers arrive out of order.
    net.Steps(1, {{1, 0}, {2, 1}, {4, 3}, {8, 40}});
    net.Complete(1, 41);
    net.Steps(0, {{1, 0}, {2, 2}, {4, 5}, {8, 90}});
    net.Complete(0, 95);
    net.Fail(2, 100);

    // In cut mode the response ends at step 8: 90 − 0 = 90, with first packet 90 − 5 = 85 and no
    // transfer time.
    EXPECT_EQ(engine.GetResult(0).responseTime, 90);
    EXPECT_EQ(engine.GetResult(0).firstPacketTime, 85);
    EXPECT_EQ(engine.GetResult(0).transferTime, kTimeNotMeasured);
    EXPECT_EQ(engine.GetResult(1).responseTime, 40);
    // Connect is 3 − 1 = 2.
    EXPECT_EQ(engine.GetResult(1).connectTime, 2);
    EXPECT_TRUE(engine.GetResult(2).failed);
    // Failing with no steps leaves even the resolve time unmeasured.
    EXPECT_EQ(engine.GetResult(2).resolveTime, kTimeNotMeasured);
    EXPECT_EQ(engine.GetFinishedCount(), 3);
    EXPECT_EQ(notify.finishedAtCall.back(), 3);
    EXPECT_FALSE(engine.IsRunning());
    // A second end of the same request changes nothing.
    net.Complete(1, 500);
    EXPECT_EQ(engine.GetResult(1).responseTime, 40);
    EXPECT_EQ(engine.GetFinishedCount(), 3);
}

TEST(HttpTestSpeed, LimitEndsUnansweredTargetsAsFailedAndCountsThem) {
    FakeNet net;
    CHttpTestSpeed engine(net.Transport());
    RecordingNotify notify(&engine);
    engine.SetNotify(&notify);
    // The limit runs on real time through the watchdog while steps use the fake clock; the loop
    // below waits up to about a second for it.
    engine.SetLimitMs(100);
    engine.AddTarget(L"http://127.0.0.1:1/fast");
    engine.AddTarget(L"http://127.0.0.1:1/silent");
    ASSERT_TRUE(engine.Start());
    net.Steps(0, {{1, 0}, {2, 1}, {4, 2}, {8, 30}});
    net.Complete(0, 31);
    net.Steps(1, {{1, 0}, {2, 4}});
    for (int i = 0; i < 100 && engine.IsRunning(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(engine.IsRunning());
    HttpTimingRecord silent = engine.GetResult(1);
    EXPECT_EQ(silent.status, TIMING_FINISHED);
    EXPECT_TRUE(silent.failed);
    EXPECT_TRUE(silent.timedOut);
    // The resolve time 4 − 0 measured before the limit is kept.
    EXPECT_EQ(silent.resolveTime, 4);
    EXPECT_EQ(silent.responseTime, kTimeNotMeasured);
    EXPECT_EQ(engine.GetFinishedCount(), 2);
    EXPECT_EQ(notify.Records().back().index, 1);
    EXPECT_EQ(notify.finishedAtCall.back(), 2);
    EXPECT_GE(net.shared->stops, 1);  // the requests were stopped
    // The late answer is dropped.
    std::size_t calls = notify.Records().size();
    net.Complete(1, 9000);
    EXPECT_EQ(notify.Records().size(), calls);
    EXPECT_EQ(engine.GetResult(1).responseTime, kTimeNotMeasured);
}

TEST(HttpTestSpeed, StartStopsTheEarlierPassAndIgnoresItsAnswers) {
    FakeNet net;
    CHttpTestSpeed engine(net.Transport());
    RecordingNotify notify(&engine);
    engine.SetNotify(&notify);
    engine.AddTarget(L"http://127.0.0.1:1/");
    ASSERT_TRUE(engine.Start());
    FakeRequest old = net.Request(0);
    int stopsBefore = net.shared->stops;
    // A second Start while the first pass runs stops the transport first.
    ASSERT_TRUE(engine.Start());
    EXPECT_GT(net.shared->stops, stopsBefore);
    FakeRequest fresh = net.Request(1);
    EXPECT_NE(old.token >> 32, fresh.token >> 32);  // a new pass id
    // Answers carrying the old token are ignored: the slot stays running and nothing counts as
    // finished.
    net.Events()->OnRequestStep(old.token, 1);
    net.Events()->OnRequestCompleted(old.token);
    EXPECT_EQ(engine.GetResult(0).status, TIMING_RUNNING);
    EXPECT_EQ(engine.GetFinishedCount(), 0);
    // The new pass measures response 7 − 0 = 7 from its own step 1.
    net.Steps(1, {{1, 0}, {2, 0}, {4, 0}, {8, 7}});
    net.Complete(1, 8);
    EXPECT_EQ(engine.GetResult(0).responseTime, 7);
}

TEST(HttpTestSpeed, PassIdsNeverRepeat) {
    FakeNet net;
    CHttpTestSpeed engine(net.Transport());
    engine.SetSequential(true);
    engine.AddTarget(L"x.example");
    std::set<std::uint64_t> passes;
    // Each Start ends the previous pass and starts request i, whose upper 32 bits must be new each
    // time.
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(engine.Start());
        passes.insert(net.Request(i).token >> 32);
    }
    EXPECT_EQ(passes.size(), 300u);
}

TEST(HttpTestSpeed, TargetsThatCannotStartFailAtOnceAndTheRunGoesOn) {
    for (bool sequential : {true, false}) {
        FakeNet net;
        // 0 refuses every start.
        net.shared->refuseFrom = 0;
        CHttpTestSpeed engine(net.Transport());
        RecordingNotify notify(&engine);
        engine.SetNotify(&notify);
        engine.SetSequential(sequential);
        for (int i = 0; i < 2000; ++i) {  // deep enough to show any recursion
            engine.AddTarget(L"x.example");
        }
        ASSERT_TRUE(engine.Start());
        // Every refused target ends as failed at once with a running and a finished announcement,
        // 4000 in all, and Start still returns true.
        EXPECT_EQ(engine.GetFinishedCount(), 2000) << sequential;
        EXPECT_TRUE(engine.GetResult(1999).failed);
        EXPECT_EQ(notify.Records().size(), 4000u);
        EXPECT_FALSE(engine.IsRunning());
    }
    // Without a transport at all, likewise.
    CHttpTestSpeed bare;
    bare.SetSequential(true);
    bare.AddTarget(L"a.example");
    bare.AddTarget(L"b.example");
    ASSERT_TRUE(bare.Start());
    EXPECT_EQ(bare.GetFinishedCount(), 2);
}

TEST(HttpTestSpeed, StopFromTwoThreadsWaitsForTheTransportInBoth) {
    FakeNet net;
    // Each StopAll takes 200 ms.
    net.shared->stopTakes = 200ms;
    CHttpTestSpeed engine(net.Transport());
    engine.AddTarget(L"x.example");
    ASSERT_TRUE(engine.Start());
    int stopsBefore = net.shared->stops;
    auto begin = std::chrono::steady_clock::now();
    std::thread other([&] { engine.Stop(); });
    std::this_thread::sleep_for(20ms);
    engine.Stop();
    auto took = std::chrono::steady_clock::now() - begin;
    other.join();
    // The second call waited for the first stop, then stopped again.
    EXPECT_GE(took, 380ms);
    EXPECT_EQ(net.shared->stops, stopsBefore + 2);
}

TEST(HttpTestSpeed, DestructionEndsTheWatchdogAtOnce) {
    FakeNet net;
    auto begin = std::chrono::steady_clock::now();
    {
        CHttpTestSpeed engine(net.Transport());
        // A 60 s limit that the destructor must not wait out.
        engine.SetLimitMs(60000);
        engine.AddTarget(L"x.example");
        ASSERT_TRUE(engine.Start());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
    // Destruction also stopped the transport.
    EXPECT_GE(net.shared->stops, 1);
}

}  // namespace

namespace {

TEST(HttpTestSpeed, ChangingTheTargetsDuringAPassLeavesThePassAlone) {
    FakeNet net;
    CHttpTestSpeed engine(net.Transport());
    engine.SetSequential(true);
    engine.AddTarget(L"a.example");
    engine.AddTarget(L"b.example");
    ASSERT_TRUE(engine.Start());
    engine.ClearTargets();  // a next run being prepared
    engine.AddTarget(L"z.example");
    // Failing the first request starts the next one from the list as it was at Start, b.example,
    // not z.example.
    net.Fail(0, 10);
    ASSERT_EQ(net.Count(), 2u);
    EXPECT_EQ(net.Request(1).url, L"http://b.example");
}

}  // namespace
