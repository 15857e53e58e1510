/*
 * Start stores the interval and tick before the thread runs; the thread calls tick each time its
 * stop-event wait times out and ends once the event is set.
 */
#include "base/PeriodicThread.h"

#include <utility>

namespace Utils {

bool CPeriodicThread::Start(DWORD intervalMs, std::function<void()> tick, const wchar_t* name) {
    if (Running()) {
        return false;
    }
    intervalMs_ = intervalMs;
    tick_ = std::move(tick);
    return thread_.Start(name, [this](const win::Event& stop) {
        while (!stop.Wait(intervalMs_)) {
            tick_();
        }
    });
}

}  // namespace Utils
