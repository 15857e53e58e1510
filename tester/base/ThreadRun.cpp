/*
 * Start stops any earlier thread, calls OnBeforeStart, sets running_ and runs Loop; Stop clears
 * running_, calls OnStop and joins.
 */
#include "base/ThreadRun.h"

CThreadRun::~CThreadRun() {
    Stop();
}

void CThreadRun::Step() {
    ::OutputDebugStringW(L"RUNNING \r\n");
}

bool CThreadRun::Start() {
    if (thread_.Get()) {
        Stop();
    }
    OnBeforeStart();
    running_.store(true);
    if (!thread_.Start(name_, [this](const win::Event&) { Loop(); })) {
        running_.store(false);
        return false;
    }
    return true;
}

void CThreadRun::Stop() {
    running_.store(false);
    OnStop();
    thread_.StopAndJoin();
}

void CThreadRun::Loop() {
    const win::Event& stop = thread_.StopEvent();
    unsigned n = 0;
    while (running_.load()) {
        // A set stop event ends the loop before another Step.
        if (interval_ != 0 && intervalWaits_.load() && stop.Wait(interval_)) {
            break;
        }
        Step();
        // With a repeat count of 3 and no interval, Step runs three times, then running_ is
        // cleared.
        if (repeatCount_ != 0 && ++n >= repeatCount_) {
            break;
        }
    }
    running_.store(false);
}
