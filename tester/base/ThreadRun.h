// A worker thread that runs Step in a loop: bounded by a repeat count,
// paced by an interval on a stop event, ended by Stop or by Step itself.
#pragma once

#include <windows.h>

#include <atomic>

#include "win/Holders.h"

class CThreadRun {
public:
    CThreadRun() = default;
    CThreadRun(const CThreadRun&) = delete;
    CThreadRun& operator=(const CThreadRun&) = delete;
    // Stops the thread. A derived class whose Step uses its own members
    // stops the thread in its own destructor first.
    virtual ~CThreadRun();
    // One pass of work. A long pass checks StopEvent (or IsRunning) and
    // returns early once the thread is asked to stop.
    virtual void Step();
    virtual void OnBeforeStart() {}
    virtual void OnStop() {}

    bool Start();
    // Asks the thread to stop and waits until it has ended (not when called
    // from the thread itself). The thread is never cut off mid-step: a
    // thread killed while holding a lock or the heap would take the process
    // down with it.
    void Stop();

    bool IsRunning() const { return running_.load(); }
    // A manual-reset stop event enables the interval wait.
    void CreateStopEvent();
    void SetInterval(DWORD ms) { interval_ = ms; }
    void SetRepeatCount(unsigned count) { repeatCount_ = count; }
    DWORD GetThreadId() const { return threadId_.load(); }

protected:
    void ClearRunning() { running_.store(false); }
    HANDLE StopEvent() const { return stopEvent_.Get(); }

private:
    static DWORD WINAPI ThreadProc(void* self);
    void Loop();

    win::Handle thread_;
    win::Handle stopEvent_;
    std::atomic<bool> running_{false};
    DWORD interval_ = 0;
    unsigned repeatCount_ = 0;
    std::atomic<DWORD> threadId_{0};
};
