// The tester's worker thread under Wine: a stop waits for the thread and
// never cuts it off.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "StackReservation.h"
#include "base/ThreadRun.h"
#include "base/WinThread.h"

namespace {

// One step of work that does not look at the stop event (a system call that
// takes its time), then one that waits on it.
class Worker : public CThreadRun {
public:
    explicit Worker(bool waitsOnStopEvent) : waitsOnStopEvent_(waitsOnStopEvent) {
        CreateStopEvent();
        SetRepeatCount(1);
    }
    ~Worker() override { Stop(); }

    void Step() override {
        started = true;
        if (waitsOnStopEvent_) {
            sawStop = ::WaitForSingleObject(StopEvent(), 30000) == WAIT_OBJECT_0;
        } else {
            ::Sleep(2500);
        }
        finished = true;
    }

    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> sawStop{false};

private:
    bool waitsOnStopEvent_;
};

void WaitForStart(const Worker& worker) {
    for (int i = 0; i < 5000 && !worker.started; ++i) {
        ::Sleep(1);
    }
    ASSERT_TRUE(worker.started);
}

TEST(ThreadRunWin, StopWaitsForAStepLongerThanTwoSecondsToEnd) {
    Worker worker(false);
    ASSERT_TRUE(worker.Start());
    WaitForStart(worker);
    worker.Stop();
    EXPECT_TRUE(worker.finished);
    EXPECT_FALSE(worker.IsRunning());
}

TEST(ThreadRunWin, StopWakesAStepWaitingOnTheStopEvent) {
    Worker worker(true);
    ASSERT_TRUE(worker.Start());
    WaitForStart(worker);
    DWORD begin = ::GetTickCount();
    worker.Stop();
    EXPECT_LT(::GetTickCount() - begin, 1000u);
    EXPECT_TRUE(worker.sawStop);
    EXPECT_TRUE(worker.finished);
}

}  // namespace

namespace {

class StackMeter : public Utils::CWinThread {
public:
    int InitInstance() override {
        reserved = CurrentStackReservation();
        return 0;
    }
    SIZE_T reserved = 0;
};

}  // namespace

// Two hundred and more LAN probes at once must fit into the 2 GiB of a 32-bit
// process: a thread keeps the stack reservation it is created with.
TEST(WinThread, KeepsTheStackReservationItIsCreatedWith) {
    struct Case {
        SIZE_T asked;
        SIZE_T atLeast;
        SIZE_T atMost;
    } cases[] = {
        {0, 1024 * 1024, 8 * 1024 * 1024},  // the program's default
        {256 * 1024, 256 * 1024, StackReservationLimit(256 * 1024)},
        {64 * 1024, 64 * 1024, StackReservationLimit(64 * 1024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        StackMeter meter;
        ASSERT_TRUE(meter.CreateThread(c.asked));
        ASSERT_TRUE(meter.Join(10000));
        EXPECT_GE(meter.reserved, c.atLeast);
        EXPECT_LE(meter.reserved, c.atMost);
    }
}
