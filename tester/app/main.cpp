// Entry of TarvoTest: single instance, log, crash policy, main window and
// message loop.
#include <windows.h>

#include "AppConfig.h"
#include "DumpReport.h"
#include "JOVSkinManager.h"
#include "Log.h"
#include "ui/MainWnd.h"
#include "ui/PaintProbe.h"
#include "win/Holders.h"

namespace {

constexpr int kIconResource = 101;

// A second tester only brings the first one's window to the front.
void ActivateFirstInstance() {
    HWND first = ::FindWindowW(nullptr, CMainWnd::kTitle);
    if (!first) {
        return;
    }
    HWND popup = ::GetLastActivePopup(first);
    if (::IsIconic(first)) {
        ::ShowWindow(first, SW_RESTORE);
    }
    ::ShowWindow(first, SW_SHOW);
    ::SetForegroundWindow(popup ? popup : first);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Checked before the log is opened: opening it empties the file, which
    // belongs to the tester already running.
    win::Handle mutex(::CreateMutexW(nullptr, FALSE, CMainWnd::kTitle));
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ActivateFirstInstance();
        return 0;
    }

    tester::StartLogging();
    tester::SetLogThreshold(tester::ConfiguredLogLevel());
    LogDebug(L"应用启动");

    {
        win::ScopedCom com;
        InstallCrashPolicy();

        // Outlives the window: its pictures and fonts are drawn until the end.
        CJOVSkinManager skin(instance);
        JOVSkinConfig config;
        config.skinFile = CMainWnd::kSkinFile;
        config.source = SKIN_SOURCE_RESOURCE;
        config.resourceId = CMainWnd::kSkinResourceId;
        config.resourceType = CMainWnd::kSkinResourceType;
        if (!skin.LoadSkin(config)) {
            LogErrorTo(L"UI.MainWnd", L"皮肤加载失败：%s", CMainWnd::kSkinFile);
        }

        LogDebug(L"创建主窗口");
        tester::InstallPaintProbe();
        CMainWnd mainWnd;
        if (mainWnd.Create(instance)) {
            mainWnd.CenterWindow();
            mainWnd.SetIcon(instance, kIconResource);
            ::ShowWindow(mainWnd.GetHWND(), SW_SHOW);
            ::SetFocus(mainWnd.GetHWND());

            LogDebug(L"进入消息循环");
            MSG msg;
            while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        LogDebug(L"应用退出");
    }
    return 0;
}
