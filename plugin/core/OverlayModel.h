// The progress overlay's texts and arithmetic: which text and action each
// message type has, the step animation and the progress tick.
#pragma once

namespace plugin {

enum class OverlayAction {
    None,
    Start,         // reset, step animation, progress timer
    Complete,      // bar to 100 %, then the next state after 2 s
    Fail,          // return button
    ResetFail,     // reset, step animation, return button
    ResetAnimate,  // reset, step animation, no progress timer
};

struct OverlayMessage {
    const wchar_t* text;  // never null; empty for unknown types
    OverlayAction action;
};

OverlayMessage OverlayMessageFor(int messageType);

// The bar's maximum, set in code whatever the skin says.
inline constexpr int kOverlayProgressMaximum = 100;

// The next value of the bar on a progress tick, or -1 when the timer stops
// (at 98 % and beyond). A maximum of 0 or less counts as 100.
int NextProgressValue(int value, int maximum);
// The percentage shown beside a value.
int ProgressPercent(int value, int maximum);
// The step after `step` (1 -> 2 -> 3 -> 1).
int NextStep(int step);

}  // namespace plugin
