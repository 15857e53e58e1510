/*
 * Builds the result document and its form body, decodes the server's verdict and keeps it.
 * BuildSpeedResultJson fills a JsonCpp tree with the scalar members and node list, writes it with
 * CompactJson, then splices in the step list that StepListJson writes directly as text in the same
 * sorted, compact form. GetRequestBody gathers the facts from the source at the moment the body is
 * built. ReadReply decodes a reply into a SpeedResultReply without touching the module; ApplyReply
 * later copies it into the verdict, and Reset clears it.
 */
#include "modules/PostSpeedTestResult.h"

#include <charconv>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/AppConfig.h"
#include "modules/JsonText.h"
#include "modules/ServerApi.h"

namespace {

std::string Utf8(const std::wstring& text) {
    return tester::WideToUtf8(text);
}

// A string as CompactJson writes it (quoted, escaped).
std::string QuotedJson(const std::string& utf8) {
    // CompactJson ends its text with a line feed, which is removed so the quoted string can sit
    // inside the list.
    std::string text = tester::CompactJson(Json::Value(utf8));
    text.pop_back();  // the line feed
    return text;
}

// Writes a 64-bit figure quoted, as CompactJson does: -42 becomes "-42"; 24 chars hold the longest
// int64, 20 with its sign.
void AppendDecimalString(std::string& out, std::int64_t value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    out += '"';
    out.append(digits, end);
    out += '"';
}

// Writes an unquoted number, used for the thread index.
void AppendNumber(std::string& out, std::uint64_t value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
}

// "tsDownList" in CompactJson's form (members in ascending key order, 64-bit
// figures as decimal strings). At 600 steps of 256 connections it is almost
// the whole document (10 MB): written directly, with each connection's
// samples indexed by step once, instead of a JsonCpp tree of 150,000 objects
// and a scan of every sample for every step.
std::string StepListJson(const SpeedResultFacts& facts) {
    const auto& steps = facts.steps;
    const auto& connections = facts.connections;
    // Where each step number is first listed; a sample is found by that
    // place (the first sample of a step counts).
    std::unordered_map<int, std::size_t> places;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        places.emplace(steps[k].step, k);
    }
    // One row per step place and one column per connection: with 3 connections, a sample of step
    // place 2 on connection 1 sits at 2 * 3 + 1 = 7. A null cell means no sample for that step; a
    // second sample of the same step is ignored.
    std::vector<const tester::ConnectionSample*> samples(connections.size() * steps.size());
    std::vector<std::string> nodeIds(connections.size());
    for (std::size_t i = 0; i < connections.size(); ++i) {
        for (const auto& sample : connections[i].samples) {
            auto place = places.find(sample.step);
            if (place != places.end() && !samples[place->second * connections.size() + i]) {
                samples[place->second * connections.size() + i] = &sample;
            }
        }
        // Each node id is escaped once here, not once per step.
        nodeIds[i] = QuotedJson(Utf8(connections[i].nodeId));
    }
    std::string out;
    // About 70 bytes per thread item: one allocation for the 10 MB at the caps.
    out.reserve(steps.size() * (180 + connections.size() * 72));
    out += '[';
    for (const auto& step : steps) {
        // Anything past the opening bracket means an item precedes, so a comma separates them.
        if (out.size() > 1) {
            out += ',';
        }
        // Keys are written in ascending order to match the order CompactJson gives the rest of the
        // document.
        out += "{\"backDownRate\":";
        AppendDecimalString(out, step.backDown);
        out += ",\"backSize\":";
        AppendDecimalString(out, step.backSize);
        out += ",\"backUpRate\":";
        AppendDecimalString(out, step.backUp);
        out += ",\"curRate\":";
        AppendDecimalString(out, step.delta);
        out += ",\"curSize\":";
        AppendDecimalString(out, step.total);
        // With no connections the threads member is left out, as empty lists are elsewhere.
        if (!connections.empty()) {
            // Every step number was put into places, so this lookup always finds a row.
            const tester::ConnectionSample* const* row =
                samples.data() + places[step.step] * connections.size();
            out += ",\"threads\":[";
            for (std::size_t i = 0; i < connections.size(); ++i) {
                out += i ? ",{\"curRate\":" : "{\"curRate\":";
                if (row[i]) {
                    AppendDecimalString(out, row[i]->delta);
                    out += ",\"curSize\":";
                    AppendDecimalString(out, row[i]->total);
                } else {
                    // A missing sample writes both figures as empty strings rather than dropping
                    // the item, so each step lists every connection.
                    out += "\"\",\"curSize\":\"\"";
                }
                out += ",\"no\":";
                AppendNumber(out, i);
                out += ",\"nodeId\":";
                out += nodeIds[i];
                out += '}';
            }
            out += ']';
        }
        out += ",\"timerNo\":";
        // timerNo is written bare, as an int, not as a decimal string.
        out += std::to_string(step.step);
        out += '}';
    }
    out += ']';
    return out;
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
    // Optional members appear only when present in the facts; absent ones are left out, not
    // written empty.
    if (facts.account) {
        doc["broadbandAccount"] = Utf8(*facts.account);
    }
    if (facts.envPredetectId) {
        doc["envPredetectId"] = Utf8(*facts.envPredetectId);
    }
    // nodeIds is created by the first append, so with no nodes the member is absent.
    for (const auto& node : facts.nodes) {
        Json::Value item(Json::objectValue);
        item["id"] = Utf8(node.id);
        item["nodeRegionId"] = Utf8(node.regionId);
        item["passageId"] = Utf8(node.passageId);
        item["expectThreads"] = Utf8(node.thread);
        doc["nodeIds"].append(item);
    }
    // Without steps the tsDownList member is omitted entirely.
    if (facts.steps.empty()) {
        return tester::CompactJson(doc);
    }
    // The list goes where JsonCpp puts the member: an empty list stands in
    // for it. Its text cannot occur elsewhere: inside a string every quote
    // is escaped.
    doc["tsDownList"] = Json::Value(Json::arrayValue);
    std::string text = tester::CompactJson(doc);
    constexpr std::string_view kPlace = "\"tsDownList\":[]";
    std::size_t at = text.find(kPlace);
    // The placeholder is 15 characters, so at + 13 is its "[]", which is replaced by the full
    // list.
    text.replace(at + kPlace.size() - 2, 2, StepListJson(facts));
    return text;
}

