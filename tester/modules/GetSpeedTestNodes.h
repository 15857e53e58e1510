// Module 7: reports the latency results and receives the download nodes,
// the connections per node and the test duration; or, when the server is
// busy, how long to wait before asking again (module 17).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/Module.h"
#include "modules/SpeedTestData.h"

// What the request reads at the moment its body is built: module 2's region
// and account, module 6's rule and candidates, module 18's results in
// candidate order. A value is absent when its module does not exist.
struct NodeRequestFacts {
    std::optional<std::wstring> regionId;
    std::optional<std::wstring> account;
    std::optional<std::wstring> rule;
    std::vector<tester::CandidateNode> candidates;
    std::vector<tester::PingSample> pingResults;
    std::vector<tester::TcpDelaySample> tcpDelayResults;
};

// The "jsonStr" document (compact, sorted, line feed at the end); empty when
// there is no rule. Result i belongs to candidate i, so two candidates with
// the same address keep their own results.
std::string BuildNodeRequestJson(const NodeRequestFacts& facts);
// "regionId", "broadbandAccount" (when module 2 exists), "jsonStr" (when
// there is a rule).
std::wstring ComposeNodeRequestBody(const NodeRequestFacts& facts);

class INodeRequestSource {
public:
    virtual ~INodeRequestSource() = default;
    virtual NodeRequestFacts Collect(CModuleManager* manager) = 0;
};

struct SpeedTestNodesReply : ModuleReply {
    std::vector<tester::DownloadNode> nodes;
    int testSpeedTimes = 0;
    int threads = 0;
    std::wstring serverTime;
    int waitSeconds = 0;
};

class CGetSpeedTestNodes : public IRequestModule {
public:
    CGetSpeedTestNodes() = default;
    explicit CGetSpeedTestNodes(std::unique_ptr<INodeRequestSource> source)
        : source_(std::move(source)) {}

    int GetModuleId() const override { return MODULE_SPEED_TEST_NODES; }
    int GetNextModuleId() const override { return MODULE_DOWNLOAD_TEST; }
    void Reset() override;
    std::wstring GetRequestUrl() override;
    std::wstring GetRequestBody() override;
    // Code 1: the duration, threads, server time and nodes (at most
    // kMaxDownloadNodes). Code 6: "testSpeedWaitTimes".
    std::unique_ptr<ModuleReply> ReadReply(const char* reply) const override;
    void ApplyReply(const ModuleReply& reply) override;

    const std::vector<tester::DownloadNode>& GetNodes() const { return nodes_; }
    int GetTestSpeedTimes() const { return testSpeedTimes_; }
    int GetThreads() const { return threads_; }
    const std::wstring& GetServerTime() const { return serverTime_; }
    int GetWaitSeconds() const { return waitSeconds_; }

private:
    std::unique_ptr<INodeRequestSource> source_;
    std::vector<tester::DownloadNode> nodes_;
    int testSpeedTimes_ = 0;
    int threads_ = 0;
    std::wstring serverTime_;
    int waitSeconds_ = 0;
};
