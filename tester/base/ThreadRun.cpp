#include "base/ThreadRun.h"

CThreadRun::~CThreadRun() {
    Stop();
    if (stopEvent_) {
        ::CloseHandle(stopEvent_);
    }
}

void CThreadRun::Step() {
    ::OutputDebugStringW(L"RUNNING \r\n");
}

void CThreadRun::CreateStopEvent() {
    if (!stopEvent_) {
        stopEvent_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
}

bool CThreadRun::Start() {
    if (thread_) {
        Stop();
    }
    OnBeforeStart();
    running_.store(true);
    thread_ = ::CreateThread(nullptr, 0, &CThreadRun::ThreadProc, this, 0, nullptr);
    if (!thread_) {
        running_.store(false);
        return false;
    }
    return true;
}

void CThreadRun::Stop() {
    running_.store(false);
    OnStop();
    if (stopEvent_) {
        ::SetEvent(stopEvent_);
    }
    if (thread_) {
        if (::GetCurrentThreadId() != threadId_) {
            if (::WaitForSingleObject(thread_, 2000) != WAIT_OBJECT_0) {
                ::TerminateThread(thread_, 0);
                ::WaitForSingleObject(thread_, INFINITE);
            }
        }
        ::CloseHandle(thread_);
        thread_ = nullptr;
    }
}

DWORD WINAPI CThreadRun::ThreadProc(void* self) {
    static_cast<CThreadRun*>(self)->Loop();
    return 0;
}

void CThreadRun::Loop() {
    threadId_ = ::GetCurrentThreadId();
    if (stopEvent_) {
        ::ResetEvent(stopEvent_);
    }
    unsigned n = 0;
    while (running_.load()) {
        if (interval_ != 0 && stopEvent_ &&
            ::WaitForSingleObject(stopEvent_, interval_) != WAIT_TIMEOUT) {
            break;
        }
        Step();
        if (repeatCount_ != 0 && ++n >= repeatCount_) {
            break;
        }
    }
    running_.store(false);
}
