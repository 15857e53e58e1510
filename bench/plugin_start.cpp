// Plug-in start and release under a minimal host: for each run, an empty
// top-level window of the host's size is created, shown and pumped until it
// has painted (the yardstick); then JOVFast.dll is loaded, Dll_Init is called
// with a borderless container and a host object answering from the stand-in
// host's state model, and the messages are pumped until no window has
// anything left to paint (the first complete paint of the panel); then
// "Release" is sent and the library freed. Beside both figures, the limit the
// window system sets on them: as many bare child windows as the panel has
// (one flat level, a class that paints nothing), created and painted, then
// destroyed, in the same kind of container. Prints one line of JSON:
//   {"runs":R,"empty_window_ms":{...},"init_to_paint_ms":{...},
//    "release_to_unload_ms":{...},"bare_children_paint_ms":{...},
//    "bare_children_destroy_ms":{...},"paint_ratio":P,"paint_goal_met":B,
//    "release_goal_met":B,"windows":N}
// with min/median/max per phase; the goals: the median first paint within
// 2 x the empty window's, the median release and unload under 50 ms.
//
//   plugin_start [--runs R] [--plugin PATH]   (JOVFast.dll beside the program;
//   its skin archive Skin_Fast.dll must lie beside the program too)
#include <windows.h>

#include <oleauto.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "HostModel.h"
#include "JOVHostLink.h"
#include "Utf8.h"

namespace {

using bench::Clock;
using bench::Figures;
using bench::Ms;
using bench::PumpUntilPainted;

class BenchHost final : public IHostLink {
public:
    void __stdcall HostReserved0() override {}
    void __stdcall HostReserved1() override {}
    void __stdcall HostReserved2() override {}
    void __stdcall HostReserved3() override {}
    void __stdcall HostReserved4() override {}
    BSTR __stdcall CallHost(const wchar_t* request) override {
        hoststub::CallResult r = model_.Call(norvix::WideToUtf8(request ? request : L""));
        if (!r.reply) return nullptr;
        std::wstring wide = norvix::Utf8ToWide(*r.reply);
        return ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    }

private:
    hoststub::HostModel model_;
};

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        ::BeginPaint(hwnd, &ps);
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

BOOL CALLBACK Count(HWND, LPARAM lp) {
    ++*reinterpret_cast<int*>(lp);
    return TRUE;
}

HWND Window(const wchar_t* cls, DWORD style, HWND parent) {
    return ::CreateWindowExW(0, cls, L"Norvix bench", style, 40, 40, 958, 446, parent, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int runs = 10;
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring plugin(self);
    plugin = plugin.substr(0, plugin.find_last_of(L"\\/") + 1) + L"JOVFast.dll";
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--runs" && i + 1 < argc) {
            runs = std::max(1, _wtoi(argv[++i]));
        } else if (arg == L"--plugin" && i + 1 < argc) {
            plugin = argv[++i];
        }
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"NorvixBenchPlain";
    ::RegisterClassExW(&wc);

    Figures empty, paint, release, bareCreate, bareDestroy;
    int windows = 0;
    for (int run = 0; run < runs; ++run) {
        Clock::time_point t0 = Clock::now();
        HWND plain = Window(L"NorvixBenchPlain", WS_OVERLAPPEDWINDOW, nullptr);
        ::ShowWindow(plain, SW_SHOWNOACTIVATE);
        PumpUntilPainted();
        empty.Add(Ms(t0, Clock::now()));
        ::DestroyWindow(plain);
        PumpUntilPainted();

        HWND host = Window(L"NorvixBenchPlain", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, nullptr);
        ::ShowWindow(host, SW_SHOWNOACTIVATE);
        HWND container =
            ::CreateWindowExW(0, L"NorvixBenchPlain", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                              0, 0, 958, 446, host, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        PumpUntilPainted();
        HMODULE module = ::LoadLibraryW(plugin.c_str());
        auto init = module ? reinterpret_cast<DllInitProc>(
                                 reinterpret_cast<void*>(::GetProcAddress(module, kDllInitExport)))
                           : nullptr;
        auto doFunction = module ? reinterpret_cast<DllDoFunctionProc>(reinterpret_cast<void*>(
                                       ::GetProcAddress(module, kDllDoFunctionExport)))
                                 : nullptr;
        if (!init || !doFunction) {
            std::fprintf(stderr, "plugin_start: cannot load %ls or its exports (%lu)\n",
                         plugin.c_str(), ::GetLastError());
            return 2;
        }
        BenchHost link;
        Clock::time_point t1 = Clock::now();
        init(container, &link, 0);
        PumpUntilPainted();
        paint.Add(Ms(t1, Clock::now()));
        windows = 0;
        ::EnumChildWindows(container, Count, reinterpret_cast<LPARAM>(&windows));

        Clock::time_point t2 = Clock::now();
        doFunction(L"<root><function>Release</function></root>");
        ::FreeLibrary(module);
        release.Add(Ms(t2, Clock::now()));
        ::DestroyWindow(host);
        PumpUntilPainted();

        // The limit: the same number of bare windows, created then destroyed.
        host = Window(L"NorvixBenchPlain", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, nullptr);
        ::ShowWindow(host, SW_SHOWNOACTIVATE);
        container =
            ::CreateWindowExW(0, L"NorvixBenchPlain", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                              0, 0, 958, 446, host, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        PumpUntilPainted();
        Clock::time_point t3 = Clock::now();
        for (int i = 0; i < windows; ++i) {
            ::CreateWindowExW(0, L"NorvixBenchPlain", L"", WS_CHILD | WS_VISIBLE, (i % 40) * 24,
                              (i / 40) * 24, 22, 22, container, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
        }
        PumpUntilPainted();
        bareCreate.Add(Ms(t3, Clock::now()));
        Clock::time_point t4 = Clock::now();
        ::DestroyWindow(container);
        bareDestroy.Add(Ms(t4, Clock::now()));
        ::DestroyWindow(host);
        PumpUntilPainted();
    }
    double ratio = paint.Median() / std::max(empty.Median(), 0.001);
    std::printf("{\"runs\":%d,", runs);
    empty.Print("empty_window_ms");
    std::printf(",");
    paint.Print("init_to_paint_ms");
    std::printf(",");
    release.Print("release_to_unload_ms");
    std::printf(",");
    bareCreate.Print("bare_children_paint_ms");
    std::printf(",");
    bareDestroy.Print("bare_children_destroy_ms");
    std::printf(
        ",\"paint_ratio\":%.2f,\"paint_goal_met\":%s,\"release_goal_met\":%s,\"windows\":%d}\n",
        ratio, ratio <= 2.0 ? "true" : "false", release.Median() < 50.0 ? "true" : "false",
        windows);
    return 0;
}
