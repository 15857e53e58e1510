// A thread that calls one function at a fixed interval until it is stopped.
// The owner of the thread and of its stop event: Stop (and the destructor)
// wakes the thread and waits for it to end, so whatever the function uses
// may be freed right after.
#pragma once

#include <windows.h>

#include <functional>

namespace Utils {

class CPeriodicThread {
public:
    CPeriodicThread() = default;
    CPeriodicThread(const CPeriodicThread&) = delete;
    CPeriodicThread& operator=(const CPeriodicThread&) = delete;
    ~CPeriodicThread() { Stop(); }

    // Starts calling tick every intervalMs (the first call after one
    // interval). False when it runs already or the thread cannot start.
    bool Start(DWORD intervalMs, std::function<void()> tick);
    // Wakes the thread, waits until it has ended and releases it. A tick in
    // progress is finished first; no tick starts after the stop is seen.
    void Stop();
    bool Running() const { return thread_ != nullptr; }

private:
    static DWORD WINAPI ThreadProc(void* self);

    DWORD intervalMs_ = 0;
    std::function<void()> tick_;
    HANDLE thread_ = nullptr;
    HANDLE stopEvent_ = nullptr;
};

}  // namespace Utils
