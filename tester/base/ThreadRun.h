// A worker thread that runs Step in a loop: bounded by a repeat count,
// paced by an interval on a stop event, ended by Stop or by Step itself.
#pragma once

#include <windows.h>

#include <atomic>

class CThreadRun {
public:
    CThreadRun() = default;
    CThreadRun(const CThreadRun&) = delete;
    CThreadRun& operator=(const CThreadRun&) = delete;
    // Stops the thread and closes the stop event. A derived class whose Step
    // uses its own members stops the thread in its own destructor first.
    virtual ~CThreadRun();
    // One pass of work.
    virtual void Step();
    virtual void OnBeforeStart() {}
    virtual void OnStop() {}

    bool Start();
    // Waits up to 2000 ms for the thread (not when called from the thread
    // itself), then terminates it if it has not ended.
    void Stop();

    bool IsRunning() const { return running_.load(); }
    // A manual-reset stop event enables the interval wait.
    void CreateStopEvent();
    void SetInterval(DWORD ms) { interval_ = ms; }
    void SetRepeatCount(unsigned count) { repeatCount_ = count; }
    DWORD GetThreadId() const { return threadId_.load(); }

protected:
    void ClearRunning() { running_.store(false); }
    HANDLE StopEvent() const { return stopEvent_; }

private:
    static DWORD WINAPI ThreadProc(void* self);
    void Loop();

    HANDLE thread_ = nullptr;
    HANDLE stopEvent_ = nullptr;
    std::atomic<bool> running_{false};
    DWORD interval_ = 0;
    unsigned repeatCount_ = 0;
    std::atomic<DWORD> threadId_{0};
};
