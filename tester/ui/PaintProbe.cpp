/*
 * Appends timing milestones of the UI thread to a file named by an environment variable, only when
 * running under Wine. InstallPaintProbe fills the shared g_probe state, hooks the thread's message
 * retrieval to see the page message, hooks window creation to see the first top-level window, then
 * arms a thread timer. The timer callback fires when the queue is idle and finds nothing left to
 * paint; it then logs first-paint and any awaited page-painted, and kills itself until the next
 * page request re-arms it.
 */
#include "ui/PaintProbe.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "win/RunsUnderWine.h"

namespace tester {

namespace {

struct ProbeState {
    bool active = false;
    std::wstring path;
    HHOOK hook = nullptr;
    HHOOK cbtHook = nullptr;
    bool windowCreateSeen = false;
    UINT_PTR timer = 0;
    bool firstPaintSeen = false;
    int pendingPage = -1;  // the page whose paint is awaited, -1 for none
};

ProbeState g_probe;  // UI thread only

long long NowMicroseconds() {
    LARGE_INTEGER frequency{}, now{};
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&now);
    // Ticks are scaled to microseconds through a double, e.g. 25,000,000 ticks at a frequency of
    // 10,000,000 give 2,500,000.
    return static_cast<long long>(static_cast<double>(now.QuadPart) * 1e6 /
                                  static_cast<double>(frequency.QuadPart));
}

void Record(const char* event, long long value) {
    // The file is opened in append mode and closed again for each event, so every line is written
    // before the next event; a failed open drops the event silently.
    FILE* file = _wfopen(g_probe.path.c_str(), L"ab");
    if (!file) {
        return;
    }
    std::fprintf(file, "%s %lld %lld\n", event, value, NowMicroseconds());
    std::fclose(file);
}

BOOL CALLBACK FindVisible(HWND hwnd, LPARAM found) {
    if (::IsWindowVisible(hwnd)) {
        *reinterpret_cast<bool*>(found) = true;
        // Returning FALSE ends the enumeration at the first visible window.
        return FALSE;
    }
    return TRUE;
}

bool ThreadHasVisibleWindow() {
    bool found = false;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindVisible, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool PaintPending() {
    // The high word holds the message kinds now in the queue, so this stays true while any window
    // of the thread awaits WM_PAINT.
    return (HIWORD(::GetQueueStatus(QS_PAINT)) & QS_PAINT) != 0;
}

void CALLBACK OnIdleTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (PaintPending()) {
        return;
    }
    // first-paint also needs a visible window, since an idle queue before the main window shows
    // would be logged too early; the timer stays armed and checks again.
    if (!g_probe.firstPaintSeen) {
        if (!ThreadHasVisibleWindow()) {
            return;
        }
        g_probe.firstPaintSeen = true;
        Record("first-paint", 0);
    }
    if (g_probe.pendingPage >= 0) {
        Record("page-painted", g_probe.pendingPage);
        g_probe.pendingPage = -1;
    }
    ::KillTimer(nullptr, g_probe.timer);
    g_probe.timer = 0;
}

void ArmTimer() {
    if (!g_probe.timer) {
        // The check keeps a single timer; a request while one is armed reuses it.
        g_probe.timer = ::SetTimer(nullptr, 0, 1, OnIdleTimer);
    }
}

LRESULT CALLBACK OnGetMessage(int code, WPARAM removal, LPARAM lParam) {
    // Only removed messages count, so peeking at the page message does not log it twice.
    if (code == HC_ACTION && removal == PM_REMOVE) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg->message == kPaintProbePageMessage && msg->hwnd) {
            // A newer request replaces an unpainted earlier one, so only the newest page gets
            // page-painted.
            g_probe.pendingPage = static_cast<int>(msg->wParam);
            Record("page-request", g_probe.pendingPage);
            ArmTimer();
        }
    }
    return ::CallNextHookEx(nullptr, code, removal, lParam);
}

LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && !g_probe.windowCreateSeen) {
        const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
        // Child controls are skipped, so only the first top-level window is logged.
        if (!(create->lpcs->style & WS_CHILD)) {
            g_probe.windowCreateSeen = true;
            Record("window-create", 0);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

void InstallPaintProbe() {
    if (g_probe.active || !win::RunsUnderWine()) {
        return;
    }
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"NORVIX_PAINT_PROBE", path, MAX_PATH);
    // Zero means unset or empty, and MAX_PATH or more means the path did not fit; both leave the
    // probe off.
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    g_probe.active = true;
    g_probe.path = path;
    g_probe.hook =
        ::SetWindowsHookExW(WH_GETMESSAGE, OnGetMessage, nullptr, ::GetCurrentThreadId());
    g_probe.cbtHook = ::SetWindowsHookExW(WH_CBT, OnCbt, nullptr, ::GetCurrentThreadId());
    Record("start", 0);
    // Armed at start so first-paint is caught even without a page request.
    ArmTimer();
}

}  // namespace tester
