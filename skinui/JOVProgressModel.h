// The progress bar's value rules without a window: clamping, the animation
// step, one timer tick, and the filled part of the inner rectangle.
#pragma once

#include "JOVGeometry.h"

namespace skinui {

inline constexpr int kProgressNotifyMaximum = 0x1001;
inline constexpr int kProgressNotifyMinimum = 0x1002;

class ProgressModel {
public:
    // Result of SetPos: the clamped value and whether the animation timer
    // must run.
    struct SetResult {
        int value = 0;
        bool changed = false;
        bool animate = false;
    };
    // Result of one timer tick: whether the animation ended and the
    // notification code to send then (0 for none).
    struct TickResult {
        bool finished = false;
        int notify = 0;
    };

    void SetRange(int minimum, int maximum);
    // A value equal to the current target returns at once (unchanged);
    // otherwise it is clamped to the range and either animated towards in
    // steps (`animate` and the bar's animate flag) or taken at once.
    SetResult SetPos(int value, bool animate);
    TickResult Tick();

    int Displayed() const { return displayed_; }
    int Target() const { return target_; }
    int Step() const { return step_; }
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    bool Animates() const { return animates_; }
    void SetAnimates(bool on) { animates_ = on; }
    // Sets the displayed value and the target without animation (the skin's
    // initial VALUE).
    void Reset(int value);

private:
    int displayed_ = 0;
    int target_ = 0;
    int step_ = -1;
    int minimum_ = 0;
    int maximum_ = 100;
    bool animates_ = true;
};

// The animation step: a tenth of the distance, rounded away from zero, at
// least one.
int ProgressStep(int from, int to);

// The filled part of `inner` for the displayed value; an empty rectangle
// when the value is below the minimum. Horizontal bars fill from the left,
// vertical ones from the bottom.
SkinRect ProgressFill(const SkinRect& inner, int displayed, int minimum, int maximum,
                      bool vertical);

}  // namespace skinui
