#include "modules/AllNodesTestSpeed.h"

#include "app/Log.h"
#include "modules/GetAllTestSpeedNodes.h"
#include "modules/ModuleManager.h"

CAllNodesTestSpeed::~CAllNodesTestSpeed() {
    ping_.Stop();
}

int CAllNodesTestSpeed::GetNextModuleId() const {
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
    ping_.Stop();
    successorTaken_ = false;
    SetResultCode(RESULT_IN_PROGRESS);
    {
        std::lock_guard<std::mutex> guard(lock_);
        pingResults_.clear();
        tcpResults_.clear();
    }
    if (nodes->GetRule().empty()) {
        ReportProgress(100);
    } else if (nodes->IsPingRule()) {
        StartPing(nodes->GetCandidates());
    } else {
        StartTcpDelay(nodes->GetCandidates());
    }
    return std::wstring();
}

void CAllNodesTestSpeed::StartPing(const std::vector<tester::CandidateNode>& candidates) {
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
    ping_.SetInterval(0);
    ping_.SetRepeatCount(1);
    if (!ping_.Start()) {
        OnPingDone();
    }
}

void CAllNodesTestSpeed::StartTcpDelay(const std::vector<tester::CandidateNode>& candidates) {
    pingForm_ = false;
    // The website timing engine is not part of this build yet: the form
    // ends at once without timings, so the chain goes on to module 7 with
    // an empty "tcpDelayResults".
    LogInfoTo(L"AllNodesTestSpeed", L"TCP-delay form: %d candidates, no timing engine",
              static_cast<int>(candidates.size()));
    ReportProgress(100);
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
    return GetResultCode() == RESULT_OK ? 100 : 0;
}

int CAllNodesTestSpeed::GetResultCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(pingForm_ ? pingResults_.size() : tcpResults_.size());
}

std::vector<tester::PingSample> CAllNodesTestSpeed::GetPingResults() const {
    std::lock_guard<std::mutex> guard(lock_);
    return pingResults_;
}

std::vector<tester::TcpDelaySample> CAllNodesTestSpeed::GetTcpResults() const {
    std::lock_guard<std::mutex> guard(lock_);
    return tcpResults_;
}
