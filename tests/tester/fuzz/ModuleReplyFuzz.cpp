// Server replies: the same bytes are delivered through the module table, as a
// request thread hands a body to the module that sent the command, to every
// module id; the reply is taken on the "UI thread" and the window's readings
// of it (texts, scales, countdowns, grades) stay within their bounds.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "modules/Authentication.h"
#include "modules/DefaultWebsites.h"
#include "modules/EnvironmentReport.h"
#include "modules/GetAllTestSpeedNodes.h"
#include "modules/GetSpeedTestNodes.h"
#include "modules/HttpTestSpeedLevel.h"
#include "modules/ModServerBusy.h"
#include "modules/ModUserAuthMode.h"
#include "modules/ModuleFactory.h"
#include "modules/ModuleTable.h"
#include "modules/PostSpeedTestResult.h"
#include "modules/ProductStandardRate.h"
#include "modules/SpeedTestData.h"
#include "ui/WindowRules.h"

namespace {

// Stops the process with a trap, so the fuzzer records a failed rule as a crash together with the
// input that caused it.
void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// Passes the parsed download rate to both text builders. Nothing is compared here: only a crash or
// sanitizer report inside them counts as a finding.
void ShowAuthentication(const CAuthentication& m) {
    tester::BroadbandText(m.GetDownRate());
    tester::ResultConclusionText(m.GetDownRate());
}

void ShowCandidates(const CGetAllTestSpeedNodes& m) {
    // Every candidate the reply produced must be found again through its own server address.
    Check(m.GetCandidates().size() <= tester::kMaxCandidates);
    // The result is discarded; the call is made only to run the code on the parsed data.
    m.IsPingRule();
    for (const auto& c : m.GetCandidates()) {
        Check(m.FindCandidate(c.serverIp) != nullptr);
    }
}

// Checks the download plan: each node's thread text parses to 0..kMaxThreadsPerNode, and the
// effective test time is at least one second and within kMaxTestSeconds.
void ShowDownloadPlan(const CGetSpeedTestNodes& m) {
    Check(m.GetNodes().size() <= tester::kMaxDownloadNodes);
    for (const auto& node : m.GetNodes()) {
        const int threads = tester::ParseThreadCount(node.thread);
        Check(threads >= 0 && threads <= tester::kMaxThreadsPerNode);
    }
    const int seconds = tester::EffectiveTestSeconds(m.GetTestSpeedTimes());
    Check(seconds > 0 && seconds <= tester::kMaxTestSeconds);
    // The server's wait time drives a countdown. The countdown's maximum must lie in
    // 0..kMaxWaitSeconds, whatever the reply sent.
    CBusyCountdown countdown;
    countdown.Start(m.GetWaitSeconds());
    Check(countdown.Maximum() >= 0 && countdown.Maximum() <= CBusyCountdown::kMaxWaitSeconds);
    int ticks = 0;
    // Tick returns true once the countdown is over. Counting the ticks traps a countdown that
    // would run past kMaxWaitSeconds ticks, or one that never ends.
    while (!countdown.Tick()) {
        Check(++ticks <= CBusyCountdown::kMaxWaitSeconds);
        Check(countdown.Remaining() >= 0);
        tester::BusyLabelText(tester::BusyPhase::Ticking, countdown.Remaining());
    }
}

void ShowResult(const CPostSpeedTestResult& m) {
    // Both rates are brace-initialised to int64, so the list has one element type. The average and
    // the top rate then go through the same scale and table checks.
    for (const std::int64_t avg :
         {std::int64_t{m.GetDownRateAvg()}, std::int64_t{m.GetDownRateTop()}}) {
        const double bandwidth = tester::BandwidthEstimate(avg);
        const tester::ReferenceScale scale = tester::MapReferenceScale(bandwidth);
        // The scale must have a picture and a position inside the result bar for any rate the
        // server sends.
        Check(scale.picture != nullptr && scale.position >= 0 &&
              scale.position <= tester::kResultBarMax);
        tester::ReferenceScaleLogLine(scale, bandwidth);
        tester::SpeedTableText(avg);
    }
    tester::ResultTitleText(m.GetDownRateAvg(), m.GetDownRateTop());
}

void ShowWebsites(const CDefaultWebsites& m) {
    Check(m.GetDefaultSites().size() <= CDefaultWebsites::kMaxDefaultSites);
    for (const auto& site : m.GetDefaultSites()) {
        // A listed address is never added a second time.
        const tester::WebsiteAdd add = tester::DecideWebsiteAdd(site.url, &m);
        // RefuseFull is ruled out as well as Add. Even a full list has to refuse an address it
        // already holds for some reason other than fullness.
        Check(add != tester::WebsiteAdd::Add && add != tester::WebsiteAdd::RefuseFull);
        tester::WebsiteAddMessage(add);
    }
}

void ShowGrades(const CHttpTestSpeedLevel& m) {
    const auto& levels = m.GetLevels();
    Check(levels.size() <= CHttpTestSpeedLevel::kMaxLevels);
    // Levels must be in non-decreasing order of delay; equal delays pass the less-than comparison.
    Check(std::is_sorted(levels.begin(), levels.end(),
                         [](const auto& a, const auto& b) { return a.delay < b.delay; }));
    // Grades one time value. FindLevel must give -1 or a valid index, and the percentage must be
    // 0..100. The name, id and colour getters are called only to run their code.
    auto grade = [&m](int t) {
        const int found = m.FindLevel(t);
        Check(found >= -1 && found < static_cast<int>(m.GetLevels().size()));
        m.GetLevelName(t);
        m.GetLevelId(t);
        m.GetLevelColor(t);
        const int percent = m.GetLevelPercent(t);
        Check(percent >= 0 && percent <= 100);
        tester::TimingTimeText(t);
    };
    // Fixed extremes, including INT_MIN and INT_MAX, reach any arithmetic the level lookups do on
    // the time value.
    for (const int t : {-1, 0, 1, 999999, INT_MAX, INT_MIN}) {
        grade(t);
    }
    for (const auto& level : levels) {
        ParseLevelColor(level.color);
        grade(level.delay);
        // Each boundary is also graded one below and one above. For a delay of 100 that is 100, 99
        // and 101. The guards stop the step at INT_MIN or INT_MAX from overflowing, and grade the
        // boundary itself again instead.
        grade(level.delay > INT_MIN ? level.delay - 1 : level.delay);
        grade(level.delay < INT_MAX ? level.delay + 1 : level.delay);
    }
}

// The static_casts rely on the module with each id being of the matching class. Ids without a case
// are only put through the request cycle.
void Show(IModule& module) {
    switch (module.GetModuleId()) {
        case MODULE_USER_AUTH_MODE:
            static_cast<CModUserAuthMode&>(module).IsAccountRequired();
            break;
        case MODULE_AUTHENTICATION:
            ShowAuthentication(static_cast<CAuthentication&>(module));
            break;
        case MODULE_ALL_SPEED_NODES:
            ShowCandidates(static_cast<CGetAllTestSpeedNodes&>(module));
            break;
        case MODULE_SPEED_TEST_NODES:
            ShowDownloadPlan(static_cast<CGetSpeedTestNodes&>(module));
            break;
        case MODULE_POST_RESULT:
            ShowResult(static_cast<CPostSpeedTestResult&>(module));
            break;
        case MODULE_STANDARD_RATE:
            // For the standard rates, only the number of products is checked.
            Check(static_cast<CProductStandardRate&>(module).GetProducts().size() <=
                  tester::kMaxProducts);
            break;
        case MODULE_DEFAULT_WEBSITES:
            ShowWebsites(static_cast<CDefaultWebsites&>(module));
            break;
        case MODULE_HTTP_SPEED_LEVEL:
            ShowGrades(static_cast<CHttpTestSpeedLevel&>(module));
            break;
        default:
            break;
    }
}

}  // namespace

