#include "base/PeriodicThread.h"

#include <utility>

namespace Utils {

bool CPeriodicThread::Start(DWORD intervalMs, std::function<void()> tick) {
    if (thread_) {
        return false;
    }
    stopEvent_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stopEvent_) {
        return false;
    }
    intervalMs_ = intervalMs;
    tick_ = std::move(tick);
    thread_ = ::CreateThread(nullptr, 0, &CPeriodicThread::ThreadProc, this, 0, nullptr);
    if (!thread_) {
        ::CloseHandle(stopEvent_);
        stopEvent_ = nullptr;
        return false;
    }
    return true;
}

void CPeriodicThread::Stop() {
    if (thread_) {
        ::SetEvent(stopEvent_);
        ::WaitForSingleObject(thread_, INFINITE);
        ::CloseHandle(thread_);
        thread_ = nullptr;
    }
    if (stopEvent_) {
        ::CloseHandle(stopEvent_);
        stopEvent_ = nullptr;
    }
}

DWORD WINAPI CPeriodicThread::ThreadProc(void* self) {
    auto* thread = static_cast<CPeriodicThread*>(self);
    while (::WaitForSingleObject(thread->stopEvent_, thread->intervalMs_) == WAIT_TIMEOUT) {
        thread->tick_();
    }
    return 0;
}

}  // namespace Utils
