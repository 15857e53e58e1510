/*
 * Asks the server for every candidate node and the probe rule, keeps them after a successful
 * reply, and lets the latency test look up a candidate by address. ReadReply parses without
 * touching the module; ApplyReply then copies the result in.
 */
#include "modules/GetAllTestSpeedNodes.h"

#include "app/AppConfig.h"
#include "modules/ServerApi.h"

int CGetAllTestSpeedNodes::GetNextModuleId() const {
    // Only a successful reply moves on to the all-nodes test; any other code ends the chain.
    return GetResultCode() == RESULT_OK ? MODULE_ALL_NODES_TEST : MODULE_NONE;
}

void CGetAllTestSpeedNodes::Reset() {
    IModule::Reset();
    candidates_.clear();
    rule_.clear();
}

std::wstring CGetAllTestSpeedNodes::GetRequestUrl() {
    return tester::CommandUrl(GetTestSpeedServletUrl(), L"getAllTestSpeedNode");
}

std::unique_ptr<ModuleReply> CGetAllTestSpeedNodes::ReadReply(const char* text) const {
    auto reply = std::make_unique<AllNodesReply>();
    pugi::xml_document doc;
    pugi::xml_node root = ReadReplyBase(text, doc, *reply);
    if (!root || reply->code != RESULT_OK) {
        return reply;
    }
    reply->rule = tester::GetChildText(root, "rule");
    // An empty rule leaves the candidate list empty even if nodes were sent.
    if (reply->rule.empty()) {
        return reply;
    }
    for (pugi::xml_node item : root.child("nodes").children()) {
        // Non-element children are skipped so that only elements count toward the cap.
        if (item.type() != pugi::node_element) {
            continue;
        }
        if (reply->candidates.size() == tester::kMaxCandidates) {
            break;
        }
        reply->candidates.push_back(
            {tester::ReadAttribute(item, "serverIp"), tester::ReadAttribute(item, "url"),
             tester::ReadAttribute(item, "regionId"), tester::ReadAttribute(item, "id")});
    }
    return reply;
}

void CGetAllTestSpeedNodes::ApplyReply(const ModuleReply& reply) {
    IModule::ApplyReply(reply);
    if (const auto* own = dynamic_cast<const AllNodesReply*>(&reply)) {
        rule_ = own->rule;
        candidates_ = own->candidates;
    }
}

bool CGetAllTestSpeedNodes::IsPingRule() const {
    // The comparison ignores letter case, so "ping" also selects the ping form.
    return tester::EqualsNoCase(rule_, L"PING");
}

const tester::CandidateNode* CGetAllTestSpeedNodes::FindCandidate(
    const std::wstring& address) const {
    for (const auto& candidate : candidates_) {
        if (candidate.serverIp == address) {
            return &candidate;
        }
    }
    return nullptr;
}
