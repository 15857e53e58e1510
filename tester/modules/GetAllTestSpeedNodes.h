// Module 6: every candidate test node and the rule by which the latency test
// probes them ("PING", or anything else for the TCP-delay form).
#pragma once

#include <vector>

#include "modules/Module.h"
#include "modules/SpeedTestData.h"

struct AllNodesReply : ModuleReply {
    std::wstring rule;
    std::vector<tester::CandidateNode> candidates;
};

class CGetAllTestSpeedNodes : public IRequestModule {
public:
    int GetModuleId() const override { return MODULE_ALL_SPEED_NODES; }
    int GetNextModuleId() const override;
    void Reset() override;
    std::wstring GetRequestUrl() override;
    std::wstring GetRequestBody() override { return std::wstring(); }
    // With code 1: "rule", and when it is not empty the items of "nodes"
    // (at most kMaxCandidates).
    std::unique_ptr<ModuleReply> ReadReply(const char* reply) const override;
    void ApplyReply(const ModuleReply& reply) override;

    const std::wstring& GetRule() const { return rule_; }
    bool IsPingRule() const;
    const std::vector<tester::CandidateNode>& GetCandidates() const { return candidates_; }
    // The first candidate whose server address is exactly `address`.
    const tester::CandidateNode* FindCandidate(const std::wstring& address) const;

private:
    std::vector<tester::CandidateNode> candidates_;
    std::wstring rule_;
};
