// One ICMP pass over every latency target at once: each target's host is
// resolved, one asynchronous echo is sent to each (an event per target), and
// the replies are collected until all have answered, 5000 ms have passed or
// the thread is asked to stop. An echo still outstanding then keeps its
// buffer and event until the system has signalled it (OutstandingEchoes).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/ThreadRun.h"

// The ICMP calls of a pass. The product uses the system's (IcmpSendEcho2 on
// one process-wide handle); tests give a pass echoes that answer late, never
// or fail at once.
class IIcmpEcho {
public:
    enum class Sent { Answered, Pending, Failed };

    virtual ~IIcmpEcho() = default;
    // Sends one echo to `address` (IPv4, network order) that may take up to
    // `timeoutMs`. Pending: the answer will be written into `reply` and
    // `event` signalled, so both must live until then. Answered: `reply`
    // holds the answer already.
    virtual Sent Send(std::uint32_t address, HANDLE event, void* reply, DWORD replySize,
                      DWORD timeoutMs) = 0;
    // The round trip of a successful answer in `reply`; false for a failed
    // or timed-out one.
    virtual bool Read(void* reply, DWORD replySize, int& roundTripMs) = 0;
};

// The environment variable that replaces the system's echoes in tests. It
// takes effect only when the program runs under Wine, so it can never be on
// for a customer. Value "silent": every echo stays pending and never answers,
// as echoes to a firewalled server do until their time-out.
inline constexpr wchar_t kIcmpScriptVariable[] = L"NORVIX_TEST_ICMP";

// The system's echoes, or the silent ones when the test switch is on.
std::shared_ptr<IIcmpEcho> CreateIcmpEcho();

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

    explicit CTestPingTime(std::shared_ptr<IIcmpEcho> echo = CreateIcmpEcho());
    ~CTestPingTime() override;

    // Before Start: the targets of the next pass and who hears its end.
    void SetTargets(const std::vector<std::wstring>& targets);
    void SetDoneCallback(std::function<void()> done) { done_ = std::move(done); }
    std::vector<Target> GetTargets() const;

    // One pass; ends by calling the done callback unless it was stopped.
    void Step() override;

    // Echoes of ended passes that the system has not signalled yet: their
    // buffers and events are kept until it has. Frees those signalled since.
    static std::size_t OutstandingEchoes();

private:
    void Exchange(std::vector<Target>& targets);

    std::shared_ptr<IIcmpEcho> echo_;
    mutable std::mutex lock_;
    std::vector<Target> targets_;
    std::function<void()> done_;
};
