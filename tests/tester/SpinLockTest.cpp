/*
 * Checks ReadWriteSpinLock with real threads. Readers hold the lock together, a waiting writer
 * keeps new readers out and gets the lock once the current readers leave, and writers shut out
 * both each other and readers. The threads coordinate through atomics and WaitUntil polling.
 */
#include "base/ReadWriteSpinLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Polls every millisecond with no timeout, so a condition that never comes true keeps the test
// waiting.
void WaitUntil(const std::function<bool()>& condition) {
    while (!condition()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(ReadWriteSpinLock, ReadersHoldTheLockTogether) {
    ReadWriteSpinLock lock;
    constexpr int kReaders = 4;
    std::atomic<int> inside{0};
    std::atomic<bool> allInside{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kReaders; ++i) {
        threads.emplace_back([&] {
            ReadWriteSpinLock::ReadGuard guard(lock);
            // The count can reach kReaders only while all four threads hold a read guard at the
            // same time.
            if (++inside == kReaders) {
                allInside = true;
            }
            // Nobody leaves before everyone is in: only possible in parallel.
            WaitUntil([&] { return allInside.load(); });
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(lock.ReaderCount(), 0);
}

TEST(ReadWriteSpinLock, WaitingWriterBlocksNewReadersAndGetsTheLockWhenReadersLeave) {
    ReadWriteSpinLock lock;
    lock.ReadLock();  // a current reader
    std::atomic<bool> writerIn{false};
    std::atomic<bool> lateReaderIn{false};
    std::atomic<bool> writerSawLateReader{false};
    std::thread writer([&] {
        ReadWriteSpinLock::WriteGuard guard(lock);
        writerIn = true;
        writerSawLateReader = lateReaderIn.load();
        // While a writer holds the lock, ReaderCount reports kWriterHeld instead of a reader
        // count.
        EXPECT_EQ(lock.ReaderCount(), ReadWriteSpinLock::kWriterHeld);
    });
    // The late reader starts only once the writer shows as waiting. Starting it earlier could let
    // it in ahead of the writer, and the blocking would not be tested.
    WaitUntil([&] { return lock.WriterWaiting(); });
    std::thread lateReader([&] {
        ReadWriteSpinLock::ReadGuard guard(lock);
        lateReaderIn = true;
    });
    // The late reader cannot pass the waiting writer; the writer cannot pass
    // the current reader.
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(lateReaderIn.load());
        ASSERT_FALSE(writerIn.load());
    }
    // Freeing the only current reader lets the writer in. writerSawLateReader then shows whether
    // the late reader got in before it.
    lock.ReadUnlock();
    writer.join();
    lateReader.join();
    EXPECT_TRUE(writerIn.load());
    EXPECT_FALSE(writerSawLateReader.load());
    EXPECT_TRUE(lateReaderIn.load());
    EXPECT_EQ(lock.ReaderCount(), 0);
    EXPECT_FALSE(lock.WriterWaiting());
}

TEST(ReadWriteSpinLock, WritersExcludeEachOtherAndReaders) {
    ReadWriteSpinLock lock;
    // A plain counter reaches 3×40=120 only if no two increments overlap.
    long long counter = 0;  // guarded by the lock only
    std::atomic<int> readersInsideWithWriter{0};
    std::atomic<bool> writerInside{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < 3; ++w) {
        threads.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                ReadWriteSpinLock::WriteGuard guard(lock);
                writerInside = true;
                ++counter;
                writerInside = false;
            }
        });
    }
    for (int r = 0; r < 3; ++r) {
        threads.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                ReadWriteSpinLock::ReadGuard guard(lock);
                if (writerInside.load()) {
                    ++readersInsideWithWriter;
                }
                // The volatile read keeps each reader's access to the counter from being optimized
                // away.
                [[maybe_unused]] volatile long long seen = counter;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(counter, 120);
    EXPECT_EQ(readersInsideWithWriter.load(), 0);
    EXPECT_EQ(lock.ReaderCount(), 0);
}

}  // namespace
