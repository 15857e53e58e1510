// Module 18: latency test of every candidate node, in the form module 6's
// rule asks for. The ping form sends one ICMP echo to every candidate at
// once (CTestPingTime). The TCP-delay form times one HTTP request per
// candidate, all at once, with the website timing engine (cut after the
// headers, 10 s limit), and posts an event per finished candidate.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "modules/HttpTestSpeed.h"
#include "modules/Module.h"
#include "modules/SpeedTestData.h"
#include "modules/TestPingTime.h"

class CAllNodesTestSpeed : public IThreadModule, private IHttpSpeedTestNotify {
public:
    CAllNodesTestSpeed();
    ~CAllNodesTestSpeed() override;

    int GetModuleId() const override { return MODULE_ALL_NODES_TEST; }
    // Module 7, handed out once per run: a late event of the same run cannot
    // send "getTestSpeedNode" twice.
    int GetNextModuleId() const override;
    // Starts the test for module 6's rule and candidates; nothing when
    // module 6 does not exist.
    std::wstring GetRequestUrl() override;
    // Stops the PING pass or the TCP timing and waits for it.
    void StopWork() override;

    bool IsPingForm() const { return pingForm_; }
    int GetProgressPercent() const;
    int GetResultCount() const;
    // Results in candidate order.
    std::vector<tester::PingSample> GetPingResults() const;
    std::vector<tester::TcpDelaySample> GetTcpResults() const;

private:
    void StartPing(const std::vector<tester::CandidateNode>& candidates);
    void StartTcpDelay(const std::vector<tester::CandidateNode>& candidates);
    void OnPingDone();
    // The timing engine's announcement (a candidate started or finished).
    int OnTestProgress(const HttpTimingRecord& record, const std::wstring& target) override;
    // Sets the code (1 at 100 %, else 8) and posts the event.
    void ReportProgress(int percent);

    CHttpTestSpeed engine_;
    CTestPingTime ping_;
    std::atomic<bool> pingForm_{true};
    mutable std::mutex lock_;
    std::vector<tester::PingSample> pingResults_;
    std::vector<tester::TcpDelaySample> tcpResults_;
    mutable std::atomic<bool> successorTaken_{false};
};
