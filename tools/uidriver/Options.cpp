#include "Options.h"

#include <array>
#include <string_view>
#include <utility>

namespace uidriver {

namespace {

enum OptionFlag : unsigned {
    kTitle = 1u << 0,
    kHwnd = 1u << 1,
    kTimeout = 1u << 2,
    kName = 1u << 3,
    kText = 1u << 4,
    kClass = 1u << 5,
    kAt = 1u << 6,
    kDouble = 1u << 7,
    kValue = 1u << 8,
    kChars = 1u << 9,
    kContains = 1u << 10,
    kOut = 1u << 11,
    kVk = 1u << 12,
    kAlt = 1u << 13,
    kVisible = 1u << 14,
    kBy = 1u << 15,
};

constexpr unsigned kWindowOptions = kTitle | kHwnd | kTimeout;
constexpr unsigned kChildOptions = kName | kText | kClass | kVisible;

struct OptionInfo {
    std::wstring_view name;
    OptionFlag flag;
    bool takesValue;
};

constexpr std::array<OptionInfo, 16> kKnownOptions{{
    {L"--title", kTitle, true},
    {L"--hwnd", kHwnd, true},
    {L"--timeout", kTimeout, true},
    {L"--name", kName, true},
    {L"--text", kText, true},
    {L"--class", kClass, true},
    {L"--at", kAt, true},
    {L"--double", kDouble, false},
    {L"--value", kValue, true},
    {L"--chars", kChars, false},
    {L"--contains", kContains, false},
    {L"--out", kOut, true},
    {L"--vk", kVk, true},
    {L"--alt", kAlt, false},
    {L"--visible", kVisible, false},
    {L"--by", kBy, true},
}};

struct CommandInfo {
    std::wstring_view name;
    Command command;
    unsigned allowed;   // options the command accepts besides the window ones
    unsigned required;  // options that must be present
    bool needsChild;    // one child selector is required
};

constexpr std::array<CommandInfo, 20> kKnownCommands{{
    {L"find", Command::Find, 0, 0, false},
    {L"state", Command::State, 0, 0, false},
    {L"list", Command::List, 0, 0, false},
    {L"click", Command::Click, kChildOptions | kAt | kDouble, 0, true},
    {L"type", Command::Type, kChildOptions | kValue | kChars, kValue, false},
    {L"text", Command::Text, kChildOptions, 0, false},
    // Here --text is the text waited for, not a child selector.
    {L"wait-text", Command::WaitText, kText | kContains, kText, false},
    {L"wait-gone", Command::WaitGone, 0, 0, false},
    // With a child selector the screenshot is taken again until that child's
    // text is the same before and after it, and the text is printed.
    {L"screenshot", Command::Screenshot, kChildOptions | kOut, kOut, false},
    {L"close", Command::Close, 0, 0, false},
    {L"minimize", Command::Minimize, 0, 0, false},
    {L"restore", Command::Restore, 0, 0, false},
    {L"activate", Command::Activate, 0, 0, false},
    {L"key", Command::Key, kChildOptions | kVk | kAlt, kVk, false},
    {L"progress", Command::Progress, kChildOptions, 0, true},
    {L"checked", Command::Checked, kChildOptions, 0, true},
    // Real pointer input (SendInput), for what posted messages cannot show:
    // hover tracking, tooltips, the system's window move.
    {L"hover", Command::Hover, kChildOptions | kAt, 0, true},
    {L"drag", Command::Drag, kChildOptions | kAt | kBy, kBy, true},
    {L"tooltip", Command::Tooltip, 0, 0, false},
    // A click notification as a control would post it, from any handle: for
    // showing that a window ignores clicks of controls that have gone.
    {L"click-from", Command::ClickFrom, kValue, kValue, false},
}};

struct UsageError {
    std::wstring message;
};

std::wstring Quoted(std::wstring_view text) {
    return L"'" + std::wstring(text) + L"'";
}

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

bool HasHexPrefix(std::wstring_view text) {
    return text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X');
}

// Parses digits in `base` (10 or 16) without sign; nullopt on junk or overflow.
std::optional<std::uint64_t> ParseUnsigned(std::wstring_view text, unsigned base,
                                           std::uint64_t max) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (wchar_t c : text) {
        const int digit = HexDigit(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= base) {
            return std::nullopt;
        }
        if (value > (max - static_cast<unsigned>(digit)) / base) {
            return std::nullopt;
        }
        value = value * base + static_cast<unsigned>(digit);
    }
    return value;
}

std::optional<int> ParseInt(std::wstring_view text) {
    const bool negative = !text.empty() && text[0] == L'-';
    const auto magnitude = ParseUnsigned(negative ? text.substr(1) : text, 10, 1'000'000);
    if (!magnitude) {
        return std::nullopt;
    }
    const auto value = static_cast<int>(*magnitude);
    return negative ? -value : value;
}

// "X,Y" as two integers.
std::optional<std::pair<int, int>> ParseIntPair(std::wstring_view text) {
    const auto comma = text.find(L',');
    if (comma == std::wstring_view::npos) {
        return std::nullopt;
    }
    const auto x = ParseInt(text.substr(0, comma));
    const auto y = ParseInt(text.substr(comma + 1));
    if (!x || !y) {
        return std::nullopt;
    }
    return std::make_pair(*x, *y);
}

class Parser {
public:
    explicit Parser(const std::vector<std::wstring>& args) : args_(args) {}

