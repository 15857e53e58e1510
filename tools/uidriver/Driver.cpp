#include "Driver.h"

#include "Console.h"
#include "Failure.h"
#include "Json.h"
#include "Screenshot.h"
#include "win/SkinNameProp.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace uidriver {

namespace {

constexpr DWORD kMinAnswerTimeoutMs = 1000;
constexpr DWORD kPollTextTimeoutMs = 500;

std::wstring Quoted(const std::wstring& text) {
    return L"'" + text + L"'";
}

std::wstring HexText(HWND hwnd) {
    const std::string hex = HexHandle(HandleValue(hwnd));
    return std::wstring(hex.begin(), hex.end());
}

void PrintHandle(HWND hwnd) {
    PrintLine(HexHandle(HandleValue(hwnd)));
}

JsonObject RectJson(const RECT& rect) {
    JsonObject json;
    json.Number("left", rect.left)
        .Number("top", rect.top)
        .Number("right", rect.right)
        .Number("bottom", rect.bottom)
        .Number("width", rect.right - rect.left)
        .Number("height", rect.bottom - rect.top);
    return json;
}

LPARAM PointParam(POINT point) {
    return MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
}

// Keys that a real keyboard reports with the extended-key bit (bit 24).
bool IsExtendedKey(UINT vk) {
    switch (vk) {
        case VK_INSERT:
        case VK_DELETE:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_DIVIDE:
        case VK_NUMLOCK:
        case VK_RCONTROL:
        case VK_RMENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_APPS:
            return true;
        default:
            return false;
    }
}

}  // namespace

Driver::Driver(const Options& options) : options_(options), deadline_(options.timeoutMs) {}

int Driver::Run() {
    try {
        Execute();
        return kExitOk;
    } catch (const Failure& failure) {
        PrintErrorLine(L"uidriver: " + failure.message);
        return kExitFailed;
    }
}

void Driver::Execute() {
    switch (options_.command) {
        case Command::Help:
            break;
        case Command::Find:
            Find();
            break;
        case Command::State:
            State();
            break;
        case Command::List:
            List();
            break;
        case Command::Click:
            Click();
            break;
        case Command::Type:
            Type();
            break;
        case Command::Text:
            Text();
            break;
        case Command::WaitText:
            WaitText();
            break;
        case Command::WaitGone:
            WaitGone();
            break;
        case Command::Screenshot:
            Screenshot();
            break;
        case Command::Close: {
            const HWND hwnd = RequireWindow();
            if (!::PostMessageW(hwnd, WM_CLOSE, 0, 0)) {
                throw Failure{L"could not post WM_CLOSE to " + HexText(hwnd)};
            }
            PrintHandle(hwnd);
            break;
        }
        case Command::ClickFrom: {
            const HWND hwnd = RequireWindow();
            wchar_t* end = nullptr;
            const unsigned long long from = std::wcstoull(options_.value.c_str(), &end, 16);
            if (options_.value.empty() || !end || *end != L'\0') {
                throw Failure{L"click-from needs a hex handle, not " + options_.value};
            }
            if (!::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                                static_cast<LPARAM>(from))) {
                throw Failure{L"could not post WM_COMMAND to " + HexText(hwnd)};
            }
            PrintHandle(hwnd);
            break;
        }
        case Command::Minimize:
            ShowAndPrint(SW_MINIMIZE);
            break;
        case Command::Restore:
            ShowAndPrint(SW_RESTORE);
            break;
        case Command::Activate:
            Activate();
            break;
        case Command::Key:
            Key();
            break;
        case Command::Progress:
            Progress();
            break;
        case Command::Checked:
            Checked();
            break;
        case Command::Hover:
            Hover();
            break;
        case Command::Drag:
            Drag();
            break;
        case Command::Tooltip:
            Tooltip();
            break;
    }
}

void Driver::Find() {
    PrintHandle(RequireWindow());
}

