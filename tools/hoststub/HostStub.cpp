// Stand-in for the host client Tarvo.exe: a window titled like the host that
// answers the tester's start-up handshake as configured, and records its
// command line and every registered message it receives as JSON lines.
//
// Configuration: hoststub.ini beside the executable, section [hoststub], and
// command-line options that override it (the updater starts the host with
// "Jovanta" only, so tests configure such runs through the file):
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

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "win/Holders.h"

namespace {

constexpr wchar_t kTitle[] = L"Norvix自助宽带客户端";
constexpr wchar_t kClassName[] = L"NorvixHostStub";
constexpr UINT_PTR kReleaseTimer = 1;

struct Config {
    std::wstring speedStatus = L"go";
    UINT releaseAfterMs = 1000;
    UINT hangMs = 60000;
    std::wstring recordPath;
};

struct State {
    Config config;
    UINT getSpeedStatus = 0;
    UINT speedStatus = 0;
    HWND pendingTester = nullptr;
};

State g_state;

std::wstring ExeDirectory() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path);
    return p.substr(0, p.find_last_of(L"\\/") + 1);
}

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                  nullptr, nullptr);
    std::string s(n, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                          nullptr);
    return s;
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

// Appends one JSON line; the file is opened per record so that a test can
// read it at any moment.
void Record(const std::string& fields, const SYSTEMTIME* at = nullptr) {
    SYSTEMTIME t;
    if (at) {
        t = *at;
    } else {
        ::GetLocalTime(&t);
    }
    char time[40];
    std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.wYear, t.wMonth,
                  t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    std::string line = "{\"time\":\"" + std::string(time) + "\"," + fields + "}\n";
    win::Handle file(::CreateFileW(g_state.config.recordPath.c_str(), FILE_APPEND_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Valid()) {
        DWORD written = 0;
        ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
}

std::string Hex(UINT_PTR v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "\"0x%llx\"", static_cast<unsigned long long>(v));
    return buf;
}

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
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        auto value = [&](const wchar_t* prefix) -> const wchar_t* {
            std::wstring p(prefix);
            return a.rfind(p, 0) == 0 ? argv[i] + p.size() : nullptr;
        };
        if (auto v = value(L"--speed-status=")) c.speedStatus = v;
        if (auto v = value(L"--release-after=")) c.releaseAfterMs = static_cast<UINT>(_wtoi(v));
        if (auto v = value(L"--hang-ms=")) c.hangMs = static_cast<UINT>(_wtoi(v));
        if (auto v = value(L"--record=")) c.recordPath = v;
    }
    if (c.recordPath.empty()) {
        c.recordPath = ExeDirectory() + L"hoststub-record.jsonl";
    }
    return c;
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == g_state.getSpeedStatus) {
        const std::wstring& mode = g_state.config.speedStatus;
        LRESULT reply = mode == L"go" ? 0 : 0x1234;
        Record("\"event\":\"message\",\"name\":\"GetSpeedStatus\",\"wparam\":" + Hex(wp) +
               ",\"lparam\":" + Hex(static_cast<UINT_PTR>(lp)) + ",\"reply\":" + Hex(reply));
        if (mode == L"hold") {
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
        case WM_TIMER:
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
        case WM_DESTROY:
            Record("\"event\":\"exit\"");
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    if (msg >= 0xC000 && msg <= 0xFFFF) {
        wchar_t name[256] = {};
        if (::GetClipboardFormatNameW(msg, name, 256) > 0) {
            Record("\"event\":\"message\",\"name\":" + JsonString(name) + ",\"wparam\":" + Hex(wp) +
                   ",\"lparam\":" + Hex(static_cast<UINT_PTR>(lp)));
        }
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    g_state.config = LoadConfig(argc, argv);
    std::string args = "[";
    for (int i = 1; i < argc; ++i) {
        args += (i > 1 ? "," : "") + JsonString(argv[i]);
    }
    args += "]";
    ::LocalFree(argv);
    Record("\"event\":\"start\",\"cmdline\":" + JsonString(::GetCommandLineW()) +
           ",\"args\":" + args + ",\"pid\":" + std::to_string(::GetCurrentProcessId()));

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
    ::RegisterClassExW(&wc);
    HWND hwnd = ::CreateWindowExW(0, kClassName, kTitle, WS_OVERLAPPEDWINDOW, 40, 40, 480, 200,
                                  nullptr, nullptr, instance, nullptr);
    if (!hwnd) {
        return 1;
    }
    ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    Record("\"event\":\"window\",\"hwnd\":" + Hex(reinterpret_cast<UINT_PTR>(hwnd)));

    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
