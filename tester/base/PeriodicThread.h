// A thread that calls one function at a fixed interval until it is stopped,
// over a win::JoinedThread: Stop (and the destructor) wakes the thread and
// waits for it to end, so whatever the function uses may be freed right
// after.
#pragma once

#include <windows.h>

#include <functional>

#include "win/Thread.h"

namespace Utils {

class CPeriodicThread {
public:
    CPeriodicThread() = default;
    CPeriodicThread(const CPeriodicThread&) = delete;
    CPeriodicThread& operator=(const CPeriodicThread&) = delete;
    ~CPeriodicThread() { Stop(); }

    // Starts calling tick every intervalMs (the first call after one
    // interval) on a thread called `name`. False when it runs already or the
    // thread cannot start.
    bool Start(DWORD intervalMs, std::function<void()> tick,
               const wchar_t* name = L"periodic worker");
    // Wakes the thread, waits until it has ended and releases it. A tick in
    // progress is finished first; no tick starts after the stop is seen.
    void Stop() { thread_.StopAndJoin(); }
    bool Running() const { return thread_.Get() != nullptr; }

private:
    DWORD intervalMs_ = 0;
    std::function<void()> tick_;
    win::JoinedThread thread_;  // last: joined before the tick goes
};

}  // namespace Utils
