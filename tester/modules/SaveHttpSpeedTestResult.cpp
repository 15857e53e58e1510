/*
 * Builds the body that reports the website timings. GetRequestBody takes the account from the
 * authentication module and the per-site timings from CollectTimings. HttpTestSpeedResultJson
 * writes them as one JSON document, which becomes the body's single form field. Other modules are
 * reached only through the injected services, so without services the body has no account and no
 * results.
 */
#include "modules/SaveHttpSpeedTestResult.h"

#include "app/AppConfig.h"
#include "modules/Authentication.h"
#include "modules/DefaultWebsites.h"
#include "modules/HttpTestSpeedLevel.h"
#include "modules/JsonText.h"
#include "modules/ServerApi.h"
#include "modules/WebsiteTestSpeed.h"

std::string HttpTestSpeedResultJson(const std::wstring& account, bool lanConnection,
                                    const std::vector<HttpSiteTiming>* sites) {
    using tester::WideToUtf8;
    Json::Value doc(Json::objectValue);
    doc["isGuest"] = false;
    doc["provinceName"] = "";
    doc["cityName"] = "";
    doc["carrierOperator"] = "";
    doc["testSpeedType"] = "CLIENT";
    doc["version"] = "2015020201";
    doc["broadbandAccount"] = WideToUtf8(account);
    doc["dialType"] = lanConnection ? "router" : "dial";
    doc["speedUp"] = 10;
    // A null pointer leaves out the results member entirely, whereas complete data with zero sites
    // sends an empty array.
    if (sites) {
        Json::Value list(Json::arrayValue);
        for (const HttpSiteTiming& site : *sites) {
            Json::Value item(Json::objectValue);
            // A site without an id is sent as "0".
            item["siteId"] = WideToUtf8(site.siteId.empty() ? L"0" : site.siteId);
            item["url"] = WideToUtf8(site.url);
            item["siteIp"] = WideToUtf8(site.siteIp);
            item["responseTime"] = site.responseTime;
            item["domainResolution"] = site.domainResolution;
            item["connectionElapsedTime"] = site.connectionElapsedTime;
            item["firstPackElapsedTime"] = site.firstPackElapsedTime;
            item["levelId"] = WideToUtf8(site.levelId);
            list.append(std::move(item));
        }
        doc["httpTestSpeedResults"] = std::move(list);
    }
    return tester::CompactJson(doc);
}

std::wstring CSaveHttpSpeedTestResult::GetRequestUrl() {
    return tester::CommandUrl(GetHttpTestSpeedServletUrl(), L"saveHttpTestSpeed");
}

std::vector<HttpSiteTiming> CSaveHttpSpeedTestResult::CollectTimings(bool* complete) const {
    auto* timing = dynamic_cast<CWebsiteTestSpeed*>(Find(MODULE_WEBSITE_TEST));
    auto* levels = dynamic_cast<CHttpTestSpeedLevel*>(Find(MODULE_HTTP_SPEED_LEVEL));
    auto* websites = dynamic_cast<CDefaultWebsites*>(Find(MODULE_DEFAULT_WEBSITES));
    // complete is true only when all three modules are found; GetRequestBody sends results only in
    // that case.
    if (complete) {
        *complete = timing && levels && websites;
    }
    std::vector<HttpSiteTiming> out;
    // Without the timing module there is nothing to pair, even if the other two modules exist.
    if (!timing) {
        return out;
    }
    std::vector<WebsiteRecord> sites = timing->GetTimedSites();
    for (std::size_t i = 0; i < sites.size(); ++i) {
        // Results are fetched by index, so site i of the timed list is paired with result i of the
        // same run.
        HttpTimingRecord record = timing->GetResult(static_cast<int>(i));
        HttpSiteTiming site;
        site.siteId = sites[i].id;
        site.url = sites[i].url;
        site.siteIp = record.siteIp;
        site.responseTime = record.responseTime;
        site.domainResolution = record.resolveTime;
        site.connectionElapsedTime = record.connectTime;
        site.firstPackElapsedTime = record.firstPacketTime;
        // Without the level module, each site gets an empty level id.
        site.levelId = levels ? levels->GetLevelId(record.responseTime) : std::wstring();
        out.push_back(std::move(site));
    }
    return out;
}

std::wstring CSaveHttpSpeedTestResult::GetRequestBody() {
    std::wstring account;
    if (auto* auth = dynamic_cast<CAuthentication*>(Find(MODULE_AUTHENTICATION))) {
        account = auth->GetAccount();
    }
    bool complete = false;
    std::vector<HttpSiteTiming> sites = CollectTimings(&complete);
    // Without services, the connection counts as dial.
    bool lan = services_ && services_->IsLanConnection();
    std::wstring body;
    tester::AppendFormField(
        body, L"httpTSResultJsonStr",
        tester::Utf8ToWide(HttpTestSpeedResultJson(account, lan, complete ? &sites : nullptr)));
    return body;
}
