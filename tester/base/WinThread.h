// A plain thread over a win::JoinedThread: InitInstance decides whether Run
// runs.
#pragma once

#include <windows.h>

#include "win/Thread.h"

namespace Utils {

class CWinThread {
public:
    static constexpr int kNotRun = 0xDEAD;

    explicit CWinThread(const wchar_t* name = L"tester thread") : name_(name) {}
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
    // Waits for the thread: it never outlives the object it runs on. A
    // derived class whose InitInstance or Run uses its own members joins in
    // its own destructor first.
    virtual ~CWinThread() = default;
    virtual int InitInstance() { return 0; }
    virtual int Run() { return kNotRun; }

    // stackReserve: address space kept for the thread's stack, 0 for the
    // program's default (2 MiB). Many short-lived threads in a 32-bit
    // process ask for less.
    bool CreateThread(SIZE_T stackReserve = 0);
    // Waits for the thread to end (true when it has).
    bool Join(DWORD timeoutMs = INFINITE);
    HANDLE GetHandle() const { return thread_.Get(); }

private:
    const wchar_t* name_;
    win::JoinedThread thread_;
};

}  // namespace Utils
