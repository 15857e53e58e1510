// The LAN scan's parallelism and memory: a whole /24 scanned with a prober
// whose every answer takes a fixed time T (no network is touched; the
// addresses are a documentation network). With all 254 probes in flight
// together the scan ends shortly after T; one after another it would take
// 254 × T. S is the time the start of the scan (creating the 254 threads)
// took on the calling thread. Prints one line of JSON per run:
//   {"delay_ms":T,"elapsed_ms":E,"start_ms":S,"ratio":E/T,"goal_ratio":1.2,"met":true,
//    "probe_threads":254,"devices":D,"peak_working_set_bytes":W,
//    "peak_private_bytes":P,"baseline_working_set_bytes":B}
//
//   lan_scan [--delay-ms T] [--runs N]
#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

#include "modules/LanScan.h"

namespace {

class FixedDelayProber : public ILanProber {
public:
    explicit FixedDelayProber(DWORD delayMs) : delayMs_(delayMs) {}
    std::optional<std::wstring> LocalAddress() override { return L"192.0.2.23"; }
    bool Probe(std::uint32_t target, unsigned char (&mac)[6]) override {
        ::Sleep(delayMs_);
        // Every eighth address answers, like a busy home network.
        if ((target & 7) != 0) {
            return false;
        }
        for (int i = 0; i < 6; ++i) {
            mac[i] = static_cast<unsigned char>(target >> (i % 4 * 8));
        }
        return true;
    }
    std::wstring ReverseName(std::uint32_t) override { return std::wstring(); }

private:
    DWORD delayMs_;
};

PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    DWORD delayMs = 1000;
    int runs = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--delay-ms") == 0) {
            delayMs = static_cast<DWORD>(std::wcstoul(argv[i + 1], nullptr, 10));
        } else if (std::wcscmp(argv[i], L"--runs") == 0) {
            runs = std::max(1, static_cast<int>(std::wcstol(argv[i + 1], nullptr, 10)));
        }
    }
    std::size_t baseline = Memory().WorkingSetSize;
    for (int run = 0; run < runs; ++run) {
        CLanScan scan(std::make_unique<FixedDelayProber>(delayMs));
        auto start = std::chrono::steady_clock::now();
        scan.GetRequestUrl();
        double startMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::size_t threads = scan.GetProbeCount();
        scan.WaitForProbes();
        double elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        PROCESS_MEMORY_COUNTERS memory = Memory();
        double ratio = delayMs ? elapsed / delayMs : 0;
        std::printf(
            "{\"delay_ms\":%lu,\"elapsed_ms\":%.1f,\"start_ms\":%.1f,\"ratio\":%.3f,\"goal_ratio\":"
            "1.2,"
            "\"met\":%s,\"probe_threads\":%zu,\"devices\":%d,\"peak_working_set_bytes\":%zu,"
            "\"peak_private_bytes\":%zu,\"baseline_working_set_bytes\":%zu}\n",
            delayMs, elapsed, startMs, ratio, ratio <= 1.2 ? "true" : "false", threads,
            scan.GetDeviceCount(), static_cast<std::size_t>(memory.PeakWorkingSetSize),
            static_cast<std::size_t>(memory.PeakPagefileUsage), baseline);
        std::fflush(stdout);
    }
    return 0;
}