void Driver::State() {
    const HWND hwnd = RequireWindow();
    RECT rect{};
    ::GetWindowRect(hwnd, &rect);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);

    JsonObject clientSize;
    clientSize.Number("width", client.right - client.left)
        .Number("height", client.bottom - client.top);
    JsonObject json;
    json.Handle("hwnd", HandleValue(hwnd))
        .Text("title", StoredText(hwnd))
        .Text("class", ClassNameOf(hwnd))
        .Bool("visible", ::IsWindowVisible(hwnd) != FALSE)
        .Bool("iconic", ::IsIconic(hwnd) != FALSE)
        .Bool("zoomed", ::IsZoomed(hwnd) != FALSE)
        .Bool("foreground", ::GetForegroundWindow() == hwnd)
        .Bool("enabled", ::IsWindowEnabled(hwnd) != FALSE)
        .Object("rect", RectJson(rect))
        .Object("client", clientSize)
        .Number("pid", pid);
    PrintLine(json.Str());
}

void Driver::List() {
    const HWND top = RequireWindow();
    std::string out;
    for (const HWND hwnd : Descendants(top)) {
        JsonObject json;
        json.Handle("hwnd", HandleValue(hwnd))
            .Handle("parent", HandleValue(::GetAncestor(hwnd, GA_PARENT)))
            .Number("id", ::GetDlgCtrlID(hwnd))
            .Text("class", ClassNameOf(hwnd))
            .Text("name", win::GetSkinNameProp(hwnd))
            .Text("text", QueryText(hwnd, kPollTextTimeoutMs).value_or(StoredText(hwnd)))
            .Bool("visible", ::IsWindowVisible(hwnd) != FALSE)
            .Bool("enabled", ::IsWindowEnabled(hwnd) != FALSE)
            .Object("rect", RectJson(RectRelativeTo(hwnd, top)));
        out += json.Str() + "\n";
    }
    WriteStdout(out);
}

HitTarget Driver::RequireHitTarget(HWND top) {
    HitTarget target{};
    if (options_.child.by == ChildBy::Point) {
        const POINT point{options_.child.x, options_.child.y};
        const auto hit = WindowAtPoint(top, point);
        if (!hit) {
            throw Failure{L"point " + std::to_wstring(point.x) + L"," + std::to_wstring(point.y) +
                          L" is outside the client area of " + HexText(top)};
        }
        return *hit;
    }
    target.hwnd = RequireTarget(top);
    RECT client{};
    ::GetClientRect(target.hwnd, &client);
    target.point = POINT{(client.right - client.left) / 2, (client.bottom - client.top) / 2};
    return target;
}

void Driver::Click() {
    const HWND top = RequireWindow();
    const HitTarget target = RequireHitTarget(top);

    // Posted, like real input, so that owner-drawn skin controls see the
    // same sequence as a user's click; the move first lets hover tracking
    // react. Windows only sends a double-click message to classes that ask
    // for it, the others get a second button-down.
    const LPARAM where = PointParam(target.point);
    const bool wantsDoubleClicks = (::GetClassLongPtrW(target.hwnd, GCL_STYLE) & CS_DBLCLKS) != 0;
    const UINT secondDown = wantsDoubleClicks ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    bool posted = ::PostMessageW(target.hwnd, WM_MOUSEMOVE, 0, where) &&
                  ::PostMessageW(target.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, where) &&
                  ::PostMessageW(target.hwnd, WM_LBUTTONUP, 0, where);
    if (posted && options_.doubleClick) {
        posted = ::PostMessageW(target.hwnd, secondDown, MK_LBUTTON, where) &&
                 ::PostMessageW(target.hwnd, WM_LBUTTONUP, 0, where);
    }
    if (!posted) {
        throw Failure{L"could not post mouse messages to " + HexText(target.hwnd)};
    }
    PrintHandle(target.hwnd);
}

