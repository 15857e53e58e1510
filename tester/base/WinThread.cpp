#include "base/WinThread.h"

namespace Utils {

CWinThread::~CWinThread() {
    if (thread_) {
        ::WaitForSingleObject(thread_, 0);
        ::CloseHandle(thread_);
    }
}

bool CWinThread::CreateThread(SIZE_T stackReserve) {
    if (thread_) {
        return false;
    }
    thread_ = ::CreateThread(nullptr, stackReserve, &CWinThread::ThreadProc, this,
                             stackReserve ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0, nullptr);
    return thread_ != nullptr;
}

bool CWinThread::Join(DWORD timeoutMs) {
    return !thread_ || ::WaitForSingleObject(thread_, timeoutMs) == WAIT_OBJECT_0;
}

DWORD WINAPI CWinThread::ThreadProc(void* self) {
    auto* thread = static_cast<CWinThread*>(self);
    return static_cast<DWORD>(thread->InitInstance() ? thread->Run() : kNotRun);
}

}  // namespace Utils
