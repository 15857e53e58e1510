#pragma once

#include <windows.h>

#include <string>

namespace uidriver {

struct ScreenshotInfo {
    int width = 0;
    int height = 0;
    std::wstring method;  // "printwindow-full", "printwindow" or "screen"
    bool blank = false;   // every pixel had the same colour with every method
};

// Saves a PNG of the whole window (frame included) to `path`. Tries
// PrintWindow first, which on Windows also works for covered windows, then
// copies the window's area from the screen. Wine's PrintWindow leaves the
// bitmap untouched for windows of other processes, so there the window has
// to be uncovered. Throws Failure, also for a minimised window.
ScreenshotInfo SaveWindowScreenshot(HWND hwnd, const std::wstring& path);

}  // namespace uidriver
