/*
 * Runs the latency test over the candidates of the MODULE_ALL_SPEED_NODES module. GetRequestUrl
 * stops any earlier pass, clears the results and then picks the ping form or the TCP-delay form
 * from that module's rule. A finished ping pass arrives through OnPingDone and the engine's
 * announcements arrive through OnTestProgress. Both store their results under lock_ and then call
 * ReportProgress, which sets the result code and posts a module event. Readers take copies under
 * the same lock, and successorTaken_ lets GetNextModuleId hand out the next module once per run.
 */
#include "modules/AllNodesTestSpeed.h"

#include "app/Log.h"
#include "modules/GetAllTestSpeedNodes.h"
#include "modules/HttpTimingTransport.h"
#include "modules/ModuleManager.h"

CAllNodesTestSpeed::CAllNodesTestSpeed() : engine_(CreateHttpTimingTransport()) {}

CAllNodesTestSpeed::~CAllNodesTestSpeed() {
    // Both runners are stopped before the members go away, because their callbacks hold this
    // object.
    StopWork();
}

void CAllNodesTestSpeed::StopWork() {
    engine_.Stop();
    ping_.Stop();
}

int CAllNodesTestSpeed::GetNextModuleId() const {
    // exchange(true) lets the first successful call return the next module; every later call
    // returns MODULE_NONE until GetRequestUrl clears the flag.
    if (GetResultCode() != RESULT_OK || successorTaken_.exchange(true)) {
        return MODULE_NONE;
    }
    return MODULE_SPEED_TEST_NODES;
}

std::wstring CAllNodesTestSpeed::GetRequestUrl() {
    CModuleManager* manager = GetManager();
    auto* nodes =
        manager ? manager->FindModuleAs<CGetAllTestSpeedNodes>(MODULE_ALL_SPEED_NODES) : nullptr;
    if (!nodes) {
        return std::wstring();
    }
    // Both runners are stopped before the flag and the results are reset, so a late callback of
    // the previous pass cannot write into this one.
    engine_.Stop();
    ping_.Stop();
    successorTaken_ = false;
    SetResultCode(RESULT_IN_PROGRESS);
    {
        std::lock_guard<std::mutex> guard(lock_);
        pingResults_.clear();
        tcpResults_.clear();
    }
    // An empty rule means there is nothing to test, so the module finishes at once with RESULT_OK.
    if (nodes->GetRule().empty()) {
        ReportProgress(100);
    } else if (nodes->IsPingRule()) {
        StartPing(nodes->GetCandidates());
    } else {
        StartTcpDelay(nodes->GetCandidates());
    }
    // The reply is empty in every case, because the test runs on its own and reports through
    // module events.
    return std::wstring();
}

void CAllNodesTestSpeed::StartPing(const std::vector<tester::CandidateNode>& candidates) {
    // The form is set first so that GetProgressPercent and GetResultCount read the right results
    // while the pass runs.
    pingForm_ = true;
    if (candidates.empty()) {
        ReportProgress(100);
        return;
    }
    std::vector<std::wstring> targets;
    for (const auto& candidate : candidates) {
        targets.push_back(candidate.serverIp);
    }
    ping_.SetTargets(targets);
    ping_.SetDoneCallback([this] { OnPingDone(); });
    // An interval of 0 and one repeat send a single echo to each target.
    ping_.SetInterval(0);
    ping_.SetRepeatCount(1);
    // A failed start still completes the module, with whatever OnPingDone reads from the targets.
    if (!ping_.Start()) {
        OnPingDone();
    }
}

void CAllNodesTestSpeed::StartTcpDelay(const std::vector<tester::CandidateNode>& candidates) {
    pingForm_ = false;
    engine_.SetNotify(this);
    engine_.ClearTargets();
    for (const auto& candidate : candidates) {
        engine_.AddTarget(candidate.serverIp);
    }
    if (!engine_.Start()) {
        ReportProgress(100);  // no candidate: nothing to time
    }
}

int CAllNodesTestSpeed::OnTestProgress(const HttpTimingRecord& record, const std::wstring&) {
    // Records that are not finished are acknowledged with 1 and change nothing.
    if (record.status != TIMING_FINISHED) {
        return 1;
    }
    int count = engine_.GetTargetCount();
    int done = engine_.GetFinishedCount();
    // Results are copied only when the last candidate finishes; until then GetResultCount uses the
    // engine's finished count.
    if (done >= count) {
        std::vector<tester::TcpDelaySample> results;
        for (int i = 0; i < count; ++i) {
            HttpTimingRecord r = engine_.GetResult(i);
            tester::TcpDelaySample sample;
            sample.address = engine_.GetTarget(i);
            sample.responseTime = r.responseTime;
            sample.domainResolution = r.resolveTime;
            sample.connectionElapsedTime = r.connectTime;
            sample.firstPackElapsedTime = r.firstPacketTime;
            results.push_back(sample);
        }
        std::lock_guard<std::mutex> guard(lock_);
        tcpResults_ = std::move(results);
    }
    // Example: 3 of 4 finished gives 75 and keeps RESULT_IN_PROGRESS, while 4 of 4 gives 100 and
    // RESULT_OK.
    ReportProgress(count > 0 ? done * 100 / count : 100);
    return 1;
}

void CAllNodesTestSpeed::OnPingDone() {
    std::vector<tester::PingSample> results;
    for (const auto& target : ping_.GetTargets()) {
        results.push_back({target.text, target.echoMs, target.replied});
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        pingResults_ = std::move(results);
    }
    ReportProgress(100);
}

void CAllNodesTestSpeed::ReportProgress(int percent) {
    SetResultCode(percent >= 100 ? RESULT_OK : RESULT_IN_PROGRESS);
    if (CModuleManager* manager = GetManager()) {
        manager->PostModuleEvent(MODULE_ALL_NODES_TEST, 0);
    }
}

int CAllNodesTestSpeed::GetProgressPercent() const {
    // The ping form has no partial progress: it reads 0 until the pass is done and 100 after.
    if (pingForm_ || GetResultCode() == RESULT_OK) {
        return GetResultCode() == RESULT_OK ? 100 : 0;
    }
    int count = engine_.GetTargetCount();
    // Example: 2 of 5 candidates finished gives 40.
    return count > 0 ? engine_.GetFinishedCount() * 100 / count : 0;
}

int CAllNodesTestSpeed::GetResultCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    // The ping form counts its stored samples; the TCP form counts the engine's finished targets,
    // even before tcpResults_ is filled.
    return pingForm_ ? static_cast<int>(pingResults_.size()) : engine_.GetFinishedCount();
}

std::vector<tester::PingSample> CAllNodesTestSpeed::GetPingResults() const {
    std::lock_guard<std::mutex> guard(lock_);
    return pingResults_;
}

std::vector<tester::TcpDelaySample> CAllNodesTestSpeed::GetTcpResults() const {
    std::lock_guard<std::mutex> guard(lock_);
    return tcpResults_;
}
