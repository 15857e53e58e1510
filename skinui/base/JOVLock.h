// The engine's lock: a small interface, a critical section behind it, and a
// holder for a scope. Windows only (header only, not part of the core).
#pragma once

#include <windows.h>

// The small lock interface the engine's shared state is guarded with.
class ILocker {
public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

protected:
    ~ILocker() = default;
};

// A critical section behind ILocker.
class CJOVCriticalLocker final : public ILocker {
public:
    CJOVCriticalLocker() { ::InitializeCriticalSection(&cs_); }
    ~CJOVCriticalLocker() { ::DeleteCriticalSection(&cs_); }
    CJOVCriticalLocker(const CJOVCriticalLocker&) = delete;
    CJOVCriticalLocker& operator=(const CJOVCriticalLocker&) = delete;
    void Lock() override { ::EnterCriticalSection(&cs_); }
    void Unlock() override { ::LeaveCriticalSection(&cs_); }

private:
    CRITICAL_SECTION cs_;
};

// Holds an ILocker for the scope.
class CJOVAutoLock {
public:
    explicit CJOVAutoLock(ILocker& locker) : locker_(locker) { locker_.Lock(); }
    ~CJOVAutoLock() { locker_.Unlock(); }
    CJOVAutoLock(const CJOVAutoLock&) = delete;
    CJOVAutoLock& operator=(const CJOVAutoLock&) = delete;

private:
    ILocker& locker_;
};
