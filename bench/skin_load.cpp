// Skin loading and first paint: loads the gallery skin from its archive,
// creates the gallery frame with every window of the skin, shows it and
// pumps messages until no window has anything left to paint. Repeats the
// whole cycle and prints one line of JSON:
//   {"runs":R,"load_ms":{...},"create_ms":{...},"first_paint_ms":{...},
//    "get_image_calls":C,"decodes":D,"distinct_images":N}
// with min/median/max per phase. The image figures come from the first run,
// starting from an empty cache: every distinct name must be decoded exactly
// once (D == N), whatever the number of calls; the exit code is 1 otherwise.
//
//   skin_load [--runs R] [--dir DIRECTORY-WITH-Skin_Gallery.dll]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "GalleryWindows.h"
#include "JOVSkinManager.h"
#include "JOVWndSkin.h"

namespace {

using bench::Clock;
using bench::Figures;
using bench::Ms;

void PumpUntilPainted() {
    bench::PumpUntilPainted(&skinui::RunSkinFilters);
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    int runs = 10;
    std::wstring dir;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--runs" && i + 1 < argc) {
            runs = std::max(1, _wtoi(argv[++i]));
        } else if (arg == L"--dir" && i + 1 < argc) {
            dir = argv[++i];
            if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
        } else {
            std::fprintf(stderr, "usage: skin_load [--runs R] [--dir DIRECTORY]\n");
            return 2;
        }
    }

    Figures load, create, paint;
    CJOVSkinManager::ImageStats first{};
    for (int run = 0; run < runs; ++run) {
        CJOVSkinManager manager(::GetModuleHandleW(nullptr));
        if (!dir.empty()) {
            manager.SetProgramDirectory(dir);
        }
        JOVSkinConfig config;
        config.skinDir = L"gallery";
        config.skinFile = L"newui.xml";
        config.source = SKIN_SOURCE_ARCHIVE_FILE;
        config.archiveFile = L"Skin_Gallery.dll";

        const auto t0 = Clock::now();
        if (!manager.LoadSkin(config)) {
            std::fprintf(stderr, "skin_load: the gallery skin did not load\n");
            return 1;
        }
        const auto t1 = Clock::now();
        gallery::CGalleryFunctions functions;
        CJOVFunctionControl::SetInstance(&functions);
        CJOVFunctionControl::LoadFunctions(manager.FindElement(L"ROOT/FUNCDEFINE"),
                                           manager.GetProgramDirectory());
        auto frame = std::make_unique<gallery::CGalleryFrame>(false);
        frame->SetFunctionControl(&functions);
        if (!frame->Create(nullptr, manager.FindElement(L"ROOT/MAIN"))) {
            std::fprintf(stderr, "skin_load: the gallery frame was not created\n");
            return 1;
        }
        const auto t2 = Clock::now();
        ::ShowWindow(frame->GetHWND(), SW_SHOWNOACTIVATE);
        PumpUntilPainted();
        const auto t3 = Clock::now();
        load.Add(Ms(t0, t1));
        create.Add(Ms(t1, t2));
        paint.Add(Ms(t2, t3));
        if (run == 0) {
            first = manager.GetImageStats();
        }
        ::DestroyWindow(frame->GetHWND());
        PumpUntilPainted();
        frame.reset();
        CJOVFunctionControl::SetInstance(nullptr);
    }

    std::printf("{\"runs\":%d,", runs);
    load.Print("load_ms");
    std::printf(",");
    create.Print("create_ms");
    std::printf(",");
    paint.Print("first_paint_ms");
    std::printf(",\"get_image_calls\":%llu,\"decodes\":%llu,\"distinct_images\":%llu}\n",
                static_cast<unsigned long long>(first.calls),
                static_cast<unsigned long long>(first.decodes),
                static_cast<unsigned long long>(first.cached));
    std::fflush(stdout);
    return first.decodes == first.cached ? 0 : 1;
}
