#include "modules/TestPingTime.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <icmpapi.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "win/RunsUnderWine.h"
#include "modules/HostAddress.h"
#include "modules/SpeedTestData.h"

namespace {

using Clock = std::chrono::steady_clock;

int MillisSince(Clock::time_point start) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The process's ICMP handle, opened on first use and kept open.
HANDLE IcmpHandle() {
    static HANDLE handle = ::IcmpCreateFile();
    return handle;
}

class SystemIcmpEcho : public IIcmpEcho {
public:
    Sent Send(std::uint32_t address, HANDLE event, void* reply, DWORD replySize,
              DWORD timeoutMs) override {
        HANDLE icmp = IcmpHandle();
        if (icmp == INVALID_HANDLE_VALUE) {
            return Sent::Failed;
        }
        if (::IcmpSendEcho2(icmp, event, nullptr, nullptr, address, nullptr, 0, nullptr, reply,
                            replySize, timeoutMs) != 0) {
            return Sent::Answered;
        }
        return ::GetLastError() == ERROR_IO_PENDING ? Sent::Pending : Sent::Failed;
    }
    bool Read(void* reply, DWORD replySize, int& roundTripMs) override {
        if (::IcmpParseReplies(reply, replySize) < 1) {
            return false;
        }
        const auto* answer = static_cast<const ICMP_ECHO_REPLY*>(reply);
        if (answer->Status != IP_SUCCESS) {
            return false;
        }
        roundTripMs = static_cast<int>(answer->RoundTripTime);
        return true;
    }
};

// Echoes that are sent and never answered, as to a firewalled server.
class SilentIcmpEcho : public IIcmpEcho {
public:
    Sent Send(std::uint32_t, HANDLE, void*, DWORD, DWORD) override { return Sent::Pending; }
    bool Read(void*, DWORD, int&) override { return false; }
};

// One echo in flight: the system writes the reply into `reply` and signals
// `event`, so both live until the event has been signalled.
struct EchoSlot {
    alignas(8) unsigned char reply[sizeof(ICMP_ECHO_REPLY) + 64] = {};
    win::Handle event;
    bool pending = false;
    int echoMs = 0;
    bool replied = false;
};

// The slots of echoes whose pass has ended before the system signalled them.
std::mutex g_keptLock;
std::vector<std::unique_ptr<EchoSlot>> g_kept;

void Keep(std::unique_ptr<EchoSlot> slot) {
    std::lock_guard<std::mutex> guard(g_keptLock);
    g_kept.push_back(std::move(slot));
}

}  // namespace

std::shared_ptr<IIcmpEcho> CreateIcmpEcho() {
    wchar_t value[16] = {};
    DWORD n = ::GetEnvironmentVariableW(kIcmpScriptVariable, value, 16);
    if (n > 0 && n < 16 && std::wstring(value) == L"silent" && win::RunsUnderWine()) {
        return std::make_shared<SilentIcmpEcho>();
    }
    return std::make_shared<SystemIcmpEcho>();
}

CTestPingTime::CTestPingTime(std::shared_ptr<IIcmpEcho> echo)
    : CThreadRun(L"ping test"), echo_(std::move(echo)) {
    // The collection waits on it, so a stop ends the pass at once.
    CreateStopEvent();
}

CTestPingTime::~CTestPingTime() {
    Stop();
}

std::size_t CTestPingTime::OutstandingEchoes() {
    std::lock_guard<std::mutex> guard(g_keptLock);
    g_kept.erase(std::remove_if(g_kept.begin(), g_kept.end(),
                                [](const std::unique_ptr<EchoSlot>& slot) {
                                    return ::WaitForSingleObject(slot->event.Get(), 0) ==
                                           WAIT_OBJECT_0;
                                }),
                 g_kept.end());
    return g_kept.size();
}

void CTestPingTime::SetTargets(const std::vector<std::wstring>& targets) {
    std::lock_guard<std::mutex> guard(lock_);
    targets_.clear();
    for (const auto& text : targets) {
        Target target;
        target.text = text;
        targets_.push_back(target);
    }
}

std::vector<CTestPingTime::Target> CTestPingTime::GetTargets() const {
    std::lock_guard<std::mutex> guard(lock_);
    return targets_;
}

void CTestPingTime::Step() {
    std::vector<Target> targets = GetTargets();
    WSADATA data;
    bool winsock = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    for (auto& target : targets) {
        std::wstring host = tester::HostOfUrl(target.text);
        if (host.empty() || !winsock || !IsRunning()) {
            continue;
        }
        auto start = Clock::now();
        target.address = LookUpIPv4(host);
        target.resolveMs = MillisSince(start);
    }
    if (winsock) {
        ::WSACleanup();
    }
    Exchange(targets);
    {
        std::lock_guard<std::mutex> guard(lock_);
        targets_ = targets;
    }
    // A stopped pass tells no one: whoever stopped it has moved on or is
    // going away, and waits for this thread to end.
    if (IsRunning() && done_) {
        done_();
    }
}

void CTestPingTime::Exchange(std::vector<Target>& targets) {
    OutstandingEchoes();  // frees what earlier passes left
    if (!echo_ || targets.empty()) {
        return;
    }
    std::vector<std::unique_ptr<EchoSlot>> slots;
    const auto start = Clock::now();
    for (const Target& target : targets) {
        EchoSlot& slot = *slots.emplace_back(std::make_unique<EchoSlot>());
        if (target.address == 0 || !IsRunning()) {
            continue;
        }
        slot.event.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        int left = static_cast<int>(kTimeLimitMs) - MillisSince(start);
        if (!slot.event.Valid() || left <= 0) {
            continue;
        }
        // Each echo may take what is left of the pass's limit.
        switch (echo_->Send(target.address, slot.event.Get(), slot.reply, sizeof(slot.reply),
                            static_cast<DWORD>(left))) {
            case IIcmpEcho::Sent::Answered:
                slot.replied = echo_->Read(slot.reply, sizeof(slot.reply), slot.echoMs);
                break;
            case IIcmpEcho::Sent::Pending:
                slot.pending = true;
                break;
            case IIcmpEcho::Sent::Failed:
                break;
        }
    }
    // Collect until every echo has answered, the limit has passed or the
    // thread is asked to stop: one deadline for all of them.
    const HANDLE stop = StopEvent();
    for (;;) {
        std::vector<HANDLE> waiting;
        if (stop) {
            waiting.push_back(stop);
        }
        std::size_t pending = 0;
        for (auto& slot : slots) {
            if (slot->pending && ::WaitForSingleObject(slot->event.Get(), 0) == WAIT_OBJECT_0) {
                slot->pending = false;
                slot->replied = echo_->Read(slot->reply, sizeof(slot->reply), slot->echoMs);
            }
            if (slot->pending) {
                ++pending;
                waiting.push_back(slot->event.Get());
            }
        }
        int left = static_cast<int>(kTimeLimitMs) - MillisSince(start);
        if (pending == 0 || left <= 0 || !IsRunning()) {
            break;
        }
        if (waiting.size() <= MAXIMUM_WAIT_OBJECTS) {
            ::WaitForMultipleObjects(static_cast<DWORD>(waiting.size()), waiting.data(), FALSE,
                                     static_cast<DWORD>(left));
        } else if (stop) {
            ::WaitForSingleObject(stop, 1);
        } else {
            ::Sleep(1);
        }
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        targets[i].echoMs = slots[i]->replied ? slots[i]->echoMs : 0;
        targets[i].replied = slots[i]->replied;
        // The system may still write into an outstanding echo's buffer.
        if (slots[i]->pending) {
            Keep(std::move(slots[i]));
        }
    }
}
