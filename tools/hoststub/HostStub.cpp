// Stand-in for the host client Tarvo.exe: a window titled like the host that
// answers the tester's start-up handshake as configured, loads the speed-up
// plug-in JOVFast.dll into a borderless container, answers its host calls
// from a scripted state model (tools/hoststub/core), sends it notifications,
// carries out commands from tests, and records all of it as JSON lines.
// tools/hoststub/README.md describes options, scenario, commands and records.
//
// Handshake configuration: hoststub.ini beside the executable, section
// [hoststub], and command-line options that override it (the updater starts
// the host with "Jovanta" only, so tests configure such runs through the file):
//   speed_status / --speed-status=go|hold|never|hung
//       go: answer "GetSpeedStatus" with 0;
//       hold: answer 0x1234 and post "SpeedStatus" after release_after_ms;
//       never: answer 0x1234 and never release;
//       hung: record "GetSpeedStatus", then stop handling messages for
//       hang_ms (a hung host), then answer 0x1234.
//   release_after_ms / --release-after=N   (default 1000)
//   hang_ms / --hang-ms=N   (default 60000)
//   record / --record=PATH   (default hoststub-record.jsonl beside the exe)
#include <windows.h>

#include <oleauto.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HostModel.h"
#include "HostRecord.h"
#include "JOVHostLink.h"
#include "Utf8.h"
#include "win/Holders.h"
#include "win/Trace.h"

namespace {

constexpr wchar_t kTitle[] = L"Norvix自助宽带客户端";
constexpr wchar_t kClassName[] = L"NorvixHostStub";
constexpr wchar_t kContainerClass[] = L"NorvixHostContainer";
// Timer ids on the main window. The release timer fires once and is killed in its own handler. The
// command timer polls every 50 ms for the whole run. The action timer ticks every 20 ms only while
// scheduled actions wait, and is killed when the queue empties.
constexpr UINT_PTR kReleaseTimer = 1;
constexpr UINT_PTR kCommandTimer = 2;
constexpr UINT_PTR kActionTimer = 3;
// Private message posted once by wWinMain, so that loading the plug-in happens inside the message
// loop rather than before it starts.
constexpr UINT kStartPlugin = WM_APP + 1;

// Holds the defaults. LoadConfig overwrites them from the ini file and then from the arguments,
// and fills the empty path fields with locations beside the executable.
struct Config {
    std::wstring speedStatus = L"go";
    UINT releaseAfterMs = 1000;
    UINT hangMs = 60000;
    std::wstring recordPath;
    std::wstring pluginPath;   // --plugin=PATH; JOVFast.dll beside the exe
    bool loadPlugin = true;    // --no-plugin
    bool initPlugin = true;    // --no-init: load only
    int containerWidth = 958;  // --container=WxH
    int containerHeight = 446;
    std::wstring scenarioPath;  // --scenario=PATH
    std::wstring commandsDir;   // --commands=DIR; hoststub-commands beside the exe
};

// Process-wide state. The two message ids stay zero until wWinMain registers them, and that
// happens before the window exists, so WndProc never compares against zero.
struct State {
    Config config;
    UINT getSpeedStatus = 0;
    UINT speedStatus = 0;
    // The wParam of the most recent held GetSpeedStatus, taken as the window that later receives
    // the SpeedStatus post.
    HWND pendingTester = nullptr;
    HWND main = nullptr;
    HWND container = nullptr;
};

State g_state;

// Keeps the trailing separator. For "C:\a\stub.exe" it returns "C:\a\". With no separator,
// find_last_of gives npos, npos + 1 wraps to 0, and the result is empty.
std::wstring ExeDirectory() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path);
    return p.substr(0, p.find_last_of(L"\\/") + 1);
}

std::string Utf8(const std::wstring& w) {
    return norvix::WideToUtf8(w);
}

