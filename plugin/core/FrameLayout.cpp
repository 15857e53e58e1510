/*
 * Computes fixed pane rectangles from the parent size, and builds a crash dump file name from the
 * time parts and the thread id.
 */
#include "FrameLayout.h"

namespace plugin {

FrameLayout ComputeFrameLayout(int width, int height) {
    FrameLayout layout;
    layout.frame = {0, 0, width, height};
    layout.left = {0, 0, width - 260, height};
    // Centres a 958 x 446 block, so a 1200 x 700 parent gives x = 121 and y = 127. A smaller
    // parent gives negative offsets.
    layout.leftTop = {(width - 958) / 2, (height - 446) / 2, 698, 340};
    // A strip 106 high along the bottom of the left area, which is width - 260 wide so the
    // 260-wide right pane fits beside it.
    layout.bottomAd = {0, height - 106, width - 260, 106};
    layout.adOperator = {width - 330, 1, 50, 15};
    layout.right = {width - 260, 0, 260, height};
    layout.rightKf = {23, height - 36, 230, 30};
    return layout;
}

std::wstring CrashDumpName(int year, int month, int day, int hour, int minute, int second,
                           unsigned long threadId) {
    using std::to_wstring;
    return L"Dump\\" + to_wstring(year) + L"-" + to_wstring(month) + L"-" + to_wstring(day) + L" " +
           to_wstring(hour) + L"-" + to_wstring(minute) + L"-" + to_wstring(second) + L"(" +
           to_wstring(threadId) + L").dmp";
}

}  // namespace plugin
