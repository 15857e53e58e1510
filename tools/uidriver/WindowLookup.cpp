/*
 * Finds top-level windows by title or handle, finds their descendants by skin name, text, class or
 * point, and reads window text and class names. Title and child lookups both enumerate windows and
 * keep the first visible match, falling back to the first hidden one. Text lookups ask the window
 * through a timed message and fall back to the text the system stores. Deadline turns a timeout
 * into an end tick that PollUntil checks between tries.
 */
#include "WindowLookup.h"

#include "win/SkinNameProp.h"

namespace uidriver {

namespace {

// State shared with MatchTitle through the LPARAM: the title sought, the first visible match and
// the first hidden match.
struct TitleSearch {
    const std::wstring* title;
    HWND visible = nullptr;
    HWND hidden = nullptr;
};

// Enumeration callbacks are named functions: a lambda converts only to a
// function pointer of the default calling convention, and 32-bit Windows
// calls these with stdcall.
BOOL CALLBACK MatchTitle(HWND hwnd, LPARAM param) {
    auto& s = *reinterpret_cast<TitleSearch*>(param);
    if (StoredText(hwnd) != *s.title) {
        return TRUE;
    }
    if (::IsWindowVisible(hwnd)) {
        s.visible = hwnd;
        // FALSE stops the enumeration at the first visible match, while hidden matches only record
        // the first one and let it go on.
        return FALSE;
    }
    if (s.hidden == nullptr) {
        s.hidden = hwnd;
    }
    return TRUE;
}

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM param) {
    // Pushes each window into the vector passed as LPARAM and returns TRUE, so every descendant is
    // collected.
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
    return TRUE;
}

// The first top-level window with exactly this title, preferring visible ones:
// a program may keep hidden windows with the same title around.
HWND FindTopLevelByTitle(const std::wstring& title) {
    TitleSearch search{&title};
    ::EnumWindows(&MatchTitle, reinterpret_cast<LPARAM>(&search));
    return search.visible != nullptr ? search.visible : search.hidden;
}

bool SameClassName(const std::wstring& a, const std::wstring& b) {
    // Ordinal comparison over the explicit lengths with the ignore-case flag set, so "button"
    // equals "Button".
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// How long LocateChild waits for each child to answer WM_GETTEXT before it uses the stored text
// instead.
constexpr DWORD kLookupTextTimeoutMs = 500;

}  // namespace

// Stores the absolute end tick: a tick count of 10000 and a timeout of 5000 give an end of 15000.
Deadline::Deadline(std::uint32_t timeoutMs) : end_(::GetTickCount64() + timeoutMs) {}

bool Deadline::Expired() const {
    return ::GetTickCount64() >= end_;
}

DWORD Deadline::RemainingMs() const {
    const ULONGLONG now = ::GetTickCount64();
    // Clamped at zero so a passed deadline never wraps to a huge unsigned value; with end 15000
    // and tick 14970 it leaves 30, which PollUntil sleeps instead of 50.
    return now >= end_ ? 0 : static_cast<DWORD>(end_ - now);
}

std::uint64_t HandleValue(HWND hwnd) {
    // Goes through uintptr_t so the value round-trips through HandleFromValue on both 32- and
    // 64-bit builds.
    return reinterpret_cast<std::uintptr_t>(hwnd);
}

HWND HandleFromValue(std::uint64_t value) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
}

std::wstring ClassNameOf(HWND hwnd) {
    wchar_t name[256];  // class names are limited to 256 characters
    const int length = ::GetClassNameW(hwnd, name, 256);
    // GetClassNameW returns 0 on failure, which gives an empty name.
    return std::wstring(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::wstring StoredText(HWND hwnd) {
    // GetWindowTextLength would send WM_GETTEXTLENGTH; InternalGetWindowText
    // never sends anything, so grow the buffer until the text fits.
    std::wstring text(256, L'\0');
    for (;;) {
        const int length =
            ::InternalGetWindowText(hwnd, text.data(), static_cast<int>(text.size()));
        // A result of buffer size minus one may mean the text was cut off, so only a shorter one
        // counts as complete; with 256 characters, a 255-character result doubles the buffer to
        // 512 and the text is read again.
        if (length < 0 || static_cast<std::size_t>(length) + 1 < text.size()) {
            text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
            return text;
        }
        text.resize(text.size() * 2);
    }
}

std::optional<std::wstring> QueryText(HWND hwnd, DWORD timeoutMs) {
    constexpr UINT kFlags = SMTO_ABORTIFHUNG | SMTO_BLOCK;
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, kFlags, timeoutMs, &length)) {
        return std::nullopt;
    }
    // One extra character for the terminator that WM_GETTEXT writes.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                               kFlags, timeoutMs, &copied)) {
        return std::nullopt;
    }
    // Trimmed to what was copied and never past the announced length, which also drops the
    // terminator.
    text.resize(std::min<std::size_t>(copied, length));
    return text;
}

std::vector<HWND> Descendants(HWND top) {
    std::vector<HWND> windows;
    ::EnumChildWindows(top, &CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

HWND LocateWindow(const Options& options) {
    if (options.hwnd) {
        const HWND hwnd = HandleFromValue(*options.hwnd);
        // A handle from --hwnd is used only while it still names a window; otherwise the result is
        // nullptr, as for a title that matches nothing.
        return ::IsWindow(hwnd) ? hwnd : nullptr;
    }
    return FindTopLevelByTitle(*options.title);
}

HWND LocateChild(HWND top, const ChildSelector& selector) {
    HWND firstHidden = nullptr;
    for (const HWND child : Descendants(top)) {
        bool match = false;
        switch (selector.by) {
            case ChildBy::Name:
                match = win::GetSkinNameProp(child) == selector.value;
                break;
            case ChildBy::Text:
                // Asks the child for its text, which also reaches edit contents, and uses the
                // stored text when the child does not answer within the lookup timeout.
                match = QueryText(child, kLookupTextTimeoutMs).value_or(StoredText(child)) ==
                        selector.value;
                break;
            case ChildBy::Class:
                match = SameClassName(ClassNameOf(child), selector.value);
                break;
            case ChildBy::None:
            // These selectors match no child here, so the result is nullptr.
            case ChildBy::Point:
                break;
        }
        if (!match) {
            continue;
        }
        if (::IsWindowVisible(child)) {
            // The first visible match in enumeration order is returned at once.
            return child;
        }
        if (firstHidden == nullptr) {
            firstHidden = child;
        }
    }
    return selector.visibleOnly ? nullptr : firstHidden;
}

std::optional<HitTarget> WindowAtPoint(HWND top, POINT clientPoint) {
    RECT client{};
    ::GetClientRect(top, &client);
    // GetClientRect gives a rectangle at 0,0 with the client size, so this tests the point against
    // the client area.
    if (!::PtInRect(&client, clientPoint)) {
        return std::nullopt;
    }
    HitTarget target{top, clientPoint};
    for (;;) {
        // Looks at direct children only, hence the descent. Returns nullptr
        // when the point is outside the parent's client area (a child's
        // border), and the parent itself when no child is there.
        const HWND child = ::ChildWindowFromPointEx(target.hwnd, target.point, CWP_SKIPINVISIBLE);
        if (child == nullptr || child == target.hwnd) {
            return target;
        }
        ::MapWindowPoints(target.hwnd, child, &target.point, 1);
        target.hwnd = child;
    }
}

RECT RectRelativeTo(HWND window, HWND reference) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(HWND_DESKTOP, reference, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace uidriver
