// The result submission's body at the caps: a 600 s test with 256
// connections (one sample per connection and second), built the way module 9
// builds it on the UI thread. Times the document alone and the whole form
// body (document, form encoding); goal: the body in under 100 ms. Prints one
// line of JSON:
//   {"steps":600,"connections":256,"document_bytes":D,"body_chars":B,
//    "document_ms":{"min":…,"median":…,"max":…},"body_ms":{…},"body_cpu_ms":{…},
//    "goal_ms":100,"met":true}
// (body_cpu_ms: the thread's CPU time, which a busy machine does not inflate;
// its clock ticks in steps of about 16 ms on Windows.)
//
//   result_submission [--steps N] [--connections C] [--runs R]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "modules/PostSpeedTestResult.h"

namespace {

using Clock = std::chrono::steady_clock;

SpeedResultFacts CappedFacts(int steps, int connections) {
    SpeedResultFacts facts;
    facts.lanConnection = true;
    facts.account = L"宽带测试01";
    for (int n = 0; n < 4; ++n) {
        facts.nodes.push_back({L"http://127.0.0.1/download/" + std::to_wstring(n), L"64",
                               L"node" + std::to_wstring(n), L"r1", L"p1"});
    }
    for (int c = 0; c < connections; ++c) {
        tester::ConnectionRecord record{L"node" + std::to_wstring(c % 4), {}};
        std::int64_t total = 0;
        for (int s = 1; s <= steps; ++s) {
            std::int64_t delta = 262144 + c * 7 + s;
            total += delta;
            record.samples.push_back({s, total, delta});
        }
        facts.connections.push_back(std::move(record));
    }
    std::int64_t total = 0;
    for (int s = 1; s <= steps; ++s) {
        std::int64_t delta = 0;
        for (const auto& c : facts.connections) {
            delta += c.samples[static_cast<std::size_t>(s - 1)].delta;
        }
        total += delta;
        facts.steps.push_back({s, total, delta, 1024, 512, 1024 * s});
    }
    return facts;
}

class FixedSource : public ISpeedResultSource {
public:
    explicit FixedSource(const SpeedResultFacts& facts) : facts_(facts) {}
    SpeedResultFacts Collect(CModuleManager*) override { return facts_; }

private:
    const SpeedResultFacts& facts_;
};

// The calling thread's CPU time (kernel and user), milliseconds: the work
// itself, whatever else the machine runs meanwhile.
double CpuMs() {
    FILETIME created, exited, kernel, user;
    ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& t) {
        return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e4;
    };
    return ms(kernel) + ms(user);
}

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void PrintFigures(const char* name, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("\"%s\":{\"min\":%.1f,\"median\":%.1f,\"max\":%.1f}", name, ms.front(),
                ms[ms.size() / 2], ms.back());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int steps = 600;
    int connections = 256;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        int value = std::max(1, static_cast<int>(std::wcstol(argv[i + 1], nullptr, 10)));
        if (std::wcscmp(argv[i], L"--steps") == 0) {
            steps = value;
        } else if (std::wcscmp(argv[i], L"--connections") == 0) {
            connections = value;
        } else if (std::wcscmp(argv[i], L"--runs") == 0) {
            runs = value;
        }
    }
    const SpeedResultFacts facts = CappedFacts(steps, connections);
    std::vector<double> documentMs;
    std::vector<double> bodyMs;
    std::vector<double> bodyCpuMs;
    std::size_t documentBytes = 0;
    std::size_t bodyChars = 0;
    for (int run = 0; run < runs; ++run) {
        auto begin = Clock::now();
        documentBytes = BuildSpeedResultJson(facts).size();
        documentMs.push_back(Ms(begin, Clock::now()));

        CPostSpeedTestResult module(std::make_unique<FixedSource>(facts));
        double cpu = CpuMs();
        begin = Clock::now();
        bodyChars = module.GetRequestBody().size();
        bodyMs.push_back(Ms(begin, Clock::now()));
        bodyCpuMs.push_back(CpuMs() - cpu);
    }
    std::printf("{\"steps\":%d,\"connections\":%d,\"document_bytes\":%zu,\"body_chars\":%zu,",
                steps, connections, documentBytes, bodyChars);
    PrintFigures("document_ms", documentMs);
    std::printf(",");
    PrintFigures("body_ms", bodyMs);
    std::printf(",");
    PrintFigures("body_cpu_ms", bodyCpuMs);
    std::sort(bodyMs.begin(), bodyMs.end());
    std::printf(",\"goal_ms\":100,\"met\":%s}\n",
                bodyMs[bodyMs.size() / 2] < 100 ? "true" : "false");
    return 0;
}
