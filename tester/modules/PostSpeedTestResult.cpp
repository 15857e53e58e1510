#include "modules/PostSpeedTestResult.h"

#include "app/AppConfig.h"
#include "modules/JsonText.h"
#include "modules/ServerApi.h"

namespace {

std::string Utf8(const std::wstring& text) {
    return tester::WideToUtf8(text);
}

Json::Value ThreadsOfStep(const std::vector<tester::ConnectionRecord>& connections, int step) {
    Json::Value threads(Json::arrayValue);
    for (std::size_t i = 0; i < connections.size(); ++i) {
        Json::Value item(Json::objectValue);
        item["no"] = static_cast<Json::UInt>(i);
        item["nodeId"] = Utf8(connections[i].nodeId);
        item["curRate"] = "";
        item["curSize"] = "";
        for (const auto& sample : connections[i].samples) {
            if (sample.step == step) {
                item["curRate"] = tester::DecimalText(sample.delta);
                item["curSize"] = tester::DecimalText(sample.total);
                break;
            }
        }
        threads.append(item);
    }
    return threads;
}

}  // namespace

std::string BuildSpeedResultJson(const SpeedResultFacts& facts) {
    Json::Value doc(Json::objectValue);
    doc["parentType"] = "pc";
    doc["testSpeedType"] = "CLIENT";
    doc["dialType"] = facts.lanConnection ? "router" : "dial";
    doc["version"] = "2015020201";
    doc["speedUp"] = 0;
    doc["processes"] = facts.processes;
    doc["devices"] = facts.devices;
    doc["isGuest"] = facts.isGuest;
    doc["provinceName"] = "";
    doc["cityName"] = "";
    doc["carrierOperator"] = "";
    if (facts.account) {
        doc["broadbandAccount"] = Utf8(*facts.account);
    }
    if (facts.envPredetectId) {
        doc["envPredetectId"] = Utf8(*facts.envPredetectId);
    }
    for (const auto& node : facts.nodes) {
        Json::Value item(Json::objectValue);
        item["id"] = Utf8(node.id);
        item["nodeRegionId"] = Utf8(node.regionId);
        item["passageId"] = Utf8(node.passageId);
        item["expectThreads"] = Utf8(node.thread);
        doc["nodeIds"].append(item);
    }
    for (const auto& step : facts.steps) {
        Json::Value item(Json::objectValue);
        item["timerNo"] = step.step;
        item["backDownRate"] = tester::DecimalText(step.backDown);
        item["backUpRate"] = tester::DecimalText(step.backUp);
        item["backSize"] = tester::DecimalText(step.backSize);
        item["curRate"] = tester::DecimalText(step.delta);
        item["curSize"] = tester::DecimalText(step.total);
        if (!facts.connections.empty()) {
            item["threads"] = ThreadsOfStep(facts.connections, step.step);
        }
        doc["tsDownList"].append(item);
    }
    return tester::CompactJson(doc);
}

void CPostSpeedTestResult::Reset() {
    IModule::Reset();
    verdict_ = SpeedResultReply();
}

std::wstring CPostSpeedTestResult::GetRequestUrl() {
    return tester::CommandUrl(GetTestSpeedServletUrl(), L"saveTestSpeed");
}

std::wstring CPostSpeedTestResult::GetRequestBody() {
    SpeedResultFacts facts;
    if (source_) {
        facts = source_->Collect(GetManager());
    }
    std::wstring body;
    tester::AppendFormField(body, L"testSpeedResultJsonStr",
                            tester::Utf8ToWide(BuildSpeedResultJson(facts)));
    return body;
}

std::unique_ptr<ModuleReply> CPostSpeedTestResult::ReadReply(const char* text) const {
    auto reply = std::make_unique<SpeedResultReply>();
    pugi::xml_document doc;
    pugi::xml_node root = ReadReplyBase(text, doc, *reply);
    if (!root || reply->code != RESULT_OK) {
        return reply;
    }
    reply->testspeedResult = tester::GetChildText(root, "testspeedResult");
    reply->resultId = tester::GetChildText(root, "resultId");
    reply->inComplaint = tester::GetChildText(root, "inComplaint");
    reply->isStandards = tester::GetChildInt(root, "isStandards");
    reply->rateAvg = tester::GetChildInt(root, "rate_avg");
    reply->rateTop = tester::GetChildInt(root, "rate_top");
    reply->downRateAvg = tester::GetChildInt(root, "downRateAvg");
    reply->downRateTop = tester::GetChildInt(root, "downRateTop");
    reply->upRateAvg = tester::GetChildInt(root, "upRateAvg");
    reply->upRateTop = tester::GetChildInt(root, "upRateTop");
    return reply;
}

void CPostSpeedTestResult::ApplyReply(const ModuleReply& reply) {
    IModule::ApplyReply(reply);
    if (const auto* own = dynamic_cast<const SpeedResultReply*>(&reply)) {
        verdict_ = *own;
    }
}
