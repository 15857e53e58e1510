// Base of every worker thread of the plug-in: one Run on a joined thread
// with a stop event and a name. The owner stops AND joins its worker before
// anything the worker uses goes away: StopAndJoin is called by each owner's
// destructor, before the skin, the frame or the DLL itself is freed.
#pragma once

#include <windows.h>

#include <string>

#include "win/Thread.h"

class BaseThread {
public:
    explicit BaseThread(std::wstring name);
    BaseThread(const BaseThread&) = delete;
    BaseThread& operator=(const BaseThread&) = delete;
    virtual ~BaseThread();

    bool IsStopping() const { return thread_.StopRequested(); }
    // False when the wait timed out; true when the stop event is signalled
    // or the wait failed.
    bool Wait(DWORD milliseconds) const;
    virtual DWORD Run() = 0;

    // Starts the worker under the crash guard; false when it could not
    // start or still runs.
    bool Start();
    // Signals the stop event and waits for the worker to end. Safe to call
    // more than once, without a worker, and from the worker itself.
    void StopAndJoin();
    const std::wstring& GetName() const { return name_; }

private:
    std::wstring name_;
    win::JoinedThread thread_;
};

// Writes "Dump\Y-M-D h-m-s(tid).dmp" (relative to the current directory)
// for an exception of the calling thread. Skipped, with a trace, when
// anything is missing.
void WriteCrashDump(EXCEPTION_POINTERS* pointers);

// The process-wide guard that turns a fault in a worker thread into a dump:
// installed by Dll_Init, removed at "Release".
void InstallWorkerCrashGuard();
void RemoveWorkerCrashGuard();
