// Base of every worker thread of the plug-in: a stop event, a name, a
// handle it owns and one Run. The owner stops AND joins its worker before
// anything the worker uses goes away: StopAndJoin is called by each owner's
// destructor, before the skin, the frame or the DLL itself is freed.
#pragma once

#include <windows.h>

#include <string>

class BaseThread {
public:
    explicit BaseThread(std::wstring name);
    BaseThread(const BaseThread&) = delete;
    BaseThread& operator=(const BaseThread&) = delete;
    virtual ~BaseThread();

    virtual bool IsStopping() { return stopping_; }
    // False when the wait timed out; true when the wake handle or the stop
    // event is signalled or the wait failed.
    virtual bool Wait(DWORD milliseconds);
    virtual DWORD Run() = 0;

    // Starts the worker (BaseThreadProc); false when it could not start.
    bool Start();
    // Sets the stopping flag, signals the stop event and waits for the
    // worker to end. Safe to call more than once and without a worker.
    void StopAndJoin();
    HANDLE GetThreadHandle() const { return threadHandle_; }
    const std::wstring& GetName() const { return name_; }

protected:
    HANDLE threadHandle_ = nullptr;
    std::wstring name_;
    HANDLE stopEvent_ = nullptr;
    volatile bool stopping_ = false;
    HANDLE wakeHandle_ = nullptr;
};

// The start routine of every BaseThread (argument: the object, may be null).
DWORD WINAPI BaseThreadProc(LPVOID param);

// Writes "Dump\Y-M-D h-m-s(tid).dmp" (relative to the current directory)
// for an exception of the calling thread. Silently skipped when anything is
// missing.
void WriteCrashDump(EXCEPTION_POINTERS* pointers);

// The process-wide guard that turns a fault in a worker thread into a dump:
// installed by Dll_Init, removed at "Release".
void InstallWorkerCrashGuard();
void RemoveWorkerCrashGuard();