void Driver::Type() {
    const HWND target = RequireTarget(RequireWindow());
    if (options_.chars) {
        for (const wchar_t unit : options_.value) {
            if (!::PostMessageW(target, WM_CHAR, unit, 1)) {
                throw Failure{L"could not post WM_CHAR to " + HexText(target)};
            }
        }
    } else {
        DWORD_PTR accepted = FALSE;
        if (!::SendMessageTimeoutW(target, WM_SETTEXT, 0,
                                   reinterpret_cast<LPARAM>(options_.value.c_str()),
                                   SMTO_ABORTIFHUNG | SMTO_BLOCK, AnswerTimeoutMs(), &accepted)) {
            throw Failure{HexText(target) + L" did not answer WM_SETTEXT"};
        }
        if (!accepted) {
            throw Failure{HexText(target) + L" refused the text"};
        }
    }
    PrintHandle(target);
}

void Driver::Text() {
    const HWND target = RequireTarget(RequireWindow());
    const auto text = QueryText(target, AnswerTimeoutMs());
    if (!text) {
        throw Failure{HexText(target) + L" did not answer WM_GETTEXT"};
    }
    PrintLine(*text);
}

void Driver::WaitText() {
    struct Match {
        HWND hwnd;
        std::wstring text;
    };
    bool windowSeen = false;
    const auto found = PollUntil(deadline_, [&]() -> std::optional<Match> {
        // Looked up on every round: the window may be replaced meanwhile.
        const HWND top = LocateWindow(options_);
        if (top == nullptr) {
            return std::nullopt;
        }
        windowSeen = true;
        std::vector<HWND> windows{top};
        const auto descendants = Descendants(top);
        windows.insert(windows.end(), descendants.begin(), descendants.end());
        for (const HWND hwnd : windows) {
            auto text = QueryText(hwnd, kPollTextTimeoutMs);
            if (!text) {
                continue;
            }
            const bool match = options_.contains
                                   ? text->find(options_.expectedText) != std::wstring::npos
                                   : *text == options_.expectedText;
            if (match) {
                return Match{hwnd, std::move(*text)};
            }
        }
        return std::nullopt;
    });
    if (!found) {
        if (!windowSeen) {
            throw Failure{WindowDescription() + L" not found within " +
                          std::to_wstring(options_.timeoutMs) + L" ms"};
        }
        throw Failure{L"no text " +
                      std::wstring(options_.contains ? L"containing " : L"equal to ") +
                      Quoted(options_.expectedText) + L" within " +
                      std::to_wstring(options_.timeoutMs) + L" ms"};
    }
    JsonObject json;
    json.Handle("hwnd", HandleValue(found->hwnd)).Text("text", found->text);
    PrintLine(json.Str());
}

void Driver::WaitGone() {
    const bool gone = PollUntil(deadline_, [this] { return LocateWindow(options_) == nullptr; });
    if (!gone) {
        throw Failure{WindowDescription() + L" still exists after " +
                      std::to_wstring(options_.timeoutMs) + L" ms"};
    }
}

void Driver::Screenshot() {
    const HWND hwnd = RequireWindow();
    if (options_.child.by == ChildBy::None) {
        PrintLine(ScreenshotJson(hwnd, SaveWindowScreenshot(hwnd, options_.outPath)).Str());
        return;
    }
    // The picture is drawn by the window itself (WM_PRINT) between the two
    // reads: when they agree, the picture shows that text. A text that moves
    // on meanwhile (a progress line) gets another picture.
    const HWND child = RequireTarget(hwnd);
    constexpr int kAttempts = 10;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const auto before = QueryText(child, AnswerTimeoutMs());
        const ScreenshotInfo info = SaveWindowScreenshot(hwnd, options_.outPath);
        const auto after = QueryText(child, AnswerTimeoutMs());
        if (!before || !after) {
            throw Failure{HexText(child) + L" did not answer WM_GETTEXT"};
        }
        if (*before == *after) {
            PrintLine(ScreenshotJson(hwnd, info).Text("text", *after).Str());
            return;
        }
    }
    throw Failure{L"the text of " + HexText(child) + L" changed during each of " +
                  std::to_wstring(kAttempts) + L" screenshots"};
}

