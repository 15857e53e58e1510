#include "modules/TestPingTime.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <icmpapi.h>

#include <chrono>
#include <memory>

#include "Utf8.h"
#include "app/Log.h"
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

std::uint32_t Resolve(const std::wstring& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(norvix::WideToUtf8(host).c_str(), nullptr, &hints, &found) != 0 || !found) {
        return 0;
    }
    std::uint32_t address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return address;
}

// One echo in flight: the system writes the reply into `reply` and signals
// `event`, so both live until the event has been signalled.
struct EchoSlot {
    IPAddr address = 0;
    alignas(8) unsigned char reply[sizeof(ICMP_ECHO_REPLY) + 64] = {};
    HANDLE event = nullptr;
    bool pending = false;
    bool done = false;
    int echoMs = 0;
    bool replied = false;
};

void ReadReply(EchoSlot& slot) {
    if (::IcmpParseReplies(slot.reply, sizeof(slot.reply)) >= 1) {
        const auto* reply = reinterpret_cast<const ICMP_ECHO_REPLY*>(slot.reply);
        if (reply->Status == IP_SUCCESS) {
            slot.echoMs = static_cast<int>(reply->RoundTripTime);
            slot.replied = true;
        }
    }
}

}  // namespace

CTestPingTime::~CTestPingTime() {
    Stop();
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
        if (host.empty() || !winsock) {
            continue;
        }
        auto start = Clock::now();
        target.address = Resolve(host);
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
    if (done_) {
        done_();
    }
}

void CTestPingTime::Exchange(std::vector<Target>& targets) {
    HANDLE icmp = IcmpHandle();
    if (icmp == INVALID_HANDLE_VALUE || targets.empty()) {
        return;
    }
    std::size_t count = targets.size();
    auto slots = std::make_unique<EchoSlot[]>(count);
    auto start = Clock::now();
    for (std::size_t i = 0; i < count; ++i) {
        EchoSlot& slot = slots[i];
        slot.address = targets[i].address;
        if (slot.address == 0) {
            slot.done = true;
            continue;
        }
        slot.event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        int left = static_cast<int>(kTimeLimitMs) - MillisSince(start);
        if (!slot.event || left <= 0) {
            slot.done = true;
            continue;
        }
        // Each echo may take what is left of the pass's limit.
        DWORD sent =
            ::IcmpSendEcho2(icmp, slot.event, nullptr, nullptr, slot.address, nullptr, 0, nullptr,
                            slot.reply, sizeof(slot.reply), static_cast<DWORD>(left));
        if (sent != 0) {
            slot.done = true;
            ReadReply(slot);
        } else if (::GetLastError() == ERROR_IO_PENDING) {
            slot.pending = true;
        } else {
            slot.done = true;  // failed at once
        }
    }
    // Collect until every echo has answered or the limit has passed.
    for (;;) {
        std::vector<HANDLE> waiting;
        for (std::size_t i = 0; i < count; ++i) {
            EchoSlot& slot = slots[i];
            if (slot.pending && ::WaitForSingleObject(slot.event, 0) == WAIT_OBJECT_0) {
                slot.pending = false;
                slot.done = true;
                ReadReply(slot);
            }
            if (slot.pending) {
                waiting.push_back(slot.event);
            }
        }
        int left = static_cast<int>(kTimeLimitMs) - MillisSince(start);
        if (waiting.empty() || left <= 0) {
            break;
        }
        if (waiting.size() <= MAXIMUM_WAIT_OBJECTS) {
            ::WaitForMultipleObjects(static_cast<DWORD>(waiting.size()), waiting.data(), FALSE,
                                     static_cast<DWORD>(left));
        } else {
            ::Sleep(1);
        }
    }
    // An echo still outstanding was given at most the pass's limit, so it
    // signals shortly; its buffer and event stay until it has.
    bool settled = true;
    for (std::size_t i = 0; i < count; ++i) {
        EchoSlot& slot = slots[i];
        if (slot.pending && ::WaitForSingleObject(slot.event, 2000) != WAIT_OBJECT_0) {
            settled = false;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        targets[i].echoMs = slots[i].echoMs;
        targets[i].replied = slots[i].replied;
    }
    if (!settled) {
        // The system may still write into them: leave them to the process.
        LogErrorTo(L"AllNodesTestSpeed", L"an echo did not settle; its buffers are kept");
        slots.release();
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (slots[i].event) {
            ::CloseHandle(slots[i].event);
        }
    }
}
