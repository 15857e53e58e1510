/*
 * Runs the download test. GetRequestUrl stops any earlier run, builds one direct GET per node
 * thread up to tester::kMaxConnections, registers each one with the meter in the same order and
 * starts the worker thread. Step then reads the byte counts and background rates once a second for
 * duration_ seconds and records them in the meter. After each step it posts a module event, with
 * RESULT_OK on the last step. successorTaken_ hands out the next module once per run.
 */
#include "modules/DownloadTestSpeed.h"

#include <versionhelpers.h>

#include <chrono>

#include "app/Log.h"
#include "modules/GetSpeedTestNodes.h"
#include "modules/ModuleManager.h"
#include "modules/SpeedBackground.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

CDownloadTestSpeed::~CDownloadTestSpeed() {
    // The run is stopped before the members go away, because the worker thread uses them.
    StopRun();
}

int CDownloadTestSpeed::GetNextModuleId() const {
    // The first successful call gets MODULE_POST_RESULT; later calls get MODULE_NONE until
    // GetRequestUrl clears the flag.
    if (GetResultCode() != RESULT_OK || successorTaken_.exchange(true)) {
        return MODULE_NONE;
    }
    return MODULE_POST_RESULT;
}

void CDownloadTestSpeed::StopRun() {
    Stop();
    http_.StopAll();
}

std::wstring CDownloadTestSpeed::GetRequestUrl() {
    // The earlier run stops before the meter and the ids are cleared, so its thread cannot record
    // into the new run.
    StopRun();
    successorTaken_ = false;
    meter_.Clear();
    requests_.clear();
    SetResultCode(RESULT_IN_PROGRESS);

    CModuleManager* manager = GetManager();
    auto* nodes =
        manager ? manager->FindModuleAs<CGetSpeedTestNodes>(MODULE_SPEED_TEST_NODES) : nullptr;
    bool preferWinInet = !::IsWindowsVistaOrGreater();
    std::vector<std::unique_ptr<Utils::CHttpCommunicate>> connections;
    if (nodes) {
        for (const auto& node : nodes->GetNodes()) {
            int count = tester::ParseThreadCount(node.thread);
            for (int i = 0;
                 i < count && static_cast<int>(connections.size()) < tester::kMaxConnections; ++i) {
                auto request = std::make_unique<Utils::CHttpCommunicate>(L"GET", node.url);
                request->SetDiscardBody(true);
                request->SetProxyMode(Utils::PROXY_DIRECT);
                request->SetPreferWinInet(preferWinInet);
                // Meter indexes follow the order of connections, and so the order of requests_,
                // which Step relies on to match counts to connections.
                meter_.AddConnection(node.id);
                connections.push_back(std::move(request));
            }
        }
    }
    // Without the nodes module, the test length is whatever EffectiveTestSeconds gives for 0.
    duration_ = tester::EffectiveTestSeconds(nodes ? nodes->GetTestSpeedTimes() : 0);
    background_ =
        manager ? manager->FindModuleAs<CSpeedBackground>(MODULE_SPEED_BACKGROUND) : nullptr;
    for (auto& request : connections) {
        // A request that could not start gets an empty id; its connection
        // simply stays at 0 bytes.
        requests_.push_back(http_.AddRequest(std::move(request)));
    }
    CreateStopEvent();
    SetInterval(0);
    SetRepeatCount(1);
    // A thread that cannot start still completes the module with RESULT_OK and no steps, so the
    // module chain moves on.
    if (!Start()) {
        LogErrorTo(L"SpeedTest", L"the step thread did not start");
        http_.StopAll();
        SetResultCode(RESULT_OK);
        if (manager) {
            manager->PostModuleEvent(MODULE_DOWNLOAD_TEST, 0);
        }
    }
    return std::wstring();
}

void CDownloadTestSpeed::Step() {
    const int duration = duration_.load();
    const auto start = Clock::now();
    for (int k = 1; k <= duration; ++k) {
        // Deadlines, not pauses: each step closes exactly one second.
        auto deadline = start + std::chrono::seconds(k);
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // A step that is already late waits 0 ms and records at once, so one slow step does not
        // push the later steps back.
        DWORD ms = wait.count() > 0 ? static_cast<DWORD>(wait.count()) : 0;
        // Any result but a timeout (a signalled stop or a failed wait) ends the steps without
        // posting.
        if (::WaitForSingleObject(StopEvent(), ms) != WAIT_TIMEOUT || !IsRunning()) {
            return;
        }
        std::vector<std::optional<std::int64_t>> counts(requests_.size());
        for (std::size_t i = 0; i < requests_.size(); ++i) {
            // Live while the connection runs, final once it has ended.
            if (auto count = http_.GetTransferCount(requests_[i])) {
                counts[i] = static_cast<std::int64_t>(count->bytes);
            }
        }
        double received = 0;
        double sent = 0;
        if (background_) {
            background_->SampleRates(received, sent);
        }
        tester::StepRecord record = meter_.RecordStep(counts, received, sent);
        LogInfoTo(L"SpeedTest", L"%s", tester::FormatStepLog(record, duration).c_str());
        // Stopped meanwhile: whoever stopped the steps waits for this thread
        // and may hold what a post would need.
        if (!IsRunning()) {
            return;
        }
        // Only the last step reports RESULT_OK: with a duration of 10, steps 1 to 9 report
        // RESULT_IN_PROGRESS.
        SetResultCode(k < duration ? RESULT_IN_PROGRESS : RESULT_OK);
        if (CModuleManager* manager = GetManager()) {
            manager->PostModuleEvent(MODULE_DOWNLOAD_TEST, 0);
        }
    }
    // Connections are closed here only after a full run; an early return leaves that to StopRun.
    http_.StopAll();
}
