// Paces progress redraws: at most one per interval, the first of a run and
// the last always. Times are milliseconds of a wrapping 32-bit tick count.
#pragma once

#include <cstdint>

namespace tester {

class CRedrawThrottle {
public:
    static constexpr std::uint32_t kDefaultIntervalMs = 100;

    explicit CRedrawThrottle(std::uint32_t intervalMs = kDefaultIntervalMs)
        : interval_(intervalMs) {}

    // A new run: its first progress is drawn.
    void Reset() { drawn_ = false; }
    // True when the progress at `now` is to be drawn; `last` is the run's
    // final state and is always drawn (the next progress starts a new run).
    bool Due(std::uint32_t now, bool last);

private:
    std::uint32_t interval_;
    std::uint32_t lastDraw_ = 0;
    bool drawn_ = false;
};

}  // namespace tester