// Builds a table of every module CreateModule gives for ids 0 to MODULE_NONE. It then runs one
// full request cycle for each request module, all with the same body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The transport hands the body over as a terminated text.
    const std::string body(reinterpret_cast<const char*>(data), size);
    CModuleTable table;
    for (int id = 0; id <= MODULE_NONE; ++id) {
        if (std::unique_ptr<IModule> module = CreateModule(id)) {
            table.Add(std::move(module));
        }
    }
    // Posting always succeeds, so each delivery leaves an event for TakeEvent to collect.
    const CModuleTable::PostEvent post = [](const ModuleTicket&) { return true; };
    for (int id = 0; id <= MODULE_NONE; ++id) {
        IModule* module = table.Find(id);
        if (!module || KindOfModule(id) != ModuleKind::Request) {
            continue;
        }
        // Each id is requested once, so a request can always be started here.
        Check(table.BeginRequest(id));
        bool parsed = false;
        // DeliverReply gets only the pointer and no length. An embedded NUL therefore ends the
        // reply the module sees.
        IModule* target = table.DeliverReply(id, body.c_str(), post, &parsed);
        // The event taken on the UI side under the module's ticket must be the very module the
        // reply was delivered to.
        Check(target != nullptr && table.TakeEvent(table.CurrentTicket(id)) == target);
        // Once the reply is delivered, the module must no longer be marked as running.
        Check(!table.IsRunning(id));
        const int code = target->GetResultCode();
        // A parsed reply must leave a code in RESULT_OK..RESULT_OTHER. A reply that failed to
        // parse must leave RESULT_NONE.
        Check(parsed ? code >= RESULT_OK && code <= RESULT_OTHER : code == RESULT_NONE);
        target->GetNextModuleId();
        Show(*target);
    }
    return 0;
}
