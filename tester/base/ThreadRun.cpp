#include "base/ThreadRun.h"

CThreadRun::~CThreadRun() {
    Stop();
}

void CThreadRun::Step() {
    ::OutputDebugStringW(L"RUNNING \r\n");
}

void CThreadRun::CreateStopEvent() {
    if (!stopEvent_.Valid()) {
        stopEvent_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    }
}

bool CThreadRun::Start() {
    if (thread_.Valid()) {
        Stop();
    }
    OnBeforeStart();
    running_.store(true);
    thread_.Reset(::CreateThread(nullptr, 0, &CThreadRun::ThreadProc, this, 0, nullptr));
    if (!thread_.Valid()) {
        running_.store(false);
        return false;
    }
    return true;
}

void CThreadRun::Stop() {
    running_.store(false);
    OnStop();
    if (stopEvent_.Valid()) {
        ::SetEvent(stopEvent_.Get());
    }
    if (thread_.Valid()) {
        if (::GetCurrentThreadId() != threadId_) {
            ::WaitForSingleObject(thread_.Get(), INFINITE);
        }
        thread_.Reset();
    }
}

DWORD WINAPI CThreadRun::ThreadProc(void* self) {
    static_cast<CThreadRun*>(self)->Loop();
    return 0;
}

void CThreadRun::Loop() {
    threadId_ = ::GetCurrentThreadId();
    if (stopEvent_.Valid()) {
        ::ResetEvent(stopEvent_.Get());
    }
    unsigned n = 0;
    while (running_.load()) {
        if (interval_ != 0 && stopEvent_.Valid() &&
            ::WaitForSingleObject(stopEvent_.Get(), interval_) != WAIT_TIMEOUT) {
            break;
        }
        Step();
        if (repeatCount_ != 0 && ++n >= repeatCount_) {
            break;
        }
    }
    running_.store(false);
}
