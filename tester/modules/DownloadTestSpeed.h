// Module 8: the download throughput test. Opens every connection of every
// download node at once, and once a second (paced against start + k seconds)
// records what each connection received and what the rest of the PC
// received and sent (module 14). The connections are kept by id; one that
// has ended is counted with its final byte count, so nothing it received is
// lost.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/ThreadRun.h"
#include "modules/DownloadMeter.h"
#include "modules/Module.h"
#include "net/HttpCommunicate.h"

class CSpeedBackground;

class CDownloadTestSpeed : public IThreadModule, public CThreadRun {
public:
    CDownloadTestSpeed() : CThreadRun(L"download test") {}
    ~CDownloadTestSpeed() override;

    int GetModuleId() const override { return MODULE_DOWNLOAD_TEST; }
    // Module 9, handed out once per run: a queued progress event that
    // arrives after the final one cannot submit the result twice.
    int GetNextModuleId() const override;
    // Stops an earlier run, opens the connections and starts the steps.
    std::wstring GetRequestUrl() override;
    // Stops the steps and the connections and waits for them.
    void StopWork() override { StopRun(); }

    // All steps on the worker thread, paced by deadlines.
    void Step() override;

    int GetDuration() const { return duration_.load(); }
    int GetStepsDone() const { return meter_.StepsDone(); }
    std::int64_t GetInstantBytes() const { return meter_.InstantBytes(); }
    const tester::CDownloadMeter& GetMeter() const { return meter_; }

private:
    void StopRun();

    Utils::CHttpManager http_;
    tester::CDownloadMeter meter_;
    // One per connection, in the meter's order; empty for a connection
    // whose request could not start.
    std::vector<Utils::HttpRequestId> requests_;
    std::atomic<int> duration_{0};
    CSpeedBackground* background_ = nullptr;
    mutable std::atomic<bool> successorTaken_{false};
};
