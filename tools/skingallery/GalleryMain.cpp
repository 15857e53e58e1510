// skingallery.exe: shows every control of the skin engine, loaded from the
// gallery skin archive beside the program (default) or from the program's own
// "SKINZIP" resource (--resource). --dialog opens the dialog at start,
// --scroll N scrolls the pane by N wheel steps.
#include <windows.h>

#include <cwchar>
#include <memory>
#include <string>

#include "GalleryWindows.h"
#include "JOVSkinManager.h"
#include "JOVWndSkin.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    bool fromResource = false, openDialog = false;
    int scroll = 0;
    for (int i = 1; i < __argc; ++i) {
        const std::wstring arg = __wargv[i];
        if (arg == L"--resource") fromResource = true;
        if (arg == L"--dialog") openDialog = true;
        if (arg == L"--scroll" && i + 1 < __argc) scroll = _wtoi(__wargv[++i]);
    }
    CJOVSkinManager manager(instance);
    JOVSkinConfig config;
    config.skinDir = L"gallery";
    config.skinFile = L"newui.xml";
    if (fromResource) {
        config.source = SKIN_SOURCE_RESOURCE;
        config.resourceId = 133;
    } else {
        config.source = SKIN_SOURCE_ARCHIVE_FILE;
        config.archiveFile = L"Skin_Gallery.dll";
    }
    if (!manager.LoadSkin(config)) {
        ::MessageBoxW(nullptr, L"皮肤加载失败", L"skingallery", MB_ICONERROR);
        return 1;
    }
    gallery::CGalleryFunctions functions;
    CJOVFunctionControl::SetInstance(&functions);
    CJOVFunctionControl::LoadFunctions(manager.FindElement(L"ROOT/FUNCDEFINE"),
                                       manager.GetProgramDirectory());
    auto frame = std::make_unique<gallery::CGalleryFrame>(true);
    frame->SetFunctionControl(&functions);
    if (!frame->Create(nullptr, manager.FindElement(L"ROOT/MAIN"))) {
        return 1;
    }
    frame->CenterWindow();
    ::ShowWindow(frame->GetHWND(), SW_SHOW);
    if (scroll > 0) {
        ::PostMessageW(frame->GetHWND(), gallery::WM_GALLERY_SCROLL, scroll, 0);
    }
    if (openDialog) {
        ::PostMessageW(frame->GetHWND(), gallery::WM_GALLERY_OPEN_DIALOG, 0, 0);
    }
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (skinui::RunSkinFilters(&msg)) {
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    frame.reset();
    CJOVFunctionControl::SetInstance(nullptr);
    return 0;
}
