// A re-entrant lock on a critical section behind a small locker interface,
// and its scoped guard.
#pragma once

#include <windows.h>

namespace Utils {

class ILocker {
public:
    virtual ~ILocker() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool IsLocked() = 0;
};

class ThreadLock : public ILocker {
public:
    ThreadLock() { ::InitializeCriticalSection(&section_); }
    ~ThreadLock() override { ::DeleteCriticalSection(&section_); }
    ThreadLock(const ThreadLock&) = delete;
    ThreadLock& operator=(const ThreadLock&) = delete;

    void Lock() override { ::EnterCriticalSection(&section_); }
    void Unlock() override { ::LeaveCriticalSection(&section_); }
    // True while some thread holds the section (recursion count above 0).
    bool IsLocked() override { return section_.RecursionCount > 0; }

private:
    CRITICAL_SECTION section_;
};

class ScopedLock {
public:
    explicit ScopedLock(ILocker& locker) : locker_(locker) { locker_.Lock(); }
    ~ScopedLock() { locker_.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    ILocker& locker_;
};

}  // namespace Utils
