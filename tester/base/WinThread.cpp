/*
 * Starts the wrapped thread at most once, runs Run only when InitInstance returns non-zero, and
 * treats a thread that never started as already joined.
 */
#include "base/WinThread.h"

namespace Utils {

bool CWinThread::CreateThread(SIZE_T stackReserve) {
    if (thread_.Get()) {
        return false;
    }
    return thread_.Start(
        name_,
        [this](const win::Event&) {
            if (InitInstance()) {
                Run();
            }
        },
        stackReserve);
}

bool CWinThread::Join(DWORD timeoutMs) {
    HANDLE thread = thread_.Get();
    return !thread || ::WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
}

}  // namespace Utils
