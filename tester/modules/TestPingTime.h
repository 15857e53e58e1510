// One ICMP pass over every latency target at once: each target's host is
// resolved, one asynchronous echo is sent to each (IcmpSendEcho2 with an
// event per target), and the replies are collected until all have answered
// or 5000 ms have passed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/ThreadRun.h"

class CTestPingTime : public CThreadRun {
public:
    static constexpr DWORD kTimeLimitMs = 5000;

    struct Target {
        std::wstring text;          // the candidate's address (an URL)
        std::uint32_t address = 0;  // IPv4, network order; 0 when unresolved
        int resolveMs = 0;
        int echoMs = 0;  // 0 without a successful reply
        bool replied = false;
    };

    ~CTestPingTime() override;

    // Before Start: the targets of the next pass and who hears its end.
    void SetTargets(const std::vector<std::wstring>& targets);
    void SetDoneCallback(std::function<void()> done) { done_ = std::move(done); }
    std::vector<Target> GetTargets() const;

    // One pass; ends by calling the done callback.
    void Step() override;

private:
    void Exchange(std::vector<Target>& targets);

    mutable std::mutex lock_;
    std::vector<Target> targets_;
    std::function<void()> done_;
};
