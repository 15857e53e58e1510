// Module 19: times every site of module 11 (the default sites, then the
// user's) one after another, each read whole, and posts an event per
// announced record: code 8 while sites remain, 1 once every site finished.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "modules/DefaultWebsites.h"
#include "modules/HttpTestSpeed.h"
#include "modules/Module.h"
#include "modules/ModuleServices.h"

class CWebsiteTestSpeed : public IThreadModule, public IHttpSpeedTestNotify {
public:
    // Without services no site is found and no event is posted.
    explicit CWebsiteTestSpeed(std::shared_ptr<IModuleServices> services = nullptr);
    // Stops the timing before anything else of the module goes.
    ~CWebsiteTestSpeed() override;

    int GetModuleId() const override { return MODULE_WEBSITE_TEST; }
    // Module 12 the first time it is asked after a start (or creation), 20
    // afterwards: however many events of a run arrive with code 1, the
    // window starts the successor once.
    int GetNextModuleId() const override;
    // Starts the timing and returns "". With no site at all the run ends at
    // once with code 1 and one event (LPARAM -1).
    std::wstring GetRequestUrl() override;
    // Stops the timing and waits for it; no announcement follows.
    void StopWork() override;
    // Event LPARAM: the record's index (GetResult gives its copy).
    int OnTestProgress(const HttpTimingRecord& record, const std::wstring& target) override;

    // The sites of the last start, in the order timed (index = record index).
    std::vector<WebsiteRecord> GetTimedSites() const;
    HttpTimingRecord GetResult(int i) const { return engine_.GetResult(i); }
    int GetFinishedCount() const { return engine_.GetFinishedCount(); }
    CHttpTestSpeed& Engine() { return engine_; }

private:
    std::shared_ptr<IModuleServices> services_;
    mutable std::mutex sitesMutex_;
    std::vector<WebsiteRecord> sites_;
    mutable std::atomic<bool> successorGiven_{false};
    CHttpTestSpeed engine_;
};
