// A worker thread that runs Step in a loop: bounded by a repeat count,
// paced by an interval on a stop event, ended by Stop or by Step itself.
// The thread, its name and its stop event are a win::JoinedThread.
#pragma once

#include <windows.h>

#include <atomic>

#include "win/Thread.h"

class CThreadRun {
public:
    // `name` shows in debuggers and dumps where the system names threads.
    explicit CThreadRun(const wchar_t* name = L"tester worker") : name_(name) {}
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
    // Paces the loop: with it, each pass first waits the interval on the
    // stop event (a manual-reset event, set by Stop).
    void CreateStopEvent() { intervalWaits_.store(true); }
    void SetInterval(DWORD ms) { interval_ = ms; }
    void SetRepeatCount(unsigned count) { repeatCount_ = count; }
    DWORD GetThreadId() const { return thread_.Id(); }

protected:
    void ClearRunning() { running_.store(false); }
    HANDLE StopEvent() const { return thread_.StopEvent().Get(); }

private:
    void Loop();

    const wchar_t* name_;
    std::atomic<bool> running_{false};
    std::atomic<bool> intervalWaits_{false};
    DWORD interval_ = 0;
    unsigned repeatCount_ = 0;
    win::JoinedThread thread_;  // last: joined before the members it uses go
};