void CPostSpeedTestResult::Reset() {
    IModule::Reset();
    // Clears the verdict along with the base state, so GetDownRateAvg reads 0 until a new reply is
    // applied.
    verdict_ = SpeedResultReply();
}

std::wstring CPostSpeedTestResult::GetRequestUrl() {
    return tester::CommandUrl(GetTestSpeedServletUrl(), L"saveTestSpeed");
}

std::wstring CPostSpeedTestResult::GetRequestBody() {
    SpeedResultFacts facts;
    // Without a source the facts keep their defaults: zero counts, no optional members and no
    // lists.
    if (source_) {
        facts = source_->Collect(GetManager());
    }
    std::wstring body;
    tester::AppendFormFieldUtf8(body, L"testSpeedResultJsonStr", BuildSpeedResultJson(facts));
    return body;
}

std::unique_ptr<ModuleReply> CPostSpeedTestResult::ReadReply(const char* text) const {
    auto reply = std::make_unique<SpeedResultReply>();
    pugi::xml_document doc;
    pugi::xml_node root = ReadReplyBase(text, doc, *reply);
    // An unparsed reply or a code other than RESULT_OK returns with only the fields ReadReplyBase
    // filled.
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
    // A reply of another type passes through the base only and leaves the verdict as it was.
    if (const auto* own = dynamic_cast<const SpeedResultReply*>(&reply)) {
        verdict_ = *own;
    }
}
