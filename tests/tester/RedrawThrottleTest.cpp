/*
 * Checks the throttle's Due decision, which draws the first progress of a run at once, then at
 * most one every 100 ms, and always draws a last progress. Each case uses a fresh throttle and
 * feeds its events in order, because every answer depends on the draws before it.
 */
#include "ui/RedrawThrottle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Event {
    std::uint32_t now;
    bool last;
    bool drawn;
};

// In the wrap case, 0x10 is 32 ms after 0xFFFFFFF0 in unsigned 32-bit arithmetic, so it is not
// drawn, and 0x60 is 112 ms after it, so it is drawn.
TEST(RedrawThrottle, DrawsAtMostEveryIntervalAndAlwaysTheFirstAndTheLast) {
    struct Case {
        const char* name;
        std::vector<Event> events;
    } cases[] = {
        {"the first at once, then one per 100 ms",
         {{1000, false, true},
          {1010, false, false},
          {1099, false, false},
          {1100, false, true},
          {1150, false, false},
          {1260, false, true}}},
        {"the last even right after a draw", {{5, false, true}, {6, true, true}}},
        {"after the last, a new run's first at once",
         {{0, false, true}, {10, true, true}, {20, false, true}, {30, false, false}}},
        {"the tick count wraps",
         {{0xFFFFFFF0u, false, true}, {0x00000010u, false, false}, {0x00000060u, false, true}}},
        {"a last alone", {{7, true, true}}},
    };
    for (const auto& c : cases) {
        tester::CRedrawThrottle throttle;
        int i = 0;
        for (const auto& e : c.events) {
            EXPECT_EQ(throttle.Due(e.now, e.last), e.drawn) << c.name << ", event " << i;
            ++i;
        }
    }
}

// After Reset, 160 is drawn although it is only 60 ms after the draw at 100, and 170 is then held
// back as usual.
TEST(RedrawThrottle, ResetMakesTheNextProgressAFirst) {
    tester::CRedrawThrottle throttle;
    EXPECT_TRUE(throttle.Due(100, false));
    EXPECT_FALSE(throttle.Due(150, false));
    throttle.Reset();
    EXPECT_TRUE(throttle.Due(160, false));
    EXPECT_FALSE(throttle.Due(170, false));
}

}  // namespace
