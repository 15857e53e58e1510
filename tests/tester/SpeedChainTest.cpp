// The measurement chain's portable logic: node lists, the "jsonStr" and
// "testSpeedResultJsonStr" documents, the download step arithmetic and the
// server-busy rules.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdint>
#include <limits>
#include <string>

#include "modules/DownloadMeter.h"
#include "modules/GetAllTestSpeedNodes.h"
#include "modules/GetSpeedTestNodes.h"
#include "modules/JsonText.h"
#include "modules/ModServerBusy.h"
#include "modules/PostSpeedTestResult.h"
#include "modules/ProductStandardRate.h"
#include "modules/ServerApi.h"

namespace {

using tester::CandidateNode;
using tester::CDownloadMeter;
using tester::PingSample;
using tester::StepRecord;
using tester::TcpDelaySample;

// Three items under different element names; the second has no url, and the first and third share
// one serverIp.
constexpr char kAllNodes[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<r><result>OK</result><rule>ping</rule><nodes>
  <node serverIp="http://a/p" url="http://a/d" regionId="1" id="n1"/>
  <other serverIp="http://b/p" id="n2"/>
  <node serverIp="http://a/p" url="http://a/d2" regionId="1" id="n3"/>
</nodes></r>)";

// Items are kept whatever their element name. FindCandidate returns the first item whose serverIp
// matches exactly, with case counted.
TEST(SpeedChain, AllNodesReplyKeepsEveryItemAndTheRule) {
    CGetAllTestSpeedNodes nodes;
    ASSERT_TRUE(nodes.ParseReply(kAllNodes));
    EXPECT_EQ(nodes.GetResultCode(), RESULT_OK);
    EXPECT_EQ(nodes.GetNextModuleId(), MODULE_ALL_NODES_TEST);
    EXPECT_TRUE(nodes.IsPingRule());
    ASSERT_EQ(nodes.GetCandidates().size(), 3u);
    EXPECT_EQ(nodes.GetCandidates()[1].id, L"n2");
    EXPECT_EQ(nodes.GetCandidates()[1].url, L"");  // missing attribute
    ASSERT_NE(nodes.FindCandidate(L"http://a/p"), nullptr);
    EXPECT_EQ(nodes.FindCandidate(L"http://a/p")->id, L"n1");
    EXPECT_EQ(nodes.FindCandidate(L"HTTP://a/p"), nullptr);

    // A reply without a rule keeps no candidates. A reply with Err_NoRecord still parses, but
    // leads to no next module.
    ASSERT_TRUE(nodes.ParseReply("<r><result>OK</result><nodes><node id=\"x\"/></nodes></r>"));
    EXPECT_TRUE(nodes.GetCandidates().empty());  // no rule: no list
    ASSERT_TRUE(nodes.ParseReply("<r><result>Err_NoRecord</result></r>"));
    EXPECT_EQ(nodes.GetNextModuleId(), MODULE_NONE);
}

// 1000 items are cut to the caps in both replies. The upper-case "PING" still counts as a rule,
// since the list is kept.
TEST(SpeedChain, NodeListsAreCapped) {
    std::string xml = "<r><result>OK</result><rule>PING</rule><nodes>";
    for (int i = 0; i < 1000; ++i) {
        xml += "<n serverIp=\"h\" id=\"" + std::to_string(i) + "\"/>";
    }
    xml += "</nodes></r>";
    CGetAllTestSpeedNodes all;
    ASSERT_TRUE(all.ParseReply(xml.c_str()));
    EXPECT_EQ(all.GetCandidates().size(), tester::kMaxCandidates);

    std::string speed = "<r><result>OK</result><nodes>";
    for (int i = 0; i < 1000; ++i) {
        speed += "<n url=\"u\" thread=\"2\"/>";
    }
    speed += "</nodes></r>";
    CGetSpeedTestNodes nodes;
    ASSERT_TRUE(nodes.ParseReply(speed.c_str()));
    EXPECT_EQ(nodes.GetNodes().size(), tester::kMaxDownloadNodes);
}

// The busy reply carries the wait in seconds and drops its nodes. Text that fails to parse resets
// the result code to RESULT_NONE.
TEST(SpeedChain, SpeedTestNodesReplyAndBusyReply) {
    CGetSpeedTestNodes nodes;
    ASSERT_TRUE(nodes.ParseReply(
        "<x><result>OK</result><curServerTime>2026-01-01 10:00:00</curServerTime>"
        "<testSpeedTimes>10</testSpeedTimes><threads>6</threads><nodes>"
        "<node id=\"1\" url=\"http://h/d\" passageId=\"p\" regionId=\"r\" thread=\"4\"/>"
        "<item id=\"2\" url=\"http://h/e\"/></nodes></x>"));
    EXPECT_EQ(nodes.GetTestSpeedTimes(), 10);
    EXPECT_EQ(nodes.GetThreads(), 6);
    ASSERT_EQ(nodes.GetNodes().size(), 2u);
    EXPECT_EQ(nodes.GetNodes()[0].passageId, L"p");
    EXPECT_EQ(nodes.GetNodes()[1].thread, L"");
    EXPECT_EQ(nodes.GetNextModuleId(), MODULE_DOWNLOAD_TEST);

    ASSERT_TRUE(nodes.ParseReply(
        "<x><result>Err_SystemIsBusy</result><testSpeedWaitTimes>7</testSpeedWaitTimes>"
        "<nodes><node id=\"1\"/></nodes></x>"));
    EXPECT_EQ(nodes.GetResultCode(), RESULT_SYSTEM_BUSY);
    EXPECT_EQ(nodes.GetWaitSeconds(), 7);
    EXPECT_TRUE(nodes.GetNodes().empty());
    EXPECT_FALSE(nodes.ParseReply("not xml"));
    EXPECT_EQ(nodes.GetResultCode(), RESULT_NONE);
}

// A thread count must be plain decimal digits, with surrounding spaces allowed. A sign, hex or
// trailing text gives 0, and anything above 64, even past 64 bits, gives 64. A test length of zero
// or less falls back to 15 seconds, and a huge one is capped at kMaxTestSeconds.
TEST(SpeedChain, ThreadCountsAndDurationsAreBounded) {
    struct Case {
        const wchar_t* text;
        int count;
    } cases[] = {{L"4", 4},  {L" 2 ", 2}, {L"", 0},    {L"-3", 0},  {L"0x10", 0},
                 {L"3a", 0}, {L"+2", 0},  {L"64", 64}, {L"65", 64}, {L"99999999999999999999", 64},
                 {L"0", 0},  {L"007", 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(tester::ParseThreadCount(c.text), c.count) << std::wstring(c.text).size();
    }
    EXPECT_EQ(tester::EffectiveTestSeconds(0), 15);
    EXPECT_EQ(tester::EffectiveTestSeconds(-5), 15);
    EXPECT_EQ(tester::EffectiveTestSeconds(10), 10);
    EXPECT_EQ(tester::EffectiveTestSeconds(1 << 30), tester::kMaxTestSeconds);
}

// The rule text is written as "PING" in any case, and any other text becomes "TCPDELAY".
// Candidates that share an address take results by position: the first h1 result goes to A, the
// second to B, and the failed ping writes 0. Keys come out sorted. An empty result list is written
// as an empty string, and with no rule nothing at all is written.
TEST(SpeedChain, NodeRequestJsonTable) {
    NodeRequestFacts ping;
    ping.regionId = L"320500";
    ping.account = L"宽带账号01";
    ping.rule = L"ping";
    ping.candidates = {{L"h1", L"", L"", L"A"}, {L"h1", L"", L"", L"B"}};
    ping.pingResults = {{L"h1", 12, true}, {L"h1", 0, false}};

    NodeRequestFacts tcp = ping;
    tcp.rule = L"TCPDELY";  // any other text is the TCP-delay form
    TcpDelaySample t;
    t.address = L"h1";
    t.responseTime = 40;
    t.domainResolution = 1;
    t.connectionElapsedTime = 2;
    t.firstPackElapsedTime = 37;
    tcp.tcpDelayResults = {t};

    NodeRequestFacts empty = ping;
    empty.pingResults.clear();

    NodeRequestFacts noAuth;
    noAuth.rule = L"PING";

    struct Case {
        const char* name;
        NodeRequestFacts facts;
        std::string json;
    } cases[] = {
        {"ping, equal addresses paired by position", ping,
         "{\"broadbandAccount\":\"宽带账号01\",\"pingResults\":[{\"nodeId\":\"A\",\"ping\":12},"
         "{\"nodeId\":\"B\",\"ping\":0}],\"rule\":\"PING\"}\n"},
        {"tcp delay", tcp,
         "{\"broadbandAccount\":\"宽带账号01\",\"rule\":\"TCPDELAY\",\"tcpDelayResults\":[{"
         "\"connectionElapsedTime\":2,\"domainResolution\":1,\"firstPackElapsedTime\":37,"
         "\"nodeId\":\"A\",\"responseTime\":40}]}\n"},
        {"empty list is an empty string", empty,
         "{\"broadbandAccount\":\"宽带账号01\",\"pingResults\":\"\",\"rule\":\"PING\"}\n"},
        {"no module 2", noAuth,
         "{\"broadbandAccount\":\"\",\"pingResults\":\"\",\"rule\":\"PING\"}\n"},
        {"no rule", NodeRequestFacts{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildNodeRequestJson(c.facts), c.json) << c.name;
    }
}

// Fields go in the order regionId, broadbandAccount, jsonStr, with values encoded, so "a&b"
// becomes a%26b. Without a rule the jsonStr field is left out, and empty facts give an empty body.
TEST(SpeedChain, NodeRequestBodyOrderAndEncoding) {
    NodeRequestFacts facts;
    facts.regionId = L"320500";
    facts.account = L"a&b";
    facts.rule = L"PING";
    std::wstring body = ComposeNodeRequestBody(facts);
    EXPECT_EQ(body.rfind(L"regionId=320500&broadbandAccount=a%26b&jsonStr=", 0), 0u)
        << tester::WideToUtf8(body);
    facts.rule.reset();
    EXPECT_EQ(ComposeNodeRequestBody(facts), L"regionId=320500&broadbandAccount=a%26b");
    EXPECT_EQ(ComposeNodeRequestBody(NodeRequestFacts{}), L"");
}

// AddConnection numbers connections 0, 1, 2 in order. Step 2 traced: connection 0 goes 100 to 180
// (+80), connection 1 goes 200 to 250 (+50), and connection 2 stays at 0, so the total is
// 300+130=430. The background size adds the second argument of each step, 10+20=30. In step 3,
// connection 1's lower count of 10 changes nothing. So each connection's deltas always sum to its
// last total, and those totals sum to the step total.
TEST(SpeedChain, StepArithmeticKeepsWhatEndedConnectionsReceived) {
    CDownloadMeter meter;
    EXPECT_EQ(meter.AddConnection(L"n1"), 0);
    EXPECT_EQ(meter.AddConnection(L"n1"), 1);
    EXPECT_EQ(meter.AddConnection(L"n2"), 2);
    using C = std::optional<std::int64_t>;
    // Step 1: all running.
    auto s1 = meter.RecordStep({C(100), C(200), C(0)}, 10, 1);
    EXPECT_EQ(s1.step, 1);
    EXPECT_EQ(s1.total, 300);
    EXPECT_EQ(s1.delta, 300);
    // Step 2: connection 1 ended between the steps with 250 bytes (its final
    // count), connection 2 never started and is not known.
    auto s2 = meter.RecordStep({C(180), C(250), std::nullopt}, 20, 2);
    EXPECT_EQ(s2.total, 430);
    EXPECT_EQ(s2.delta, 130);
    EXPECT_EQ(s2.backSize, 30);
    // Step 3: nothing known any more: totals hold, deltas are 0; a lower
    // count never lowers a total.
    auto s3 = meter.RecordStep({std::nullopt, C(10), std::nullopt}, 0, 0);
    EXPECT_EQ(s3.total, 430);
    EXPECT_EQ(s3.delta, 0);
    EXPECT_EQ(s3.backSize, 30);

    auto connections = meter.Connections();
    ASSERT_EQ(connections.size(), 3u);
    ASSERT_EQ(connections[1].samples.size(), 3u);
    EXPECT_EQ(connections[1].samples[1].total, 250);
    EXPECT_EQ(connections[1].samples[1].delta, 50);
    EXPECT_EQ(connections[1].samples[2].delta, 0);
    std::int64_t sum = 0;
    for (const auto& c : connections) {
        sum += c.samples.back().total;
        std::int64_t deltas = 0;
        for (const auto& s : c.samples) {
            deltas += s.delta;
        }
        EXPECT_EQ(deltas, c.samples.back().total);
    }
    EXPECT_EQ(sum, s3.total);
    EXPECT_EQ(meter.StepsDone(), 3);
    EXPECT_EQ(meter.InstantBytes(), 0);
    EXPECT_EQ(tester::FormatStepLog(s2, 10), L"2/10 down:130 size:430  bkgDown:20 bkgSize:30");
}

// Rates are truncated toward zero: NaN gives 0, and anything beyond the int32 range, infinities
// included, is clamped to INT32_MAX or INT32_MIN. The sizes are 64-bit, so kMaxTestSeconds steps
// at INT32_MAX still add up exactly.
TEST(SpeedChain, BackgroundRatesOutOfRangeAreTruncatedByTheRateRule) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double rate;
        std::int64_t stored;
    } cases[] = {
        {102400.99, 102400},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {inf, INT32_MAX},
        {-inf, INT32_MIN},
        {9223372036854775808.0, INT32_MAX},  // 2^63
        {1e300, INT32_MAX},
        {-0.5, 0},
    };
    for (const auto& c : cases) {
        CDownloadMeter meter;
        meter.AddConnection(L"n1");
        auto first = meter.RecordStep({std::int64_t{1}}, c.rate, c.rate);
        EXPECT_EQ(first.backDown, c.stored) << c.rate;
        EXPECT_EQ(first.backUp, c.stored) << c.rate;
        EXPECT_EQ(first.backSize, c.stored) << c.rate;
        // Accumulated over the longest test the size stays exact.
        StepRecord last = first;
        for (int step = 2; step <= tester::kMaxTestSeconds; ++step) {
            last = meter.RecordStep({std::int64_t{1}}, c.rate, c.rate);
        }
        EXPECT_EQ(last.backSize, c.stored * tester::kMaxTestSeconds) << c.rate;
    }
}

// Rates and sizes are written as strings, so 5000000000 stays exact past 32 bits. A lan connection
// gives dialType "router", otherwise "dial". Empty lists and unset fields such as the account are
// left out.
TEST(SpeedChain, SpeedResultJsonTable) {
    SpeedResultFacts full;
    full.lanConnection = true;
    full.processes = 3;
    full.devices = 2;
    full.account = L"宽带账号01";
    full.envPredetectId = L"EPD1";
    full.nodes = {{L"http://h/d", L"2", L"n1", L"r1", L"p1"}};
    CDownloadMeter meter;
    meter.AddConnection(L"n1");
    meter.AddConnection(L"n1");
    using C = std::optional<std::int64_t>;
    meter.RecordStep({C(5000000000LL), C(1)}, 7, 8);
    full.connections = meter.Connections();
    full.steps = meter.Steps();

    SpeedResultFacts bare;  // no module 2, 5, 7 or 8
    bare.isGuest = true;

    // A connection without a sample for step 1 and with two for step 2 (the
    // first counts), another with none for step 2 and a name to escape.
    SpeedResultFacts gaps;
    // Connection a has no step-1 sample and two step-2 samples, of which the first (20, 5) is used
    // and the 99s are ignored. Connection b has only a step-1 sample. Each missing sample is
    // written with empty curRate and curSize.
    gaps.connections = {{L"a", {{2, 20, 5}, {2, 99, 99}}}, {L"b\"节", {{1, 10, 10}}}};
    gaps.steps = {{1, 10, 10, 0, 0, 0}, {2, 30, 20, 0, 0, 0}};

    struct Case {
        const char* name;
        SpeedResultFacts facts;
        std::string json;
    } cases[] = {
        {"full", full,
         "{\"broadbandAccount\":\"宽带账号01\",\"carrierOperator\":\"\",\"cityName\":\"\","
         "\"devices\":2,\"dialType\":\"router\",\"envPredetectId\":\"EPD1\",\"isGuest\":false,"
         "\"nodeIds\":[{\"expectThreads\":\"2\",\"id\":\"n1\",\"nodeRegionId\":\"r1\","
         "\"passageId\":\"p1\"}],\"parentType\":\"pc\",\"processes\":3,\"provinceName\":\"\","
         "\"speedUp\":0,\"testSpeedType\":\"CLIENT\",\"tsDownList\":[{\"backDownRate\":\"7\","
         "\"backSize\":\"7\",\"backUpRate\":\"8\",\"curRate\":\"5000000001\",\"curSize\":"
         "\"5000000001\",\"threads\":[{\"curRate\":\"5000000000\",\"curSize\":\"5000000000\","
         "\"no\":0,\"nodeId\":\"n1\"},{\"curRate\":\"1\",\"curSize\":\"1\",\"no\":1,\"nodeId\":"
         "\"n1\"}],\"timerNo\":1}],\"version\":\"2015020201\"}\n"},
        {"samples missing or repeated", gaps,
         "{\"carrierOperator\":\"\",\"cityName\":\"\",\"devices\":0,\"dialType\":\"dial\","
         "\"isGuest\":false,\"parentType\":\"pc\",\"processes\":0,\"provinceName\":\"\","
         "\"speedUp\":0,\"testSpeedType\":\"CLIENT\",\"tsDownList\":[{\"backDownRate\":\"0\","
         "\"backSize\":\"0\",\"backUpRate\":\"0\",\"curRate\":\"10\",\"curSize\":\"10\","
         "\"threads\":[{\"curRate\":\"\",\"curSize\":\"\",\"no\":0,\"nodeId\":\"a\"},"
         "{\"curRate\":\"10\",\"curSize\":\"10\",\"no\":1,\"nodeId\":\"b\\\"节\"}],\"timerNo\":1},"
         "{\"backDownRate\":\"0\",\"backSize\":\"0\",\"backUpRate\":\"0\",\"curRate\":\"20\","
         "\"curSize\":\"30\",\"threads\":[{\"curRate\":\"5\",\"curSize\":\"20\",\"no\":0,"
         "\"nodeId\":\"a\"},{\"curRate\":\"\",\"curSize\":\"\",\"no\":1,\"nodeId\":\"b\\\"节\"}],"
         "\"timerNo\":2}],\"version\":\"2015020201\"}\n"},
        {"empty lists left out", bare,
         "{\"carrierOperator\":\"\",\"cityName\":\"\",\"devices\":0,\"dialType\":\"dial\","
         "\"isGuest\":true,\"parentType\":\"pc\",\"processes\":0,\"provinceName\":\"\","
         "\"speedUp\":0,\"testSpeedType\":\"CLIENT\",\"version\":\"2015020201\"}\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildSpeedResultJson(c.facts), c.json) << c.name;
    }
}

// i/4 names the first four connections n0 and the last two n1. Each step raises all six counts by
// 1000, so every step's curRate is 6000.
TEST(SpeedChain, FifteenStepsOfSixConnections) {
    SpeedResultFacts facts;
    CDownloadMeter meter;
    for (int i = 0; i < 6; ++i) {
        meter.AddConnection(L"n" + std::to_wstring(i / 4));
    }
    for (int s = 1; s <= 15; ++s) {
        meter.RecordStep(std::vector<std::optional<std::int64_t>>(6, s * 1000), 0, 0);
    }
    facts.connections = meter.Connections();
    facts.steps = meter.Steps();
    Json::Value doc;
    ASSERT_TRUE(Json::Reader().parse(BuildSpeedResultJson(facts), doc));
    ASSERT_EQ(doc["tsDownList"].size(), 15u);
    for (Json::ArrayIndex i = 0; i < 15; ++i) {
        EXPECT_EQ(doc["tsDownList"][i]["timerNo"].asInt(), int(i) + 1);
        ASSERT_EQ(doc["tsDownList"][i]["threads"].size(), 6u);
        EXPECT_EQ(doc["tsDownList"][i]["curRate"].asString(), "6000");
    }
    EXPECT_EQ(doc["tsDownList"][0]["threads"][5]["nodeId"].asString(), "n1");
}

// rate_avg and rate_top fill rateAvg and rateTop. A non-OK reply drops the rates, so downRateAvg
// is 0 again, and an unknown error text gives RESULT_OTHER. Even with no facts set, the request
// body starts with the encoded result JSON. Products come as (desc, name) pairs, with an empty
// desc when the attribute is missing.
TEST(SpeedChain, ResultReplyFieldsAndProducts) {
    CPostSpeedTestResult post;
    ASSERT_TRUE(post.ParseReply(
        "<r><result>OK</result><testspeedResult>达标</testspeedResult><resultId>TS1</resultId>"
        "<isStandards>1</isStandards><downRateAvg>2560</downRateAvg><downRateTop>3000</downRateTop>"
        "<rate_avg>100</rate_avg><rate_top>117</rate_top><inComplaint>0</inComplaint>"
        "<upRateTop>9</upRateTop><upRateAvg>4</upRateAvg></r>"));
    const auto& v = post.GetVerdict();
    EXPECT_EQ(v.testspeedResult, L"达标");
    EXPECT_EQ(v.resultId, L"TS1");
    EXPECT_EQ(v.isStandards, 1);
    EXPECT_EQ(v.downRateAvg, 2560);
    EXPECT_EQ(v.downRateTop, 3000);
    EXPECT_EQ(v.rateAvg, 100);
    EXPECT_EQ(v.rateTop, 117);
    EXPECT_EQ(v.inComplaint, L"0");
    EXPECT_EQ(v.upRateTop, 9);
    EXPECT_EQ(v.upRateAvg, 4);
    EXPECT_EQ(post.GetNextModuleId(), MODULE_NONE);
    ASSERT_TRUE(post.ParseReply("<r><result>Err_X</result><downRateAvg>5</downRateAvg></r>"));
    EXPECT_EQ(post.GetDownRateAvg(), 0);
    EXPECT_EQ(post.GetResultCode(), RESULT_OTHER);
    std::wstring body = post.GetRequestBody();
    EXPECT_EQ(body.rfind(L"testSpeedResultJsonStr=%7B%22carrierOperator", 0), 0u);

    CProductStandardRate products;
    ASSERT_TRUE(
        products.ParseReply("<r><result>OK</result><productList><p desc=\"20M 宽带\" name=\"P20\"/>"
                            "<q name=\"P50\"/></productList></r>"));
    ASSERT_EQ(products.GetProducts().size(), 2u);
    EXPECT_EQ(products.GetProducts()[0].first, L"20M 宽带");
    EXPECT_EQ(products.GetProducts()[1].second, L"P50");
    EXPECT_EQ(products.GetProducts()[1].first, L"");
}

// Only busy answers in a row count. The fourth gives GiveUp and starts a new count, and
// OnOtherReply also starts one.
TEST(SpeedChain, BusyRulesCountOnlyBusyAnswersInARow) {
    using A = CModServerBusy::BusyAction;
    CModServerBusy busy;
    // Four in a row: three waits, then the error page.
    EXPECT_EQ(busy.OnBusyReply(7), A::Wait);
    EXPECT_EQ(busy.GetRestartId(), 7);
    EXPECT_EQ(busy.OnBusyReply(7), A::Wait);
    EXPECT_EQ(busy.OnBusyReply(7), A::Wait);
    EXPECT_EQ(busy.GetBusyCount(), 3);
    EXPECT_EQ(busy.OnBusyReply(7), A::GiveUp);
    // The next run starts afresh: again three waits.
    EXPECT_EQ(busy.OnBusyReply(7), A::Wait);
    EXPECT_EQ(busy.OnBusyReply(7), A::Wait);
    // A good answer between busy ones ends the run.
    busy.OnOtherReply();
    EXPECT_EQ(busy.OnBusyReply(7), A::Wait);
    EXPECT_EQ(busy.OnBusyReply(7), A::Wait);
    EXPECT_EQ(busy.OnBusyReply(7), A::Wait);
    EXPECT_EQ(busy.OnBusyReply(7), A::GiveUp);
}

// Tick returns true on the tick that reaches 0. A negative wait is stored as 0, and a huge one is
// capped at kMaxWaitSeconds.
TEST(SpeedChain, BusyCountdown) {
    CBusyCountdown wait;
    wait.Start(3);
    EXPECT_EQ(wait.Maximum(), 3);
    EXPECT_FALSE(wait.Tick());
    EXPECT_EQ(wait.Remaining(), 2);
    EXPECT_FALSE(wait.Tick());
    EXPECT_TRUE(wait.Tick());
    EXPECT_EQ(wait.Remaining(), 0);
    wait.Start(0);  // no wait given: the next tick sends again, showing 0
    EXPECT_TRUE(wait.Tick());
    EXPECT_EQ(wait.Remaining(), 0);
    wait.Start(-4);
    EXPECT_EQ(wait.Maximum(), 0);
    wait.Start(1 << 30);
    EXPECT_EQ(wait.Maximum(), CBusyCountdown::kMaxWaitSeconds);
    EXPECT_EQ(BusyStartText(), L"<f 2><c #305c75>测试服务器繁忙状态</c></f>");
    EXPECT_EQ(
        BusyCountdownText(9),
        L"<f 2><c #305c75>测试服务器处于繁忙状态,请等待<c #fc6904>9</c>秒后开始自动测试。</c></f>");
}

// A host needs a scheme followed by "://". User info, port, path, query and fragment are cut off,
// so the "://" inside the query is ignored. IPv6 brackets are removed, while an unclosed bracket
// or an empty host gives empty text.
TEST(SpeedChain, PingTargetsAreHostsOfUrls) {
    struct Case {
        const wchar_t* url;
        const wchar_t* host;
    } cases[] = {{L"http://127.0.0.1:8080/testnode/probe/1", L"127.0.0.1"},
                 {L"http://user@node.test/x", L"node.test"},
                 {L"http://node.test", L"node.test"},
                 {L"127.0.0.1", L""},
                 {L"://x/", L""},
                 {L"http:///path", L""},
                 {L"", L""},
                 // The same rule serves the timing engine's address look-up.
                 {L"https://a.example:8443/p?q", L"a.example"},
                 {L"http://u:pw@127.0.0.1:81#f", L"127.0.0.1"},
                 {L"http://node.test?x=http://other.test/", L"node.test"},
                 {L"http://[::1]:80/", L"::1"},
                 {L"http://[::1", L""}};
    for (const auto& c : cases) {
        EXPECT_EQ(tester::HostOfUrl(c.url), c.host) << tester::WideToUtf8(c.url);
    }
}

}  // namespace
