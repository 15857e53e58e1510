/*
 * Runs the website timing on a CHttpTestSpeed engine set for sequential, whole-body timing with IP
 * look-up. GetRequestUrl gathers the sites, resets the module and starts the engine. The engine
 * reports each record to OnTestProgress, which updates the result code and posts an event.
 */
#include "modules/WebsiteTestSpeed.h"

CWebsiteTestSpeed::CWebsiteTestSpeed(std::shared_ptr<IModuleServices> services)
    : services_(std::move(services)),
      engine_(services_ ? services_->CreateTimingTransport() : nullptr) {
    engine_.SetFullDownload(true);
    engine_.SetResolveIp(true);
    engine_.SetSequential(true);
    engine_.SetNotify(this);
}

CWebsiteTestSpeed::~CWebsiteTestSpeed() {
    StopWork();
}

void CWebsiteTestSpeed::StopWork() {
    engine_.Stop();
}

int CWebsiteTestSpeed::GetNextModuleId() const {
    // exchange sets the flag and returns its old value, so only the first call after a start sees
    // false.
    return successorGiven_.exchange(true) ? MODULE_NONE : MODULE_SAVE_HTTP_RESULT;
}

std::wstring CWebsiteTestSpeed::GetRequestUrl() {
    // Stops any earlier run before its targets are replaced.
    engine_.Stop();
    std::vector<WebsiteRecord> sites;
    if (auto* list = dynamic_cast<CDefaultWebsites*>(
            services_ ? services_->FindModule(GetManager(), MODULE_DEFAULT_WEBSITES) : nullptr)) {
        sites = list->GetDefaultSites();
        // Default sites come first, then the user's; record indexes follow this combined order.
        sites.insert(sites.end(), list->GetUserSites().begin(), list->GetUserSites().end());
    }
    Reset();
    successorGiven_ = false;
    {
        std::lock_guard<std::mutex> lock(sitesMutex_);
        sites_ = sites;
    }
    engine_.ClearTargets();
    engine_.ClearResults();
    for (const WebsiteRecord& site : sites) {
        engine_.AddTarget(site.url);
    }
    // When the engine does not start, the run ends here with RESULT_OK and one event carrying -1.
    if (!engine_.Start()) {
        SetResultCode(RESULT_OK);
        if (services_) {
            services_->PostModuleEvent(GetManager(), MODULE_WEBSITE_TEST, -1);
        }
    }
    return std::wstring();
}

int CWebsiteTestSpeed::OnTestProgress(const HttpTimingRecord& record, const std::wstring&) {
    // Announcements of one engine come one at a time with a growing finished
    // count, so the code only ever goes from 8 to 1 within a run.
    bool done = engine_.GetFinishedCount() >= engine_.GetTargetCount();
    // The code is rewritten only when every target has finished, to RESULT_OK, or while it is not
    // RESULT_OK, to RESULT_IN_PROGRESS. Once it is RESULT_OK, no later record of the run sets it
    // back.
    if (done || GetResultCode() != RESULT_OK) {
        SetResultCode(done ? RESULT_OK : RESULT_IN_PROGRESS);
    }
    if (services_) {
        services_->PostModuleEvent(GetManager(), MODULE_WEBSITE_TEST, record.index);
    }
    return 1;
}

std::vector<WebsiteRecord> CWebsiteTestSpeed::GetTimedSites() const {
    std::lock_guard<std::mutex> lock(sitesMutex_);
    return sites_;
}
