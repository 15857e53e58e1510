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
    StopRun();
}

int CDownloadTestSpeed::GetNextModuleId() const {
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
    StopRun();
    successorTaken_ = false;
    meter_.Clear();
    requests_.clear();
    SetResultCode(RESULT_IN_PROGRESS);

    CModuleManager* manager = GetManager();
    auto* nodes =
        manager ? manager->FindModuleAs<CGetSpeedTestNodes>(MODULE_SPEED_TEST_NODES) : nullptr;
    bool preferWinInet = !::IsWindowsVistaOrGreater();
    if (nodes) {
        for (const auto& node : nodes->GetNodes()) {
            int count = tester::ParseThreadCount(node.thread);
            for (int i = 0;
                 i < count && static_cast<int>(requests_.size()) < tester::kMaxConnections; ++i) {
                auto* request = new Utils::CHttpCommunicate(L"GET", node.url);
                request->SetDiscardBody(true);
                request->SetProxyMode(Utils::PROXY_DIRECT);
                request->SetPreferWinInet(preferWinInet);
                int tag = meter_.AddConnection(node.id);
                request->SetObserver(this, tag);
                requests_.push_back(request);
            }
        }
    }
    duration_ = tester::EffectiveTestSeconds(nodes ? nodes->GetTestSpeedTimes() : 0);
    background_ =
        manager ? manager->FindModuleAs<CSpeedBackground>(MODULE_SPEED_BACKGROUND) : nullptr;
    finals_ = std::make_unique<std::atomic<std::int64_t>[]>(requests_.size());
    for (std::size_t i = 0; i < requests_.size(); ++i) {
        finals_[i] = -1;
    }
    for (auto*& request : requests_) {
        // A request that could not start is destroyed by the manager; its
        // connection simply stays at 0 bytes.
        if (!http_.AddRequest(request)) {
            request = nullptr;
        }
    }
    CreateStopEvent();
    SetInterval(0);
    SetRepeatCount(1);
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

void CDownloadTestSpeed::RecordFinal(Utils::CHttpCommunicate* request, int tag) {
    if (tag >= 0 && static_cast<std::size_t>(tag) < requests_.size()) {
        finals_[tag] = static_cast<std::int64_t>(request->GetBytesReceived());
    }
}

int CDownloadTestSpeed::OnHttpFailed(Utils::CHttpCommunicate* request, int tag) {
    RecordFinal(request, tag);
    return 1;
}

int CDownloadTestSpeed::OnHttpCompleted(Utils::CHttpCommunicate* request, int tag) {
    RecordFinal(request, tag);
    return 1;
}

void CDownloadTestSpeed::Step() {
    const int duration = duration_.load();
    const auto start = Clock::now();
    for (int k = 1; k <= duration; ++k) {
        // Deadlines, not pauses: each step closes exactly one second.
        auto deadline = start + std::chrono::seconds(k);
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        DWORD ms = wait.count() > 0 ? static_cast<DWORD>(wait.count()) : 0;
        if (::WaitForSingleObject(StopEvent(), ms) != WAIT_TIMEOUT || !IsRunning()) {
            return;
        }
        std::vector<std::optional<std::int64_t>> counts(requests_.size());
        for (std::size_t i = 0; i < requests_.size(); ++i) {
            // The final count is set before a request leaves the running
            // list, so a request no longer running has it (or never ran).
            std::int64_t final = finals_[i].load();
            if (final >= 0) {
                counts[i] = final;
            } else if (requests_[i]) {
                if (auto progress = http_.GetActiveProgress(requests_[i])) {
                    counts[i] = static_cast<std::int64_t>(progress->bytes);
                } else if ((final = finals_[i].load()) >= 0) {
                    counts[i] = final;
                }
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
        SetResultCode(k < duration ? RESULT_IN_PROGRESS : RESULT_OK);
        if (CModuleManager* manager = GetManager()) {
            manager->PostModuleEvent(MODULE_DOWNLOAD_TEST, 0);
        }
    }
    http_.StopAll();
}
