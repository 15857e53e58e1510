// The tester window's start and page change against an empty Win32 window,
// under Wine, in the same run. Each run starts the empty window program and
// then TarvoTest with NORVIX_PAINT_PROBE set (tester/ui/PaintProbe.h), reads
// their milestones, posts TarvoTest one page change, and closes both. Prints
// one line of JSON:
//   {"runs":R,"page":P,
//    "empty_start_ms":{...},      process start to the empty window's first paint
//    "tester_start_ms":{...},     process start to the tester's first complete paint
//    "tester_create_paint_ms":{...}  the main window's creation to that paint
//    "tester_before_window_ms":{...} just before creating it (skin loading) to
//                                    the creation itself
//    "page_change_ms":{...},      page message taken to the new page painted
//    "start_ratio":x}             median tester_start / median empty_start (goal <= 2)
// with min/median/max each; a run whose milestone did not come within the
// time limit is left out and counted in "missed".
//
//   tester_window --tester PATH\TarvoTest.exe --empty PATH\empty_window.exe
//                 [--runs R] [--page P] [--probe-dir DIR]
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr DWORD kMilestoneTimeoutMs = 60000;
constexpr DWORD kPageTimeoutMs = 15000;
constexpr DWORD kExitTimeoutMs = 15000;

long long NowMicroseconds() {
    LARGE_INTEGER frequency{}, now{};
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&now);
    return static_cast<long long>(static_cast<double>(now.QuadPart) * 1e6 /
                                  static_cast<double>(frequency.QuadPart));
}

struct Milestone {
    std::string event;
    long long value = 0;
    long long us = 0;
};

std::vector<Milestone> ReadMilestones(const std::wstring& path) {
    std::vector<Milestone> out;
    std::ifstream file{std::filesystem::path(path)};
    Milestone m;
    while (file >> m.event >> m.value >> m.us) {
        out.push_back(m);
    }
    return out;
}

// The first milestone `event` (with `value` when given) after `after`.
std::optional<Milestone> Find(const std::vector<Milestone>& all, const char* event,
                              std::optional<long long> value = std::nullopt, long long after = 0) {
    for (const Milestone& m : all) {
        if (m.event == event && (!value || m.value == *value) && m.us >= after) {
            return m;
        }
    }
    return std::nullopt;
}

template <typename Probe>
auto WaitFor(DWORD timeoutMs, Probe probe) -> decltype(probe()) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;) {
        auto result = probe();
        if (result || ::GetTickCount64() >= end) {
            return result;
        }
        ::Sleep(2);
    }
}

