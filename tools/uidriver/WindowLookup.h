// Finding and reading windows of other processes.
#pragma once

#include "Options.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace uidriver {

// What is left of a command's --timeout.
class Deadline {
public:
    explicit Deadline(std::uint32_t timeoutMs);
    bool Expired() const;
    DWORD RemainingMs() const;

private:
    ULONGLONG end_;
};

// Calls `probe` until its result is truthy or the deadline has passed, trying
// at least once and sleeping 50 ms between tries. Returns the last result.
template <typename Probe>
auto PollUntil(const Deadline& deadline, Probe probe) -> decltype(probe()) {
    for (;;) {
        auto result = probe();
        if (result || deadline.Expired()) {
            return result;
        }
        ::Sleep(std::min<DWORD>(50, deadline.RemainingMs()));
    }
}

std::uint64_t HandleValue(HWND hwnd);
HWND HandleFromValue(std::uint64_t value);

std::wstring ClassNameOf(HWND hwnd);

// The text the system stores for the window, read without sending it a
// message, so it works on hung windows. Edit controls keep their content
// elsewhere; use QueryText for them.
std::wstring StoredText(HWND hwnd);

// WM_GETTEXT through SendMessageTimeout, so a hung window cannot hang us.
// Empty when the window did not answer in time.
std::optional<std::wstring> QueryText(HWND hwnd, DWORD timeoutMs);

// All descendants of `top`, parents before their children.
std::vector<HWND> Descendants(HWND top);

// The top-level window named by --title or --hwnd, or nullptr. Does not wait.
HWND LocateWindow(const Options& options);

// The first visible descendant matching a Name, Text or Class selector, else
// (unless the selector wants visible ones only) the first hidden one, or
// nullptr.
HWND LocateChild(HWND top, const ChildSelector& selector);

struct HitTarget {
    HWND hwnd;
    POINT point;  // in hwnd's client coordinates
};

// The deepest visible window under `clientPoint` (client coordinates of
// `top`); `top` itself when no child is there. Empty when the point is
// outside top's client area.
std::optional<HitTarget> WindowAtPoint(HWND top, POINT clientPoint);

// The window rectangle of `window` in the client coordinates of `reference`.
RECT RectRelativeTo(HWND window, HWND reference);

}  // namespace uidriver
