// A plain thread: InitInstance decides whether Run runs.
#pragma once

#include <windows.h>

namespace Utils {

class CWinThread {
public:
    static constexpr int kNotRun = 0xDEAD;

    CWinThread() = default;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
    // Closes the handle without waiting; the owner joins first when needed.
    virtual ~CWinThread();
    virtual int InitInstance() { return 0; }
    virtual int Run() { return kNotRun; }

    // stackReserve: address space kept for the thread's stack, 0 for the
    // program's default (2 MiB). Many short-lived threads in a 32-bit
    // process ask for less.
    bool CreateThread(SIZE_T stackReserve = 0);
    // Waits for the thread to end (true when it has).
    bool Join(DWORD timeoutMs = INFINITE);
    HANDLE GetHandle() const { return thread_; }

private:
    static DWORD WINAPI ThreadProc(void* self);
    HANDLE thread_ = nullptr;
};

}  // namespace Utils
