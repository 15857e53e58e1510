/*
 * guard_ is a brief mutex under which readers_ (the reader count, or kWriterHeld) and
 * writerWaiting_ change; every wait sleeps 1 ms per try.
 */
#include "base/ReadWriteSpinLock.h"

#include <chrono>
#include <thread>

namespace {
void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}  // namespace

bool ReadWriteSpinLock::TryTakeGuard() {
    std::int32_t expected = 0;
    return guard_.compare_exchange_strong(expected, 1, std::memory_order_acquire);
}

void ReadWriteSpinLock::TakeGuard() {
    while (!TryTakeGuard()) {
        Pause();
    }
}

void ReadWriteSpinLock::ReadLock() {
    for (;;) {
        // Checked cheaply first, then again under the guard, since a writer may arrive in between.
        if (writerWaiting_.load() == 0 && readers_.load() >= 0 && TryTakeGuard()) {
            if (readers_.load() >= 0 && writerWaiting_.load() == 0) {
                break;
            }
            ReleaseGuard();
        }
        Pause();
    }
    readers_.fetch_add(1);
    ReleaseGuard();
}

void ReadWriteSpinLock::ReadUnlock() {
    TakeGuard();
    readers_.fetch_sub(1);
    ReleaseGuard();
}

void ReadWriteSpinLock::WriteLock() {
    for (;;) {
        std::int32_t expected = 0;
        // Only one writer gets past this flag at a time, and setting it stops new readers at once.
        if (writerWaiting_.compare_exchange_strong(expected, 1)) {
            break;
        }
        Pause();
    }
    for (;;) {
        if (readers_.load() <= 0 && TryTakeGuard()) {
            // Needs exactly zero readers under the guard before claiming the lock.
            if (readers_.load() == 0) {
                break;
            }
            ReleaseGuard();
        }
        Pause();
    }
    readers_.store(kWriterHeld);
    ReleaseGuard();
}

void ReadWriteSpinLock::WriteUnlock() {
    TakeGuard();
    readers_.store(0);
    writerWaiting_.store(0);
    ReleaseGuard();
}
