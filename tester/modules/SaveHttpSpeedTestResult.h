// Module 12: sends the website timings ("saveHttpTestSpeed"), one JSON
// document in the form field "httpTSResultJsonStr".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "modules/Module.h"
#include "modules/ModuleServices.h"

// One timed site as the document carries it.
struct HttpSiteTiming {
    std::wstring siteId;  // "0" when the site has no id
    std::wstring url;
    std::wstring siteIp;
    int responseTime = 0;
    int domainResolution = 0;
    int connectionElapsedTime = 0;
    int firstPackElapsedTime = 0;
    std::wstring levelId;
};

// The document: compact JSON, members in key order, UTF-8, one line feed.
// Without `sites` the member "httpTestSpeedResults" is left out.
std::string HttpTestSpeedResultJson(const std::wstring& account, bool lanConnection,
                                    const std::vector<HttpSiteTiming>* sites);

class CSaveHttpSpeedTestResult : public IRequestModule {
public:
    // Without services the document has no results and "dialType" "dial".
    explicit CSaveHttpSpeedTestResult(std::shared_ptr<IModuleServices> services = nullptr)
        : services_(std::move(services)) {}

    int GetModuleId() const override { return MODULE_SAVE_HTTP_RESULT; }
    std::wstring GetRequestUrl() override;
    // "httpTSResultJsonStr=" + the document, form-encoded. Pairs site i of
    // module 19's run with its record i; results only when modules 11, 13
    // and 19 exist.
    std::wstring GetRequestBody() override;
    // The timings as the body carries them (empty without module 19).
    std::vector<HttpSiteTiming> CollectTimings(bool* complete) const;

private:
    IModule* Find(int id) const {
        return services_ ? services_->FindModule(GetManager(), id) : nullptr;
    }

    std::shared_ptr<IModuleServices> services_;
};
