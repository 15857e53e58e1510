// Where FitToParent puts the frame and its panes for a parent of a given
// size, and the name of a worker thread's crash dump.
#pragma once

#include <string>

namespace plugin {

struct PlaceRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PlaceRect&) const = default;
};

struct FrameLayout {
    PlaceRect frame;       // the main frame
    PlaceRect left;        // PANE_LEFT
    PlaceRect leftTop;     // PANE_LEFT_TOP, 698 x 340, centred
    PlaceRect bottomAd;    // the bottom advertisement panes
    PlaceRect adOperator;  // their operator buttons
    PlaceRect right;       // PANE_RIGHT, 260 wide
    PlaceRect rightKf;     // PANE_RIGHT_KF
};

// The layout for a parent `width` x `height` (integer halves round toward
// zero).
FrameLayout ComputeFrameLayout(int width, int height);

// "Dump\Y-M-D h-m-s(tid).dmp", numbers without leading zeros.
std::wstring CrashDumpName(int year, int month, int day, int hour, int minute, int second,
                           unsigned long threadId);

}  // namespace plugin