    Options Parse() {
        if (args_.empty()) {
            throw UsageError{L"missing command"};
        }
        const std::wstring& commandName = args_[0];
        if (commandName == L"help" || commandName == L"--help" || commandName == L"-h") {
            return Options{};
        }
        const CommandInfo& command = FindCommand(commandName);
        options_.command = command.command;

        for (std::size_t i = 1; i < args_.size(); ++i) {
            const OptionInfo& option = FindOption(args_[i], command);
            std::wstring value;
            if (option.takesValue) {
                if (i + 1 >= args_.size()) {
                    throw UsageError{L"option " + std::wstring(option.name) + L" needs a value"};
                }
                // The next argument is always the value, even if it starts
                // with "--", so any text can be typed or waited for.
                value = args_[++i];
            }
            Apply(option.flag, value);
        }
        Validate(command);
        return options_;
    }

private:
    static const CommandInfo& FindCommand(const std::wstring& name) {
        for (const auto& entry : kKnownCommands) {
            if (entry.name == name) {
                return entry;
            }
        }
        throw UsageError{L"unknown command " + Quoted(name)};
    }

    const OptionInfo& FindOption(const std::wstring& arg, const CommandInfo& command) {
        for (const auto& entry : kKnownOptions) {
            if (entry.name != arg) {
                continue;
            }
            if (((kWindowOptions | command.allowed) & entry.flag) == 0) {
                throw UsageError{L"option " + arg + L" does not apply to " + Quoted(command.name)};
            }
            if (seen_ & entry.flag) {
                throw UsageError{L"option " + arg + L" given twice"};
            }
            seen_ |= entry.flag;
            return entry;
        }
        if (arg.rfind(L"--", 0) != 0) {
            throw UsageError{L"unexpected argument " + Quoted(arg)};
        }
        throw UsageError{L"unknown option " + Quoted(arg)};
    }

    void Apply(OptionFlag flag, const std::wstring& value) {
        switch (flag) {
            case kTitle:
                options_.title = value;
                break;
            case kHwnd: {
                const std::wstring_view digits = HasHexPrefix(value)
                                                     ? std::wstring_view(value).substr(2)
                                                     : std::wstring_view(value);
                const auto handle = ParseUnsigned(digits, 16, UINT64_MAX);
                if (!handle || *handle == 0) {
                    throw UsageError{L"--hwnd needs a non-zero hex handle such as 0x1a2b, not " +
                                     Quoted(value)};
                }
                options_.hwnd = *handle;
                break;
            }
            case kTimeout: {
                const auto ms = ParseUnsigned(value, 10, 0x7FFFFFFF);
                if (!ms) {
                    throw UsageError{L"--timeout needs milliseconds, not " + Quoted(value)};
                }
                options_.timeoutMs = static_cast<std::uint32_t>(*ms);
                break;
            }
            case kName:
                SetChild(ChildBy::Name, value);
                break;
            case kText:
                if (options_.command == Command::WaitText) {
                    options_.expectedText = value;
                } else {
                    SetChild(ChildBy::Text, value);
                }
                break;
            case kClass:
                SetChild(ChildBy::Class, value);
                break;
            case kAt: {
                const auto at = ParseIntPair(value);
                if (!at) {
                    throw UsageError{L"--at needs client coordinates X,Y, not " + Quoted(value)};
                }
                SetChild(ChildBy::Point, L"");
                options_.child.x = at->first;
                options_.child.y = at->second;
                break;
            }
            case kBy: {
                const auto by = ParseIntPair(value);
                if (!by) {
                    throw UsageError{L"--by needs a distance DX,DY, not " + Quoted(value)};
                }
                options_.dx = by->first;
                options_.dy = by->second;
                break;
            }
            case kDouble:
                options_.doubleClick = true;
                break;
            case kValue:
                options_.value = value;
                break;
            case kChars:
                options_.chars = true;
                break;
            case kContains:
                options_.contains = true;
                break;
            case kAlt:
                options_.alt = true;
                break;
            case kVisible:
                options_.child.visibleOnly = true;
                break;
            case kOut:
                if (value.empty()) {
                    throw UsageError{L"--out needs a file name"};
                }
                options_.outPath = value;
                break;
            case kVk: {
                const bool hex = HasHexPrefix(value);
                const auto vk = ParseUnsigned(
                    hex ? std::wstring_view(value).substr(2) : std::wstring_view(value),
                    hex ? 16 : 10, 0xFFFF);
                if (!vk || *vk < 1 || *vk > 254) {
                    throw UsageError{L"--vk needs a virtual-key code from 1 to 254, not " +
                                     Quoted(value)};
                }
                options_.vk = static_cast<std::uint32_t>(*vk);
                break;
            }
        }
    }

