// A reader/writer spin lock with 1 ms sleeps. A waiting writer keeps new
// readers out and gets the lock as soon as the current readers leave.
#pragma once

#include <atomic>
#include <cstdint>

class ReadWriteSpinLock {
public:
    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    class ReadGuard {
    public:
        explicit ReadGuard(ReadWriteSpinLock& lock) : lock_(lock) { lock_.ReadLock(); }
        ~ReadGuard() { lock_.ReadUnlock(); }
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;

    private:
        ReadWriteSpinLock& lock_;
    };

    class WriteGuard {
    public:
        explicit WriteGuard(ReadWriteSpinLock& lock) : lock_(lock) { lock_.WriteLock(); }
        ~WriteGuard() { lock_.WriteUnlock(); }
        WriteGuard(const WriteGuard&) = delete;
        WriteGuard& operator=(const WriteGuard&) = delete;

    private:
        ReadWriteSpinLock& lock_;
    };

    // Reader count while a writer holds the lock.
    static constexpr std::int32_t kWriterHeld = -10000;

    std::int32_t ReaderCount() const { return readers_.load(); }
    bool WriterWaiting() const { return writerWaiting_.load() != 0; }

private:
    bool TryTakeGuard();
    void TakeGuard();
    void ReleaseGuard() { guard_.store(0, std::memory_order_release); }

    std::atomic<std::int32_t> guard_{0};
    std::atomic<std::int32_t> readers_{0};
    std::atomic<std::int32_t> writerWaiting_{0};
};