JsonObject Driver::ScreenshotJson(HWND hwnd, const ScreenshotInfo& info) const {
    JsonObject json;
    json.Handle("hwnd", HandleValue(hwnd))
        .Text("out", options_.outPath)
        .Number("width", info.width)
        .Number("height", info.height)
        .Text("method", info.method)
        .Bool("blank", info.blank);
    return json;
}

void Driver::ShowAndPrint(int showCommand) {
    const HWND hwnd = RequireWindow();
    // The return value tells the previous visibility, not success.
    ::ShowWindow(hwnd, showCommand);
    PrintHandle(hwnd);
}

void Driver::Activate() {
    const HWND hwnd = RequireWindow();
    if (!::SetForegroundWindow(hwnd)) {
        throw Failure{L"the system refused to bring " + HexText(hwnd) + L" to the foreground"};
    }
    // Windows also raises the window it activates; Wine without a window
    // manager only moves the focus and leaves the window covered, which
    // would defeat screenshots taken from the screen.
    ::SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PrintHandle(hwnd);
}

void Driver::Key() {
    const HWND target = RequireTarget(RequireWindow());
    const UINT vk = options_.vk;
    const auto scanCode = static_cast<LPARAM>(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    LPARAM flags = 1 | (scanCode << 16);  // repeat count 1
    if (IsExtendedKey(vk)) {
        flags |= LPARAM{1} << 24;
    }
    // With Alt held the keys arrive as system keys with the context bit set,
    // as Alt+F4 does.
    if (options_.alt) {
        flags |= LPARAM{1} << 29;
    }
    const LPARAM upFlags =
        flags | (LPARAM{1} << 30) | (LPARAM{1} << 31);  // was down, being released
    const UINT down = options_.alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    const UINT up = options_.alt ? WM_SYSKEYUP : WM_KEYUP;
    if (!::PostMessageW(target, down, vk, flags) || !::PostMessageW(target, up, vk, upFlags)) {
        throw Failure{L"could not post key messages to " + HexText(target)};
    }
    PrintHandle(target);
}

// Sends a query message that carries no pointer (so it works across
// processes) and returns its answer.
LRESULT Driver::Ask(HWND target, UINT msg, WPARAM wParam, const wchar_t* what) const {
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutW(target, msg, wParam, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                               AnswerTimeoutMs(), &answer)) {
        throw Failure{HexText(target) + L" did not answer " + what};
    }
    return static_cast<LRESULT>(answer);
}

void Driver::Progress() {
    const HWND target = RequireTarget(RequireWindow());
    // PBM_GETRANGE with a null structure answers one limit per call.
    const auto pos = static_cast<int>(Ask(target, PBM_GETPOS, 0, L"PBM_GETPOS"));
    const auto low = static_cast<int>(Ask(target, PBM_GETRANGE, TRUE, L"PBM_GETRANGE"));
    const auto high = static_cast<int>(Ask(target, PBM_GETRANGE, FALSE, L"PBM_GETRANGE"));
    JsonObject json;
    json.Handle("hwnd", HandleValue(target))
        .Number("pos", pos)
        .Number("min", low)
        .Number("max", high);
    PrintLine(json.Str());
}

void Driver::Checked() {
    const HWND target = RequireTarget(RequireWindow());
    const auto check = static_cast<int>(Ask(target, BM_GETCHECK, 0, L"BM_GETCHECK"));
    JsonObject json;
    json.Handle("hwnd", HandleValue(target))
        .Number("check", check)
        .Bool("checked", check == BST_CHECKED);
    PrintLine(json.Str());
}

HWND Driver::RequireWindow() {
    const HWND hwnd = PollUntil(deadline_, [this] { return LocateWindow(options_); });
    if (hwnd == nullptr) {
        throw Failure{WindowDescription() + L" not found within " +
                      std::to_wstring(options_.timeoutMs) + L" ms"};
    }
    return hwnd;
}

