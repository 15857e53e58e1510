// Command line of uidriver. Portable: no Windows headers, so it can be
// unit-tested on any host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace uidriver {

enum class Command {
    Help,
    Find,
    State,
    List,
    Click,
    Type,
    Text,
    WaitText,
    WaitGone,
    Screenshot,
    Close,
    Minimize,
    Restore,
    Activate,
    Key,
    Progress,
    Checked,
    Hover,
    Drag,
    Tooltip,
    ClickFrom,
};

// How a command picks a descendant of the top-level window.
enum class ChildBy {
    None,   // the command acts on the top-level window itself
    Name,   // skin element name (NorvixSkinName property)
    Text,   // exact window text
    Class,  // window class name, compared case-insensitively as Windows does
    Point,  // deepest visible child under a point in the window's client area
};

struct ChildSelector {
    ChildBy by = ChildBy::None;
    std::wstring value;  // Name, Text, Class
    // Name, Text, Class: a visible match is always preferred over a hidden
    // one (skin names repeat across pages); with this, hidden ones never match.
    bool visibleOnly = false;
    int x = 0;  // Point
    int y = 0;
};

struct Options {
    Command command = Command::Help;

    // Top-level window: exactly one of these is set (except for Help).
    std::optional<std::wstring> title;
    std::optional<std::uint64_t> hwnd;
    std::uint32_t timeoutMs = 5000;

    ChildSelector child;

    bool doubleClick = false;   // click --double
    std::wstring value;         // type --value
    bool chars = false;         // type --chars
    std::wstring expectedText;  // wait-text --text
    bool contains = false;      // wait-text --contains
    std::wstring outPath;       // screenshot --out
    std::uint32_t vk = 0;       // key --vk
    bool alt = false;           // key --alt
    int dx = 0, dy = 0;         // drag --by
};

struct ParseResult {
    std::optional<Options> options;  // empty on a usage error
    std::wstring error;              // one line, set on a usage error
};

// `args` are the arguments after the program name.
ParseResult ParseCommandLine(const std::vector<std::wstring>& args);

// Multi-line help text for `uidriver help`.
std::wstring UsageText();

}  // namespace uidriver
