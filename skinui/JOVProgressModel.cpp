/*
 * Window-free value rules for the progress bar: a range, a target and a displayed value that
 * trails it by a step. SetPos sets the target and, when animating, a step; each Tick moves the
 * displayed value by that step until it reaches the target. ProgressFill turns the displayed value
 * into the filled part of a rectangle.
 */
#include "JOVProgressModel.h"

#include <algorithm>
#include <cstdint>

namespace skinui {

// The tenth is pushed 0.9 away from zero and truncated: 0 to 37 gives 4, 50 to 0 gives -5. It is 0
// only when from equals to.
int ProgressStep(int from, int to) {
    const double tenth = (static_cast<double>(to) - from) / 10.0;
    const int step = static_cast<int>(tenth >= 0 ? tenth + 0.9 : tenth - 0.9);
    if (step == 0) {
        return to >= from ? 1 : -1;
    }
    return step;
}

void ProgressModel::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    // A maximum below the minimum is raised to it: SetRange(10, 5) gives 10 to 10. Current values
    // are not clamped again.
    maximum_ = std::max(maximum, minimum);
}

void ProgressModel::Reset(int value) {
    displayed_ = target_ = std::clamp(value, minimum_, maximum_);
    step_ = -1;
}

ProgressModel::SetResult ProgressModel::SetPos(int value, bool animate) {
    if (value == target_) {
        return {target_, false, false};
    }
    value = std::clamp(value, minimum_, maximum_);
    // The target moves at once while the displayed value follows in ticks.
    if (animate && animates_ && value != displayed_) {
        step_ = ProgressStep(displayed_, value);
        target_ = value;
        return {value, true, true};
    }
    displayed_ = target_ = value;
    step_ = -1;
    return {value, true, false};
}

ProgressModel::TickResult ProgressModel::Tick() {
    // The sum is 64-bit so a step near the int limits cannot overflow. Overshoot is caught:
    // displayed 96, step 4, target 98 gives 100, reached, so 98 is shown.
    const std::int64_t next = std::int64_t{displayed_} + step_;
    const bool reached = step_ > 0 ? next >= target_ : next <= target_;
    if (!reached) {
        displayed_ = static_cast<int>(next);
        return {false, 0};
    }
    displayed_ = target_;
    int notify = 0;
    if (animates_) {
        if (displayed_ == minimum_) {
            notify = kProgressNotifyMinimum;
        } else if (displayed_ == maximum_) {
            notify = kProgressNotifyMaximum;
        }
    }
    return {true, notify};
}

SkinRect ProgressFill(const SkinRect& inner, int displayed, int minimum, int maximum,
                      bool vertical) {
    // Values above the maximum fill fully. Progress is scaled with 64-bit products: range 0 to
    // 100, value 25, width 180 fills 45 pixels; r is at least 1 when minimum equals maximum.
    if (displayed < minimum) {
        return {inner.left, inner.top, inner.left, inner.top};
    }
    const std::int64_t a = std::int64_t{std::min(displayed, maximum)} - minimum;
    const std::int64_t r = std::max<std::int64_t>(std::int64_t{maximum} - minimum, 1);
    if (vertical) {
        const auto filled = static_cast<int>(std::int64_t{inner.Height()} * a / r);
        return {inner.left, inner.bottom - filled, inner.right, inner.bottom};
    }
    const auto filled = static_cast<int>(std::int64_t{inner.Width()} * a / r);
    return {inner.left, inner.top, inner.left + filled, inner.bottom};
}

}  // namespace skinui
