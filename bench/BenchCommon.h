// Pieces shared by the Windows benchmarks: elapsed time, pumping the queue
// until every window has painted once, and min/median/max figures as JSON.
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Dispatches everything queued except timers until the thread has no paint,
// posted or sent message left: at that point every window has drawn itself
// once. Timers (GIF frames, progress and overlay animation) would keep it busy
// forever. `filter`, when given, sees each message first and swallows it by
// returning true (the skin engine's accelerator filters).
inline void PumpUntilPainted(bool (*filter)(MSG*) = nullptr) {
    MSG msg;
    for (;;) {
        bool any = false;
        while (::PeekMessageW(&msg, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
               ::PeekMessageW(&msg, nullptr, WM_TIMER + 1, 0xFFFFFFFF, PM_REMOVE)) {
            any = true;
            if (filter == nullptr || !filter(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        if (!any && HIWORD(::GetQueueStatus(QS_PAINT | QS_POSTMESSAGE | QS_SENDMESSAGE)) == 0) {
            return;
        }
    }
}

struct Figures {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    double Median() const {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    // "name":{"min":…,"median":…,"max":…}
    void Print(const char* name) const {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        if (v.empty()) {
            std::printf("\"%s\":null", name);
            return;
        }
        std::printf("\"%s\":{\"min\":%.2f,\"median\":%.2f,\"max\":%.2f}", name, v.front(),
                    v[v.size() / 2], v.back());
    }
};

}  // namespace bench