struct FindByPid {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK MatchPid(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<FindByPid*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid == search->pid && ::IsWindowVisible(hwnd) && !::GetWindow(hwnd, GW_OWNER)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND MainWindowOf(DWORD pid) {
    FindByPid search{pid, nullptr};
    ::EnumWindows(MatchPid, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class Child {
public:
    Child(const std::wstring& program, const std::wstring& probePath) {
        ::DeleteFileW(probePath.c_str());
        ::SetEnvironmentVariableW(L"NORVIX_PAINT_PROBE", probePath.c_str());
        std::wstring dir = program.substr(0, program.find_last_of(L"\\/") + 1);
        std::wstring commandLine = L"\"" + program + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        started_ = NowMicroseconds();
        ok_ = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                               nullptr, dir.empty() ? nullptr : dir.c_str(), &si, &pi_) != FALSE;
        ::SetEnvironmentVariableW(L"NORVIX_PAINT_PROBE", nullptr);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    ~Child() {
        if (!ok_) {
            return;
        }
        if (HWND hwnd = MainWindowOf(pi_.dwProcessId)) {
            ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
        }
        if (::WaitForSingleObject(pi_.hProcess, kExitTimeoutMs) != WAIT_OBJECT_0) {
            ::TerminateProcess(pi_.hProcess, 1);
            ::WaitForSingleObject(pi_.hProcess, kExitTimeoutMs);
        }
        ::CloseHandle(pi_.hThread);
        ::CloseHandle(pi_.hProcess);
    }

    bool Ok() const { return ok_; }
    long long Started() const { return started_; }
    DWORD Pid() const { return pi_.dwProcessId; }

private:
    PROCESS_INFORMATION pi_{};
    bool ok_ = false;
    long long started_ = 0;
};

struct Series {
    std::vector<double> values;
    int missed = 0;

    void Add(std::optional<double> value) {
        if (value) {
            values.push_back(*value);
        } else {
            ++missed;
        }
    }
    double Median() const {
        if (values.empty()) {
            return 0;
        }
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    std::string Json() const {
        if (values.empty()) {
            return "null";
        }
        char text[160];
        std::snprintf(text, sizeof text, "{\"min\":%.1f,\"median\":%.1f,\"max\":%.1f}",
                      *std::min_element(values.begin(), values.end()), Median(),
                      *std::max_element(values.begin(), values.end()));
        return text;
    }
};

// From milestone `from` (or the given time) to milestone `to`, in ms.
std::optional<double> Between(const std::wstring& probe, const char* from, const char* to) {
    auto all = ReadMilestones(probe);
    auto a = Find(all, from);
    auto b = Find(all, to);
    if (!a || !b) {
        return std::nullopt;
    }
    return (b->us - a->us) / 1000.0;
}

// Process start (`from`) to the first complete paint, waiting for it.
std::optional<double> FirstPaintMs(const std::wstring& probe, long long from) {
    auto paint =
        WaitFor(kMilestoneTimeoutMs, [&] { return Find(ReadMilestones(probe), "first-paint"); });
    if (!paint) {
        return std::nullopt;
    }
    return (paint->us - from) / 1000.0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring tester, empty, probeDir;
    int runs = 5;
    long long page = 9;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring key = argv[i];
        if (key == L"--tester") {
            tester = argv[i + 1];
        } else if (key == L"--empty") {
            empty = argv[i + 1];
        } else if (key == L"--runs") {
            runs = std::clamp(_wtoi(argv[i + 1]), 1, 100);
        } else if (key == L"--page") {
            page = std::clamp(_wtoi(argv[i + 1]), 0, 16);
        } else if (key == L"--probe-dir") {
            probeDir = argv[i + 1];
        }
    }
    if (tester.empty() || empty.empty()) {
        std::fprintf(stderr,
                     "usage: tester_window --tester EXE --empty EXE [--runs R] [--page P]\n");
        return 2;
    }
    if (probeDir.empty()) {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        probeDir = temp;
    }
    if (probeDir.back() != L'\\' && probeDir.back() != L'/') {
        probeDir += L'\\';
    }

    Series emptyStart, testerStart, testerCreate, beforeWindow, pageChange;
    for (int run = 0; run < runs; ++run) {
        {
            const std::wstring probe = probeDir + L"empty-window-paint.txt";
            Child child(empty, probe);
            emptyStart.Add(child.Ok() ? FirstPaintMs(probe, child.Started()) : std::nullopt);
        }
        const std::wstring probe = probeDir + L"tester-window-paint.txt";
        Child child(tester, probe);
        auto start = child.Ok() ? FirstPaintMs(probe, child.Started()) : std::nullopt;
        testerStart.Add(start);
        testerCreate.Add(start ? Between(probe, "window-create", "first-paint") : std::nullopt);
        beforeWindow.Add(start ? Between(probe, "start", "window-create") : std::nullopt);
        std::optional<double> change;
        if (start) {
            // Let the window's own start-up page changes pass first.
            ::Sleep(500);
            if (HWND hwnd = MainWindowOf(child.Pid())) {
                const long long posted = NowMicroseconds();
                ::PostMessageW(hwnd, 0x1400, static_cast<WPARAM>(page), 0);
                change = WaitFor(kPageTimeoutMs, [&]() -> std::optional<double> {
                    auto all = ReadMilestones(probe);
                    auto request = Find(all, "page-request", page, posted);
                    auto painted =
                        request ? Find(all, "page-painted", page, request->us) : std::nullopt;
                    if (!painted) {
                        return std::nullopt;
                    }
                    return (painted->us - request->us) / 1000.0;
                });
            }
        }
        pageChange.Add(change);
    }

    const double ratio = emptyStart.Median() > 0 ? testerStart.Median() / emptyStart.Median() : 0;
    std::printf(
        "{\"runs\":%d,\"page\":%lld,\"empty_start_ms\":%s,\"tester_start_ms\":%s,"
        "\"tester_create_paint_ms\":%s,\"tester_before_window_ms\":%s,\"page_change_ms\":%s,"
        "\"start_ratio\":%.2f,\"missed\":%d}\n",
        runs, page, emptyStart.Json().c_str(), testerStart.Json().c_str(),
        testerCreate.Json().c_str(), beforeWindow.Json().c_str(), pageChange.Json().c_str(), ratio,
        emptyStart.missed + testerStart.missed + pageChange.missed);
    return emptyStart.values.empty() || testerStart.values.empty() ? 1 : 0;
}