std::string JsonString(const std::wstring& w) {
    std::string out = "\"";
    for (unsigned char c : Utf8(w)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Local time with milliseconds. A caller that must stamp a moment before the write happens passes
// that moment in.
std::string TimeText(const SYSTEMTIME* at) {
    SYSTEMTIME t;
    if (at) {
        t = *at;
    } else {
        ::GetLocalTime(&t);
    }
    char time[40];
    std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.wYear, t.wMonth,
                  t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    return time;
}

// Opens for append on every line, sharing read and write so tests can read the file meanwhile. If
// the open fails, the line is dropped without notice.
void AppendLine(const std::string& line) {
    win::Handle file(::CreateFileW(g_state.config.recordPath.c_str(), FILE_APPEND_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Valid()) {
        DWORD written = 0;
        ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
}

// Appends one JSON line; the file is opened per record so that a test can
// read it at any moment.
void Record(const std::string& fields, const SYSTEMTIME* at = nullptr) {
    // fields must be JSON members without braces. The time member is always written first.
    AppendLine("{\"time\":\"" + TimeText(at) + "\"," + fields + "}\n");
}

// The Json::Value form of a record. It goes to the same file as Record, formatted by RecordLine
// with the current time.
void RecordJson(const Json::Value& fields) {
    AppendLine(hoststub::RecordLine(fields, TimeText(nullptr)));
}

Json::Value Event(const char* name) {
    Json::Value v;
    v["event"] = name;
    return v;
}

// Returns a quoted JSON string, not a number. For example, 0x1234 becomes "0x1234" including the
// quotes.
std::string Hex(UINT_PTR v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "\"0x%llx\"", static_cast<unsigned long long>(v));
    return buf;
}

// Both numbers must be read and each must lie in 1..8192, otherwise w and h stay unchanged.
// "800x600" sets both values. "800" fails, so the defaults remain.
bool ParseSize(const wchar_t* text, int* w, int* h) {
    int a = 0, b = 0;
    if (std::swscanf(text, L"%dx%d", &a, &b) != 2 || a <= 0 || b <= 0 || a > 8192 || b > 8192) {
        return false;
    }
    *w = a;
    *h = b;
    return true;
}

// Reads the ini first, then the arguments in order, so a repeated option's last occurrence wins.
// An argument matching no prefix or flag is ignored.
Config LoadConfig(int argc, wchar_t** argv) {
    Config c;
    std::wstring ini = ExeDirectory() + L"hoststub.ini";
    wchar_t buf[MAX_PATH] = {};
    ::GetPrivateProfileStringW(L"hoststub", L"speed_status", L"go", buf, MAX_PATH, ini.c_str());
    c.speedStatus = buf;
    c.releaseAfterMs = ::GetPrivateProfileIntW(L"hoststub", L"release_after_ms", 1000, ini.c_str());
    c.hangMs = ::GetPrivateProfileIntW(L"hoststub", L"hang_ms", 60000, ini.c_str());
    ::GetPrivateProfileStringW(L"hoststub", L"record", L"", buf, MAX_PATH, ini.c_str());
    c.recordPath = buf;
    ::GetPrivateProfileStringW(L"hoststub", L"scenario", L"", buf, MAX_PATH, ini.c_str());
    c.scenarioPath = buf;
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        // Tests whether the argument starts with prefix (rfind at position 0). If it does, returns
        // a pointer into argv just past the prefix; otherwise returns nullptr.
        auto value = [&](const wchar_t* prefix) -> const wchar_t* {
            std::wstring p(prefix);
            return a.rfind(p, 0) == 0 ? argv[i] + p.size() : nullptr;
        };
        if (auto v = value(L"--speed-status=")) c.speedStatus = v;
        // _wtoi gives 0 for text that is not a number, so "--release-after=x" posts SpeedStatus on
        // the next timer tick.
        if (auto v = value(L"--release-after=")) c.releaseAfterMs = static_cast<UINT>(_wtoi(v));
        if (auto v = value(L"--hang-ms=")) c.hangMs = static_cast<UINT>(_wtoi(v));
        if (auto v = value(L"--record=")) c.recordPath = v;
        if (auto v = value(L"--plugin=")) c.pluginPath = v;
        if (auto v = value(L"--scenario=")) c.scenarioPath = v;
        if (auto v = value(L"--commands=")) c.commandsDir = v;
        // An invalid size is ignored, and the previous size stays.
        if (auto v = value(L"--container=")) ParseSize(v, &c.containerWidth, &c.containerHeight);
        if (a == L"--no-plugin") c.loadPlugin = false;
        if (a == L"--no-init") c.initPlugin = false;
    }
    // Empty paths, from neither the ini nor the arguments, get defaults beside the executable.
    if (c.recordPath.empty()) c.recordPath = ExeDirectory() + L"hoststub-record.jsonl";
    if (c.pluginPath.empty()) c.pluginPath = ExeDirectory() + L"JOVFast.dll";
    if (c.commandsDir.empty()) c.commandsDir = ExeDirectory() + L"hoststub-commands";
    return c;
}

// Elapsed time as a fractional millisecond count, measured on the monotonic clock.
double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

// ---------------------------------------------------------------------------
// The plug-in: its library, its two exports and the host object it calls.

class HostLink final : public IHostLink {
public:
    // Each reserved slot only records a fault event naming its index and returns.
    void __stdcall HostReserved0() override { Reserved(0); }
    void __stdcall HostReserved1() override { Reserved(1); }
    void __stdcall HostReserved2() override { Reserved(2); }
    void __stdcall HostReserved3() override { Reserved(3); }
    void __stdcall HostReserved4() override { Reserved(4); }
    BSTR __stdcall CallHost(const wchar_t* request) override;

private:
    static void Reserved(int slot) {
        Json::Value v = Event("fault");
        v["error"] = "the plug-in called a reserved slot of the host object";
        v["slot"] = slot;
        RecordJson(v);
    }
};

// The one plug-in instance. module, init and doFunction are null whenever no library is loaded.
// later holds scheduled actions in nondecreasing due order.
struct Plugin {
    HMODULE module = nullptr;
    DllInitProc init = nullptr;
    DllDoFunctionProc doFunction = nullptr;
    bool initialized = false;  // Dll_Init ran and no "Release" since
    int callDepth = 0;         // CallHost calls on the stack
    // Incremented before use and never reset, even across unloads, so the first call of the
    // process is 1.
    int seq = 0;
    hoststub::HostModel model;
    HostLink link;
    // due is an absolute GetTickCount64 value.
    struct Pending {
        ULONGLONG due;
        hoststub::Action action;
    };
    std::deque<Pending> later;
};

Plugin g_plugin;

void Deliver(const std::string& text, const char* source);

// A status action updates the model before the notification is delivered, so a plug-in that asks
// the host while handling it already sees the new status. Every action kind delivers its
// notification.
void RunAction(const hoststub::Action& a, const char* source) {
    if (a.kind == hoststub::Action::Kind::Status) {
        g_plugin.model.ApplyStatus(a.status);
        Json::Value v = Event("status");
        v["status"] = a.status;
        v["source"] = source;
        RecordJson(v);
    }
    Deliver(hoststub::NotificationText(a.function), source);
}

// Delays accumulate and chain after the last pending entry. With an empty queue at tick 1000 and
// delays 100 and 50, the entries fall due at 1100 and 1150. If the last pending entry is due at
// 5000, they fall due at 5100 and 5150 instead.
void ScheduleLater(const std::vector<hoststub::Action>& actions) {
    ULONGLONG due = ::GetTickCount64();
    if (!g_plugin.later.empty()) due = std::max(due, g_plugin.later.back().due);
    for (const hoststub::Action& a : actions) {
        due += static_cast<ULONGLONG>(a.delayMs);
        g_plugin.later.push_back({due, a});
    }
    // Setting the same timer id again replaces the running timer, so there is only ever one 20 ms
    // tick.
    if (!g_plugin.later.empty()) ::SetTimer(g_state.main, kActionTimer, 20, nullptr);
}

// Starts the tester beside this executable, with that directory as its working directory. Both
// handles are closed at once; the process is never waited on. The record carries the pid or the
// error code.
void StartTester() {
    std::wstring path = ExeDirectory() + L"TarvoTest.exe";
    // Quoted whole path as a writable command line, because CreateProcessW needs a modifiable
    // buffer.
    std::wstring cmd = L"\"" + path + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    BOOL ok = ::CreateProcessW(path.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               ExeDirectory().c_str(), &si, &pi);
    Json::Value v = Event("tester_start");
    v["path"] = Utf8(path);
    v["ok"] = ok != FALSE;
    if (ok) {
        v["pid"] = static_cast<Json::UInt>(pi.dwProcessId);
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
    } else {
        v["error"] = static_cast<Json::UInt>(::GetLastError());
    }
    RecordJson(v);
}

// The depth counts this call while the inside actions run, so notifications delivered from within
// the plug-in's own call are recorded with a depth of 1 or more. A null request gets an empty
// reply rather than none.
BSTR __stdcall HostLink::CallHost(const wchar_t* request) {
    ++g_plugin.callDepth;
    int seq = ++g_plugin.seq;
    hoststub::CallResult result;
    if (!request) {
        result.request.error = "null request";
        result.source = "malformed";
        result.reply = std::string();
    } else {
        result = g_plugin.model.Call(Utf8(request));
    }
    Json::Value v = hoststub::CallRecord(result, seq);
    if (request) v["request"] = Utf8(request);
    v["depth"] = g_plugin.callDepth;
    RecordJson(v);
    // Inside actions reach the plug-in synchronously before this call returns. Later actions only
    // get queued, and the tester starts after both.
    for (const hoststub::Action& a : result.inside) RunAction(a, "inside");
    ScheduleLater(result.later);
    if (result.startTester) StartTester();
    --g_plugin.callDepth;
    // No reply gives a null BSTR. An empty reply gives a zero-length BSTR, which is distinct from
    // null. The string is allocated here and not freed by this code.
    if (!result.reply) return nullptr;
    std::wstring wide = norvix::Utf8ToWide(*result.reply);
    return ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// The notify record is written before the call, so a plug-in that hangs or crashes inside
// Dll_DoFunction still leaves a trace. Delivering the exact "Release" text marks the plug-in as no
// longer initialised.
void Deliver(const std::string& text, const char* source) {
    Json::Value v = Event("notify");
    v["text"] = text;
    v["source"] = source;
    v["depth"] = g_plugin.callDepth;
    if (!g_plugin.doFunction) {
        v["delivered"] = false;
        v["error"] = g_plugin.module ? "no Dll_DoFunction export" : "plug-in not loaded";
        RecordJson(v);
        return;
    }
    v["delivered"] = true;
    RecordJson(v);
    std::wstring wide = norvix::Utf8ToWide(text);
    auto start = std::chrono::steady_clock::now();
    int result = g_plugin.doFunction(wide.c_str());
    Json::Value done = Event("notified");
    done["text"] = text;
    done["result"] = result;
    done["ms"] = Milliseconds(start);
    RecordJson(done);
    if (text == hoststub::NotificationText("Release")) g_plugin.initialized = false;
}

// A second load is refused and recorded. Each export is looked up on its own, and a missing one
// leaves its pointer null and is recorded as false.
void LoadPlugin() {
    Json::Value v = Event("load");
    v["path"] = Utf8(g_state.config.pluginPath);
    if (g_plugin.module) {
        v["ok"] = false;
        v["error"] = "already loaded";
        RecordJson(v);
        return;
    }
    auto start = std::chrono::steady_clock::now();
    g_plugin.module = ::LoadLibraryW(g_state.config.pluginPath.c_str());
    v["ms"] = Milliseconds(start);
    v["ok"] = g_plugin.module != nullptr;
    if (!g_plugin.module) {
        v["error"] = static_cast<Json::UInt>(::GetLastError());
        RecordJson(v);
        return;
    }
    // Goes through void* to turn the FARPROC into the typed function pointer.
    g_plugin.init = reinterpret_cast<DllInitProc>(
        reinterpret_cast<void*>(::GetProcAddress(g_plugin.module, kDllInitExport)));
    g_plugin.doFunction = reinterpret_cast<DllDoFunctionProc>(
        reinterpret_cast<void*>(::GetProcAddress(g_plugin.module, kDllDoFunctionExport)));
    v["Dll_Init"] = g_plugin.init != nullptr;
    v["Dll_DoFunction"] = g_plugin.doFunction != nullptr;
    RecordJson(v);
}

// The fields are cleared even when FreeLibrary fails, so a later Load is not refused as "already
// loaded".
void UnloadPlugin() {
    Json::Value v = Event("unload");
    v["was_loaded"] = g_plugin.module != nullptr;
    v["initialized"] = g_plugin.initialized;
    if (g_plugin.module) {
        auto start = std::chrono::steady_clock::now();
        v["ok"] = ::FreeLibrary(g_plugin.module) != FALSE;
        v["ms"] = Milliseconds(start);
    }
    // The model and its scripted state survive an unload; only the library goes.
    g_plugin.module = nullptr;
    g_plugin.init = nullptr;
    g_plugin.doFunction = nullptr;
    g_plugin.initialized = false;
    RecordJson(v);
}

// EnumChildWindows visits every descendant. The first visible one with a pending update region
// clears the flag and stops the walk.
BOOL CALLBACK FindUnpainted(HWND child, LPARAM lp) {
    if (::IsWindowVisible(child) && ::GetUpdateRect(child, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(lp) = false;
        return FALSE;
    }
    return TRUE;
}

// Counts every descendant of the container, not only its direct children.
BOOL CALLBACK CountWindow(HWND, LPARAM lp) {
    ++*reinterpret_cast<int*>(lp);
    return TRUE;
}

// True when no window of the container's tree waits for a paint.
bool NothingToPaint(HWND root) {
    // The root's own update region is checked before its descendants.
    if (::GetUpdateRect(root, nullptr, FALSE)) return false;
    bool clean = true;
    ::EnumChildWindows(root, FindUnpainted, reinterpret_cast<LPARAM>(&clean));
    return clean;
}

// Runs the messages waiting for this thread, as the loop would between inputs.
void Drain() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// initialized is set before Dll_Init runs. A "Release" delivered from within Dll_Init therefore
// clears it, instead of being overwritten afterwards.
void InitPlugin() {
    Json::Value v = Event("init");
    if (!g_plugin.init) {
        v["ok"] = false;
        v["error"] = g_plugin.module ? "no Dll_Init export" : "plug-in not loaded";
        RecordJson(v);
        return;
    }
    RecordJson(v);
    auto start = std::chrono::steady_clock::now();
    g_plugin.initialized = true;
    g_plugin.init(g_state.container, &g_plugin.link, 0);
    double initMs = Milliseconds(start);
    // The first complete paint: every window of the panel painted once the
    // messages the start-up left have run.
    for (int i = 0; i < 500; ++i) {
        Drain();
        if (NothingToPaint(g_state.container)) break;
        ::Sleep(1);
    }
    Json::Value done = Event("init_done");
    done["ms"] = initMs;
    done["paint_ms"] = Milliseconds(start);
    int children = 0;
    ::EnumChildWindows(g_state.container, CountWindow, reinterpret_cast<LPARAM>(&children));
    done["windows"] = children;
    RecordJson(done);
}

// The snapshot covers every thread in the system; only this process's threads are counted. The
// result is -1 if the snapshot cannot be taken.
int ThreadCount() {
    win::Handle snap(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snap.Valid()) return -1;
    THREADENTRY32 te{};
    te.dwSize = sizeof te;
    int n = 0;
    DWORD pid = ::GetCurrentProcessId();
    for (BOOL ok = ::Thread32First(snap.Get(), &te); ok; ok = ::Thread32Next(snap.Get(), &te)) {
        if (te.th32OwnerProcessID == pid) ++n;
    }
    return n;
}

// Describes one top-level window of this thread: its handle as a hex string, class, title,
// visibility, whether it is the main window, and its screen rectangle.
BOOL CALLBACK AddTopLevel(HWND hwnd, LPARAM lp) {
    wchar_t cls[128] = {};
    wchar_t title[256] = {};
    ::GetClassNameW(hwnd, cls, 128);
    ::GetWindowTextW(hwnd, title, 256);
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    Json::Value w;
    char handle[32];
    std::snprintf(handle, sizeof handle, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)));
    w["hwnd"] = handle;
    w["class"] = Utf8(cls);
    w["title"] = Utf8(title);
    w["visible"] = ::IsWindowVisible(hwnd) != FALSE;
    w["main"] = hwnd == g_state.main;
    w["rect"] = Json::Value(Json::arrayValue);
    for (LONG v : {rc.left, rc.top, rc.right, rc.bottom}) w["rect"].append(static_cast<int>(v));
    reinterpret_cast<Json::Value*>(lp)->append(w);
    return TRUE;
}

// The main window's outer size is derived from the style, so its client area is exactly width by
// height. The container is then sized to fill that client area.
void Resize(int width, int height) {
    RECT rc{0, 0, width, height};
    DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(g_state.main, GWL_STYLE));
    ::AdjustWindowRect(&rc, style, FALSE);
    ::SetWindowPos(g_state.main, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(g_state.container, nullptr, 0, 0, width, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------
// Commands from tests: one JSON object per file "*.json" in the commands
// directory, taken in name order and deleted once read. Commands that load or
// unload the library wait until the outermost message loop runs them, so that
// no plug-in code is on the stack; so do all commands after them.

struct QueuedCommand {
    // The command file's name, used as its id in both the command and command_done records.
    std::string id;
    hoststub::Command command;
};
std::deque<QueuedCommand> g_commands;

// The kinds that load, unload or initialise the library, or close the window.
bool NeedsTopLevel(const hoststub::Command& c) {
    using K = hoststub::Command::Kind;
    return c.kind == K::Unload || c.kind == K::Load || c.kind == K::Init || c.kind == K::Cycle ||
           c.kind == K::Quit;
}

// The names are sorted ordinally and case-sensitively, so "001.json" runs before "002.json", but
// "10.json" runs before "9.json".
void ReadCommandFiles() {
    std::wstring dir = g_state.config.commandsDir;
    WIN32_FIND_DATAW fd;
    HANDLE find = ::FindFirstFileW((dir + L"\\*.json").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    } while (::FindNextFileW(find, &fd));
    ::FindClose(find);
    std::sort(names.begin(), names.end());
    for (const std::wstring& name : names) {
        std::wstring path = dir + L"\\" + name;
        std::string text;
        {
            win::Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file.Valid()) continue;  // still being written: next round
            char buf[4096];
            DWORD got = 0;
            while (::ReadFile(file.Get(), buf, sizeof buf, &got, nullptr) && got > 0) {
                text.append(buf, got);
            }
        }
        ::DeleteFileW(path.c_str());
        QueuedCommand q;
        q.id = Utf8(name);
        std::string error;
        Json::Value v = Event("command");
        v["id"] = q.id;
        v["text"] = text;
        // A parse failure still gets a command_done with ok false, so a test waiting for the done
        // record of that id is not left waiting.
        if (!hoststub::ParseCommand(text, &q.command, &error)) {
            v["ok"] = false;
            v["error"] = error;
            RecordJson(v);
            Json::Value done = Event("command_done");
            done["id"] = q.id;
            done["ok"] = false;
            RecordJson(done);
            continue;
        }
        v["ok"] = true;
        v["cmd"] = q.command.name;
        RecordJson(v);
        g_commands.push_back(std::move(q));
    }
}

// Each command ends with one command_done record. ok becomes false only through a failed merge or
// a cycle that leaves the plug-in uninitialised.
void ExecuteCommand(const QueuedCommand& q) {
    using K = hoststub::Command::Kind;
    const hoststub::Command& c = q.command;
    bool ok = true;
    std::string error;
    switch (c.kind) {
        case K::Notify:
        case K::Release:
            Deliver(c.text, "command");
            break;
        case K::Status: {
            hoststub::Action a;
            a.kind = hoststub::Action::Kind::Status;
            a.status = c.value;
            // A Status command is run as a status action, so the model changes first and then the
            // notification named here is delivered.
            a.function = "JOVFast_RefreshFastStatu";
            RunAction(a, "command");
            break;
        }
        case K::State:
            ok = g_plugin.model.MergeState(c.object, &error);
            break;
        case K::Replies:
            ok = g_plugin.model.MergeReplies(c.object, &error);
            break;
        case K::Resize:
            Resize(c.width, c.height);
            // The windows are resized before the command's text is delivered, so the plug-in sees
            // the new size when notified.
            Deliver(c.text, "command");
            break;
        case K::Unload:
            UnloadPlugin();
            break;
        case K::Load:
            LoadPlugin();
            break;
        case K::Init:
            InitPlugin();
            break;
        case K::Cycle:
            // Runs c.value rounds, each doing Release, drain, unload, load and init. A round whose
            // init does not happen ends the cycle with ok false. A value of 0 or less runs no
            // round and reports success.
            for (int i = 0; i < c.value && ok; ++i) {
                Json::Value step = Event("cycle");
                step["round"] = i + 1;
                auto t = std::chrono::steady_clock::now();
                Deliver(hoststub::NotificationText("Release"), "cycle");
                // Lets the messages the plug-in queued during Release run while its code is still
                // loaded.
                Drain();
                step["release_ms"] = Milliseconds(t);
                t = std::chrono::steady_clock::now();
                UnloadPlugin();
                step["unload_ms"] = Milliseconds(t);
                LoadPlugin();
                InitPlugin();
                ok = g_plugin.initialized;
                RecordJson(step);
            }
            break;
        case K::Threads: {
            Json::Value v = Event("threads");
            v["count"] = ThreadCount();
            RecordJson(v);
            break;
        }
        case K::Windows: {
            Json::Value v = Event("windows");
            v["windows"] = Json::Value(Json::arrayValue);
            ::EnumThreadWindows(::GetCurrentThreadId(), AddTopLevel,
                                reinterpret_cast<LPARAM>(&v["windows"]));
            RecordJson(v);
            break;
        }
        case K::Quit:
            ::PostMessageW(g_state.main, WM_CLOSE, 0, 0);
            break;
    }
    Json::Value done = Event("command_done");
    done["id"] = q.id;
    done["ok"] = ok;
    if (!error.empty()) done["error"] = error;
    RecordJson(done);
}

// Runs the queued commands that may run here: all of them at the top level,
// else those before the first one that needs the top level.
void RunCommands(bool topLevel) {
    static bool running = false;
    if (running) return;
    running = true;
    while (!g_commands.empty()) {
        if (!topLevel && NeedsTopLevel(g_commands.front().command)) break;
        QueuedCommand q = std::move(g_commands.front());
        g_commands.pop_front();
        ExecuteCommand(q);
    }
    running = false;
}

// --no-plugin skips both steps. Init runs only if the load produced a module.
void StartPlugin() {
    if (!g_state.config.loadPlugin) return;
    LoadPlugin();
    if (g_state.config.initPlugin && g_plugin.module) InitPlugin();
}

// Fills the background with a fixed colour and returns 1, so the default erase does not paint over
// it. The brush is freed by its holder.
LRESULT CALLBACK ContainerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ERASEBKGND) {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        win::GdiObject<HBRUSH> brush(::CreateSolidBrush(RGB(0xEE, 0xF1, 0xF5)));
        ::FillRect(reinterpret_cast<HDC>(wp), &rc, brush.Get());
        return 1;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The registered id is not a compile-time constant, so it is tested before the switch.
    if (msg == g_state.getSpeedStatus) {
        const std::wstring& mode = g_state.config.speedStatus;
        // Only "go" answers 0. Any other text, a misspelled mode included, answers 0x1234 and,
        // unless it is "hold" or "hung", never releases, just like "never".
        LRESULT reply = mode == L"go" ? 0 : 0x1234;
        Record("\"event\":\"message\",\"name\":\"GetSpeedStatus\",\"wparam\":" + Hex(wp) +
               ",\"lparam\":" + Hex(static_cast<UINT_PTR>(lp)) + ",\"reply\":" + Hex(reply));
        if (mode == L"hold") {
            // A second held request before the timer fires replaces the target and restarts the
            // timer, so only the latest sender gets a post.
            g_state.pendingTester = reinterpret_cast<HWND>(wp);
            ::SetTimer(hwnd, kReleaseTimer, g_state.config.releaseAfterMs, nullptr);
        } else if (mode == L"hung") {
            // The window's thread stops pumping: the sender waits on a hung host.
            ::Sleep(g_state.config.hangMs);
            Record("\"event\":\"woke\"");
        }
        return reply;
    }
    switch (msg) {
        case kStartPlugin:
            StartPlugin();
            return 0;
        case WM_TIMER:
            // The timer is killed first, so each held request leads to at most one post.
            if (wp == kReleaseTimer) {
                ::KillTimer(hwnd, kReleaseTimer);
                // Stamped before posting: the tester may act on the message
                // before the record is written.
                SYSTEMTIME posted;
                ::GetLocalTime(&posted);
                BOOL ok = ::PostMessageW(g_state.pendingTester, g_state.speedStatus, 0, 0);
                Record("\"event\":\"post\",\"name\":\"SpeedStatus\",\"target\":" +
                           Hex(reinterpret_cast<UINT_PTR>(g_state.pendingTester)) +
                           ",\"ok\":" + (ok ? "true" : "false"),
                       &posted);
                return 0;
            }
            // Commands that need the top level stay queued for the main loop.
            if (wp == kCommandTimer) {
                ReadCommandFiles();
                RunCommands(false);
                return 0;
            }
            // Runs every entry already due, in order. An action may lead the plug-in to call the
            // host, which can append new entries while this loop runs.
            if (wp == kActionTimer) {
                ULONGLONG now = ::GetTickCount64();
                while (!g_plugin.later.empty() && g_plugin.later.front().due <= now) {
                    hoststub::Action a = g_plugin.later.front().action;
                    g_plugin.later.pop_front();
                    RunAction(a, "later");
                }
                // ScheduleLater starts the timer again when new actions arrive.
                if (g_plugin.later.empty()) ::KillTimer(hwnd, kActionTimer);
                return 0;
            }
            break;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = ::BeginPaint(hwnd, &ps);
            RECT rc;
            ::GetClientRect(hwnd, &rc);
            std::wstring text = L"host stub: speed_status=" + g_state.config.speedStatus;
            ::DrawTextW(dc, text.c_str(), -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            ::EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_CLOSE:
            // The host's last word to a running plug-in is "Release".
            if (g_plugin.initialized) Deliver(hoststub::NotificationText("Release"), "close");
            ::DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            Record("\"event\":\"exit\"");
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    // Registered messages occupy 0xC000 to 0xFFFF, and GetClipboardFormatNameW returns their
    // names. So every other registered message sent here is recorded by name and then left to the
    // default handling.
    if (msg >= 0xC000 && msg <= 0xFFFF) {
        wchar_t name[256] = {};
        if (::GetClipboardFormatNameW(msg, name, 256) > 0) {
            Record("\"event\":\"message\",\"name\":" + JsonString(name) + ",\"wparam\":" + Hex(wp) +
                   ",\"lparam\":" + Hex(static_cast<UINT_PTR>(lp)));
        }
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

// Optional. It runs before any window or plug-in exists, so the first host call already meets the
// scripted state. The outcome and the model's description are recorded.
void LoadScenario() {
    const std::wstring& path = g_state.config.scenarioPath;
    if (path.empty()) return;
    Json::Value v = Event("scenario");
    v["path"] = Utf8(path);
    std::string text;
    win::Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        v["ok"] = false;
        v["error"] = "cannot open: " + std::to_string(::GetLastError());
        RecordJson(v);
        return;
    }
    char buf[4096];
    DWORD got = 0;
    while (::ReadFile(file.Get(), buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
    std::string error;
    v["ok"] = g_plugin.model.LoadScenario(text, &error);
    if (!error.empty()) v["error"] = error;
    v["model"] = g_plugin.model.Describe();
    RecordJson(v);
}

}  // namespace

// Order matters here: configuration, start record and scenario come first, then the registered
// messages, the classes and the windows. Only then do the command timer and the plug-in start, and
// the loop runs until WM_QUIT.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    g_state.config = LoadConfig(argc, argv);
    std::string args = "[";
    // argv[0], the program itself, is left out of args.
    for (int i = 1; i < argc; ++i) {
        args += (i > 1 ? "," : "") + JsonString(argv[i]);
    }
    args += "]";
    ::LocalFree(argv);
    Record("\"event\":\"start\",\"cmdline\":" + JsonString(::GetCommandLineW()) +
           ",\"args\":" + args + ",\"pid\":" + std::to_string(::GetCurrentProcessId()));
    LoadScenario();

    // Registered before the window exists, so that WndProc compares against real ids.
    g_state.getSpeedStatus = ::RegisterWindowMessageW(L"GetSpeedStatus");
    g_state.speedStatus = ::RegisterWindowMessageW(L"SpeedStatus");

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.lpszClassName = kClassName;
    // A failed registration is only traced. The CreateWindowExW that follows then fails and the
    // program returns 1.
    if (!::RegisterClassExW(&wc)) {
        win::TraceFailure(L"hoststub", L"RegisterClassExW(main)");
    }
    WNDCLASSEXW cc{};
    cc.cbSize = sizeof(cc);
    cc.lpfnWndProc = ContainerProc;
    cc.hInstance = instance;
    cc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    cc.lpszClassName = kContainerClass;
    if (!::RegisterClassExW(&cc)) {
        win::TraceFailure(L"hoststub", L"RegisterClassExW(container)");
    }

    const Config& config = g_state.config;
    DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // The client rectangle is expanded to the outer size that the style needs.
    RECT rc{0, 0, config.containerWidth, config.containerHeight};
    ::AdjustWindowRect(&rc, style, FALSE);
    HWND hwnd = ::CreateWindowExW(0, kClassName, kTitle, style, 40, 40, rc.right - rc.left,
                                  rc.bottom - rc.top, nullptr, nullptr, instance, nullptr);
    if (!hwnd) {
        win::TraceFailure(L"hoststub", L"CreateWindowExW(main)");
        return 1;
    }
    g_state.main = hwnd;
    // The plug-in's parent: borderless, at the client area's origin.
    g_state.container = ::CreateWindowExW(
        0, kContainerClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
        config.containerWidth, config.containerHeight, hwnd, nullptr, instance, nullptr);
    ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    Record("\"event\":\"window\",\"hwnd\":" + Hex(reinterpret_cast<UINT_PTR>(hwnd)));
    {
        Json::Value v = Event("container");
        char buf[32];
        std::snprintf(
            buf, sizeof buf, "0x%llx",
            static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(g_state.container)));
        v["hwnd"] = buf;
        v["width"] = config.containerWidth;
        v["height"] = config.containerHeight;
        RecordJson(v);
    }
    ::SetTimer(hwnd, kCommandTimer, 50, nullptr);
    // Dll_Init from the message loop, as the host does once its window runs.
    ::PostMessageW(hwnd, kStartPlugin, 0, 0);

    MSG msg;
    // GetMessageW returns -1 on error, which the greater-than-zero test also treats as the end.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
        // Between messages nothing of the plug-in is on the stack.
        if (!g_commands.empty()) RunCommands(true);
    }
    // By this point WM_CLOSE has already delivered "Release" if the plug-in was initialised. Here
    // only the library is freed.
    if (g_plugin.module) ::FreeLibrary(g_plugin.module);
    return 0;
}