    void SetChild(ChildBy by, const std::wstring& value) {
        if (options_.child.by != ChildBy::None) {
            throw UsageError{L"give only one of --name, --text, --class and --at"};
        }
        options_.child.by = by;
        options_.child.value = value;
    }

    void Validate(const CommandInfo& command) const {
        if (!options_.title && !options_.hwnd) {
            throw UsageError{L"give the window with --title TEXT or --hwnd 0xHEX"};
        }
        if (options_.title && options_.hwnd) {
            throw UsageError{L"give only one of --title and --hwnd"};
        }
        const unsigned missing = command.required & ~seen_;
        if (missing != 0) {
            for (const auto& entry : kKnownOptions) {
                if (missing & entry.flag) {
                    throw UsageError{Quoted(command.name) + L" needs " + std::wstring(entry.name)};
                }
            }
        }
        if (command.needsChild && options_.child.by == ChildBy::None) {
            throw UsageError{Quoted(command.name) +
                             L" needs one of --name, --text, --class or --at"};
        }
    }

    const std::vector<std::wstring>& args_;
    Options options_;
    unsigned seen_ = 0;
};

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::wstring>& args) {
    try {
        return ParseResult{Parser(args).Parse(), {}};
    } catch (const UsageError& error) {
        return ParseResult{std::nullopt, error.message};
    }
}

std::wstring UsageText() {
    return LR"(usage: uidriver COMMAND WINDOW [OPTIONS]

WINDOW (every command):
  --title TEXT      top-level window with exactly this title
  --hwnd 0xHEX      window handle as printed by 'find'
  --timeout MS      keep looking for this long, polling every 50 ms (default 5000)

CHILD (where shown): the first visible descendant, in enumeration order,
  else the first hidden one, with
  --name NAME       this skin element name (NorvixSkinName window property);
                    names repeat across pages, the shown page's control wins
  --text TEXT       exactly this window text
  --class CLASS     this window class (case-insensitive)
  --visible         with --name, --text or --class: visible windows only (a
                    window is visible when it and all its parents are shown),
                    waiting until one is
  --at X,Y          click, hover, drag: the deepest visible child at this point, given
                    in the top-level window's client coordinates

COMMANDS:
  find                          print the window handle as 0xHEX
  state                         print a JSON object describing the window
  list                          print one JSON object per descendant window
  click CHILD [--double]        post mouse move, button down and up to the child
  type [CHILD] --value TEXT [--chars]
                                set the text with WM_SETTEXT, or with --chars
                                post one WM_CHAR per UTF-16 unit
  text [CHILD]                  print the text of the child or of the window
  wait-text --text TEXT [--contains]
                                wait until the window or a descendant has
                                this text (or, with --contains, contains it)
  wait-gone                     wait until the window no longer exists
  screenshot --out FILE.png     save a PNG picture of the window; with a child
                                selector, also the child's text as shown in it
  close | minimize | restore | activate
  key [CHILD] --vk N [--alt]    post key down and up for virtual-key N (with Alt held: system keys)
  progress CHILD                print {"hwnd","pos","min","max"} of a progress bar
                                (PBM_GETPOS, PBM_GETRANGE)
  checked CHILD                 print {"hwnd","check","checked"} of a check box or
                                option: BM_GETCHECK's 0 unchecked, 1 checked,
                                2 indeterminate
  hover CHILD                   move the real pointer (SendInput) to the child's
                                centre or to the --at point; prints the child
  drag CHILD --by DX,DY         real pointer: press at the child's centre or the
                                --at point, move by DX,DY, release
  tooltip                       print the text of the window's process's shown
                                tooltip, waiting until one is shown
  click-from --value 0xHWND     post to the window the click notification
                                (WM_COMMAND, BN_CLICKED) of the control with
                                this handle, which need not exist any more

Exit status: 0 done, 1 not found / timed out / failed, 2 usage error.
)";
}

}  // namespace uidriver
