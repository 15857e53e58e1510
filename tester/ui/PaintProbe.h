// Timing seam for bench/tester_window: when the program runs under Wine and
// the environment variable NORVIX_PAINT_PROBE names a file, the UI thread's
// milestones are appended to that file as lines "<event> <value> <µs>", the
// time being QueryPerformanceCounter in microseconds (one clock for every
// process of the machine, so the bench compares it with its own):
//
//   start 0 <t>            InstallPaintProbe was called (just before the main
//                          window is created)
//   window-create 0 <t>    the first top-level window of the thread is being
//                          created (what lies before is loading, not drawing)
//   first-paint 0 <t>      the first moment after start when a window of the
//                          thread is visible and none has anything to paint
//   page-request <n> <t>   the page message (0x1400, WPARAM n) was taken from
//                          the queue
//   page-painted <n> <t>   the first moment after it when nothing is left to
//                          paint
//
// "Nothing left to paint" is seen by a thread timer: WM_TIMER is only taken
// from the queue when no posted message, input or WM_PAINT is waiting, so the
// timer runs in the first idle moment (within the timer's 10 ms resolution
// when the work takes less than that). Without Wine or without the variable
// the probe does nothing, so a customer's machine never writes the file.
//
// The window needs no call of its own: the page message is seen by a
// message hook of the UI thread. Called once, on the UI thread, before the
// main window is created.
#pragma once

namespace tester {

constexpr unsigned kPaintProbePageMessage = 0x1400;

void InstallPaintProbe();

}  // namespace tester