HWND Driver::RequireTarget(HWND top) {
    const ChildSelector& selector = options_.child;
    if (selector.by == ChildBy::None) {
        return top;
    }
    const HWND child = PollUntil(deadline_, [&] { return LocateChild(top, selector); });
    if (child == nullptr) {
        const wchar_t* what = selector.by == ChildBy::Name   ? L"named "
                              : selector.by == ChildBy::Text ? L"with text "
                                                             : L"of class ";
        throw Failure{std::wstring(selector.visibleOnly ? L"no visible" : L"no") +
                      L" child window " + std::wstring(what) + Quoted(selector.value) + L" in " +
                      HexText(top) + L" within " + std::to_wstring(options_.timeoutMs) + L" ms"};
    }
    return child;
}

DWORD Driver::AnswerTimeoutMs() const {
    return std::max(deadline_.RemainingMs(), kMinAnswerTimeoutMs);
}

std::wstring Driver::WindowDescription() const {
    if (options_.hwnd) {
        const std::string hex = HexHandle(*options_.hwnd);
        return L"window " + std::wstring(hex.begin(), hex.end());
    }
    return L"window titled " + Quoted(*options_.title);
}

}  // namespace uidriver

namespace uidriver {

namespace {

// One real pointer event at a screen point (SendInput's absolute units span
// the primary screen), so the system tracks hover, tooltips and drags as it
// does for a user's mouse.
void SendPointer(POINT screen, DWORD buttons) {
    const int width = std::max(::GetSystemMetrics(SM_CXSCREEN), 2);
    const int height = std::max(::GetSystemMetrics(SM_CYSCREEN), 2);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = ::MulDiv(screen.x, 65535, width - 1);
    input.mi.dy = ::MulDiv(screen.y, 65535, height - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    if (::SendInput(1, &input, sizeof(input)) != 1) {
        throw Failure{L"SendInput failed (" + std::to_wstring(::GetLastError()) + L")"};
    }
    // Lets the receiving thread take each event before the next one.
    ::Sleep(40);
}

struct TooltipSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK MatchTooltip(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<TooltipSearch*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid == search->pid && ::IsWindowVisible(hwnd) &&
        ClassNameOf(hwnd) == std::wstring(TOOLTIPS_CLASSW)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

POINT Driver::PointerPoint(HWND top, HWND& target) {
    const HitTarget hit = RequireHitTarget(top);
    target = hit.hwnd;
    POINT point = hit.point;
    ::ClientToScreen(hit.hwnd, &point);
    return point;
}

void Driver::Hover() {
    HWND target = nullptr;
    const POINT point = PointerPoint(RequireWindow(), target);
    SendPointer(point, 0);
    PrintHandle(target);
}

void Driver::Drag() {
    HWND target = nullptr;
    const POINT from = PointerPoint(RequireWindow(), target);
    SendPointer(from, 0);
    SendPointer(from, MOUSEEVENTF_LEFTDOWN);
    constexpr int kSteps = 5;
    POINT at = from;
    for (int i = 1; i <= kSteps; ++i) {
        at = POINT{from.x + options_.dx * i / kSteps, from.y + options_.dy * i / kSteps};
        SendPointer(at, 0);
    }
    SendPointer(at, MOUSEEVENTF_LEFTUP);
    PrintHandle(target);
}

void Driver::Tooltip() {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(RequireWindow(), &pid);
    const auto tip = PollUntil(deadline_, [&]() -> std::optional<HWND> {
        TooltipSearch search{pid, nullptr};
        ::EnumWindows(MatchTooltip, reinterpret_cast<LPARAM>(&search));
        return search.found ? std::optional<HWND>(search.found) : std::nullopt;
    });
    if (!tip) {
        throw Failure{L"no tooltip shown by the process of " + WindowDescription()};
    }
    const auto text = QueryText(*tip, AnswerTimeoutMs());
    if (!text) {
        throw Failure{HexText(*tip) + L" did not answer WM_GETTEXT"};
    }
    PrintLine(*text);
}

}  // namespace uidriver
