/*
 * Builds the node request from facts gathered when the body is built, then reads the reply into
 * download nodes, test duration, thread count and server time, or into a wait time when the server
 * is busy. The body functions are free functions, so the body depends only on the facts; the
 * module supplies those facts through its source and copies a parsed reply in ApplyReply.
 */
#include "modules/GetSpeedTestNodes.h"

#include "app/AppConfig.h"
#include "modules/JsonText.h"
#include "modules/ServerApi.h"

namespace {

std::string Utf8(const std::wstring& text) {
    return tester::WideToUtf8(text);
}

std::string NodeIdOf(const NodeRequestFacts& facts, std::size_t i) {
    // A result with no matching candidate gets an empty node id rather than being dropped.
    return i < facts.candidates.size() ? Utf8(facts.candidates[i].id) : std::string();
}

}  // namespace

std::string BuildNodeRequestJson(const NodeRequestFacts& facts) {
    // With no rule there is nothing to report, and the empty text tells ComposeNodeRequestBody to
    // leave out jsonStr.
    if (!facts.rule || facts.rule->empty()) {
        return std::string();
    }
    Json::Value doc(Json::objectValue);
    doc["broadbandAccount"] = facts.account ? Utf8(*facts.account) : std::string();
    // Any rule other than PING, in any letter case, is sent as TCPDELAY.
    if (tester::EqualsNoCase(*facts.rule, L"PING")) {
        doc["rule"] = "PING";
        Json::Value list(Json::arrayValue);
        for (std::size_t i = 0; i < facts.pingResults.size(); ++i) {
            Json::Value item(Json::objectValue);
            item["nodeId"] = NodeIdOf(facts, i);
            item["ping"] = facts.pingResults[i].echoMs;
            list.append(item);
        }
        // An empty result list is sent as an empty string, not as an empty array.
        doc["pingResults"] = list.empty() ? Json::Value("") : list;
    } else {
        doc["rule"] = "TCPDELAY";
        Json::Value list(Json::arrayValue);
        for (std::size_t i = 0; i < facts.tcpDelayResults.size(); ++i) {
            const auto& r = facts.tcpDelayResults[i];
            Json::Value item(Json::objectValue);
            item["nodeId"] = NodeIdOf(facts, i);
            item["responseTime"] = Json::Int64(r.responseTime);
            item["domainResolution"] = Json::Int64(r.domainResolution);
            item["connectionElapsedTime"] = Json::Int64(r.connectionElapsedTime);
            item["firstPackElapsedTime"] = Json::Int64(r.firstPackElapsedTime);
            list.append(item);
        }
        doc["tcpDelayResults"] = list.empty() ? Json::Value("") : list;
    }
    return tester::CompactJson(doc);
}

std::wstring ComposeNodeRequestBody(const NodeRequestFacts& facts) {
    std::wstring body;
    // Fields appear in this order, and each is left out when its fact is absent.
    if (facts.regionId) {
        tester::AppendFormField(body, L"regionId", *facts.regionId);
    }
    if (facts.account) {
        tester::AppendFormField(body, L"broadbandAccount", *facts.account);
    }
    std::string json = BuildNodeRequestJson(facts);
    if (!json.empty()) {
        tester::AppendFormField(body, L"jsonStr", tester::Utf8ToWide(json));
    }
    return body;
}

void CGetSpeedTestNodes::Reset() {
    IModule::Reset();
    nodes_.clear();
    testSpeedTimes_ = 0;
    threads_ = 0;
    serverTime_.clear();
    waitSeconds_ = 0;
}

std::wstring CGetSpeedTestNodes::GetRequestUrl() {
    return tester::CommandUrl(GetTestSpeedServletUrl(), L"getTestSpeedNode");
}

std::wstring CGetSpeedTestNodes::GetRequestBody() {
    NodeRequestFacts facts;
    // Without a source every fact keeps its default, so the body comes out empty.
    if (source_) {
        facts = source_->Collect(GetManager());
    }
    return ComposeNodeRequestBody(facts);
}

std::unique_ptr<ModuleReply> CGetSpeedTestNodes::ReadReply(const char* text) const {
    auto reply = std::make_unique<SpeedTestNodesReply>();
    pugi::xml_document doc;
    pugi::xml_node root = ReadReplyBase(text, doc, *reply);
    if (!root) {
        return reply;
    }
    // A busy reply carries only the wait time; the nodes and duration stay zero or empty.
    if (reply->code == RESULT_SYSTEM_BUSY) {
        reply->waitSeconds = tester::GetChildInt(root, "testSpeedWaitTimes");
        return reply;
    }
    if (reply->code != RESULT_OK) {
        return reply;
    }
    reply->serverTime = tester::GetChildText(root, "curServerTime");
    reply->testSpeedTimes = tester::GetChildInt(root, "testSpeedTimes");
    reply->threads = tester::GetChildInt(root, "threads");
    for (pugi::xml_node item : root.child("nodes").children()) {
        // Non-element children are skipped so they do not count toward the node cap.
        if (item.type() != pugi::node_element) {
            continue;
        }
        if (reply->nodes.size() == tester::kMaxDownloadNodes) {
            break;
        }
        reply->nodes.push_back(
            {tester::ReadAttribute(item, "url"), tester::ReadAttribute(item, "thread"),
             tester::ReadAttribute(item, "id"), tester::ReadAttribute(item, "regionId"),
             tester::ReadAttribute(item, "passageId")});
    }
    return reply;
}

void CGetSpeedTestNodes::ApplyReply(const ModuleReply& reply) {
    IModule::ApplyReply(reply);
    if (const auto* own = dynamic_cast<const SpeedTestNodesReply*>(&reply)) {
        nodes_ = own->nodes;
        testSpeedTimes_ = own->testSpeedTimes;
        threads_ = own->threads;
        serverTime_ = own->serverTime;
        // All five fields are replaced together, so a busy reply clears the nodes kept from an
        // earlier successful one.
        waitSeconds_ = own->waitSeconds;
    }
}
