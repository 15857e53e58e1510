// update.exe: shows the splash, brings the client up to date, starts the
// host client Tarvo.exe and ends.
#include <windows.h>

#include <memory>

#include "ExceptionDump.h"
#include "JOVSkinManager.h"
#include "MainFrame.h"
#include "win/Trace.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    updater::InstallExceptionDump();
    updater::CrashIfTestAsks();

    auto manager = std::make_unique<CJOVSkinManager>(instance);
    JOVSkinConfig config;
    config.skinDir = L"updateskin";
    config.skinFile = L"newui.xml";
    config.source = SKIN_SOURCE_RESOURCE;
    config.resourceId = 133;
    const CJOVSkinElement* mainElement =
        manager->LoadSkin(config) ? manager->FindElement(L"ROOT/MAIN") : nullptr;

    auto frame = std::make_unique<CMainFrame>();
    if (mainElement && frame->Create(nullptr, mainElement)) {
        frame->SetSplashPicture(InstallationDirectory() + L"flash.png");
        frame->CenterWindow();
        ::ShowWindow(frame->GetHWND(), SW_SHOWNORMAL);
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (manager->PreTranslateMessage(&msg)) {
                continue;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    } else if (!HostProgramStarted()) {
        // Without its skin or window the updater cannot check anything, but
        // it never keeps the host from starting.
        win::TraceReason(L"update", mainElement ? L"the splash window was not created"
                                                : L"the splash skin did not load");
        StartHostProgram(InstallationDirectory(), false);
    }
    frame.reset();
    manager->Release();
    manager.reset();
    return 0;
}
