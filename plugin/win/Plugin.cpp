// The two exports and the plug-in's process-wide objects: created by
// Dll_Init in a fixed order, destroyed by "Release" in a fixed order.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BaseThread.h"
#include "ContentRequests.h"
#include "FastConfig.h"
#include "FunctionControl.h"
#include "HostProtocol.h"
#include "JOVBuiltinControls.h"
#include "JOVControlFactory.h"
#include "JOVHostLink.h"
#include "JOVSkinManager.h"
#include "JOVWnd.h"
#include "MainFrame.h"
#include "PaneClasses.h"
#include "PaneContext.h"
#include "PanelView.h"
#include "ReentryGate.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

plugin::FastConfig g_config;
// What the panes, the dialogs and the function control are handed; its
// pointers are filled in as the objects below are made and cleared before
// they go.
plugin::PaneContext g_context(g_config);

// The process-wide objects, in creation order.
std::unique_ptr<CJOVSkinManager> g_skinManager;
std::unique_ptr<CJOVControlFactory> g_paneClasses;
std::unique_ptr<CMainFrame> g_mainFrame;
std::unique_ptr<CFunctionControl> g_functionControl;
std::unique_ptr<plugin::UserStatus> g_currentUser;
std::unique_ptr<CContentRequests> g_contentRequests;
std::unique_ptr<plugin::CFastStateManager> g_stateManager;

// What the state manager works through.
class CHostCaller;
std::unique_ptr<CHostCaller> g_hostCaller;
std::unique_ptr<CFastView> g_view;

plugin::CReentryGate g_gate;
std::vector<HWND> g_openDialogs;
bool g_running = false;
// A reference on this module, held from a deferred "Release" until its
// teardown has run (see HoldModule).
bool g_moduleHeld = false;

void ProcessNotification(const std::wstring& text);
void ReleasePlugin();
void HandBackModule();

// An operation of the plug-in: notifications and "Release" that arrive
// while one runs wait until the outermost has returned.
class OperationScope {
public:
    OperationScope() { g_gate.Enter(); }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;
    ~OperationScope() {
        if (g_gate.Leave()) {
            RunDeferred();
        }
    }

    // Runs from destructors: CReentryGate::RunDeferred lets nothing thrown
    // out, which would end the host.
    static void RunDeferred() noexcept {
        g_gate.RunDeferred([](const std::wstring& text) { ProcessNotification(text); },
                           [] {
                               ReleasePlugin();
                               HandBackModule();
                           },
                           [](const wchar_t* text) { plugin::Trace(text); });
    }
};

// A host may unload the DLL as soon as "Release" returns, even when that
// call came from a timer or a message that one of the plug-in's own loops
// (a dialog, a host call) dispatched: the plug-in's code is then still on
// the stack below the host. A reference on the module keeps it mapped until
// the deferred teardown has run.
void HoldModule() {
    HMODULE self = nullptr;
    if (!g_moduleHeld && ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                              reinterpret_cast<LPCWSTR>(&HoldModule), &self)) {
        g_moduleHeld = true;
    }
}

// Waits until the UI thread handles a message sent to a window of a system
// class, then drops the reference. The teardown runs in the outermost frame
// of the plug-in on that thread and nothing on the way back to the host
// dispatches messages, so once the UI thread handles the sent message it is
// in the host's code: the last FreeLibrary cannot return into this module,
// and FreeLibraryAndExitThread does not return into it either.
DWORD WINAPI HandBackModuleThread(void* window) {
    ::SendMessageW(static_cast<HWND>(window), WM_CLOSE, 0, 0);
    ::FreeLibraryAndExitThread(reinterpret_cast<HMODULE>(&__ImageBase), 0);
    return 0;
}

// Gives the reference back once the UI thread has left the plug-in's code.
// Should that not be arranged, the reference is kept: the module then stays
// loaded, which is safe.
void HandBackModule() {
    if (!g_moduleHeld) {
        return;
    }
    g_moduleHeld = false;
    const HWND window = ::CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                          nullptr, nullptr, nullptr);
    if (!window) {
        plugin::Trace(L"module reference kept: no window to wait on");
        return;
    }
    const HANDLE thread = ::CreateThread(nullptr, 0, &HandBackModuleThread, window, 0, nullptr);
    if (!thread) {
        ::DestroyWindow(window);
        plugin::Trace(L"module reference kept: no thread to hand it back");
        return;
    }
    ::CloseHandle(thread);
}

class CDialogBook : public plugin::IDialogHost {
public:
    bool ReleaseRequested() const override { return g_gate.ReleasePending(); }
    void RegisterOpenDialog(HWND dialog) override { g_openDialogs.push_back(dialog); }
    void UnregisterOpenDialog(HWND dialog) override {
        g_openDialogs.erase(std::remove(g_openDialogs.begin(), g_openDialogs.end(), dialog),
                            g_openDialogs.end());
    }
};
CDialogBook g_dialogBook;

void DispatchEnter() {
    g_gate.Enter();
}

void DispatchLeave() {
    if (g_gate.Leave()) {
        OperationScope::RunDeferred();
    }
}

class CHostCaller : public plugin::IHostCaller {
public:
    explicit CHostCaller(IHostLink* host) : host_(host) {}
    std::wstring Call(const std::wstring& request) override {
        // After "Release" the host hears nothing more from the plug-in.
        if (!host_ || g_gate.ReleasePending()) {
            return {};
        }
        const OperationScope scope;
        BSTR reply = nullptr;
        try {
            reply = host_->CallHost(request.c_str());
        } catch (...) {
            plugin::Trace(L"CallHost threw");
            return {};
        }
        std::wstring text = reply ? std::wstring(reply, ::SysStringLen(reply)) : std::wstring();
        ::SysFreeString(reply);
        // A reply is a text: anything after an embedded null is not part of it.
        text.resize(std::wcslen(text.c_str()));
        return text;
    }

private:
    IHostLink* host_;
};

void FitToParent() {
    if (g_mainFrame) {
        g_mainFrame->FitToParent();
    }
}

void ProcessNotification(const std::wstring& text) {
    if (!g_stateManager) {
        return;
    }
    switch (plugin::ClassifyNotification(text)) {
        case plugin::Notification::RefreshFastStatu:
            g_stateManager->RefreshFastStatus();
            break;
        case plugin::Notification::RefreshUserInfo:
            g_stateManager->RefreshUserInfo();
            break;
        case plugin::Notification::LoginBack:
            g_stateManager->RefreshUserInfo();
            g_stateManager->RefreshFastStatus();
            break;
        case plugin::Notification::RefreshProducts:
            g_stateManager->GetProductInfo();
            break;
        case plugin::Notification::Resize:
            FitToParent();
            break;
        default:
            break;
    }
}

void LinkHost(IHostLink* host) {
    g_functionControl = std::make_unique<CFunctionControl>(g_context);
    g_context.functionControl = g_functionControl.get();
    CJOVFunctionControl::SetInstance(g_functionControl.get());
    CJOVFunctionControl::LoadFunctions(g_skinManager->FindElement(L"ROOT/FUNCDEFINE"),
                                       g_skinManager->GetProgramDirectory());
    g_currentUser = std::make_unique<plugin::UserStatus>();
    g_context.user = g_currentUser.get();
    g_hostCaller = std::make_unique<CHostCaller>(host);
    g_contentRequests = std::make_unique<CContentRequests>(*g_mainFrame, g_context);
    g_view = std::make_unique<CFastView>(g_mainFrame.get(), g_contentRequests.get(), g_context);
    g_stateManager = std::make_unique<plugin::CFastStateManager>(*g_hostCaller, *g_view, g_config,
                                                                 *g_currentUser);
    g_context.stateManager = g_stateManager.get();
    g_stateManager->RefreshUserInfo();
    g_stateManager->RefreshFastStatus();
    FitToParent();
    if (!g_gate.ReleasePending()) {
        g_contentRequests->BaseThread::Start();
    }
}

void ReleasePlugin() {
    // Dialogs still open (only possible when this runs from a nested call
    // that did not wait) are closed first.
    for (HWND dialog : g_openDialogs) {
        ::PostMessageW(dialog, WM_CLOSE, 3, 0);
    }
    g_context.user = nullptr;
    g_currentUser.reset();
    g_context.stateManager = nullptr;
    g_stateManager.reset();
    g_view.reset();
    g_hostCaller.reset();
    CJOVFunctionControl::SetInstance(nullptr);
    g_context.functionControl = nullptr;
    g_functionControl.reset();
    // Stops and joins the worker and drops the requests, then the windows go.
    g_contentRequests.reset();
    if (g_mainFrame) {
        if (g_mainFrame->GetHWND()) {
            ::DestroyWindow(g_mainFrame->GetHWND());
        }
        g_context.frame = nullptr;
        g_mainFrame.reset();
    }
    g_paneClasses.reset();
    if (g_skinManager) {
        g_skinManager->Release();
        g_skinManager.reset();
    }
    RemoveWorkerCrashGuard();
    skinui::SetDispatchObserver(nullptr, nullptr);
    g_openDialogs.clear();
    g_running = false;
}

// "Release" inside a call or a dialog: the dialogs close, the panel hides,
// and the teardown runs when the outermost call returns.
void RequestRelease() {
    HoldModule();
    g_gate.RequestRelease();
    for (HWND dialog : g_openDialogs) {
        ::PostMessageW(dialog, WM_CLOSE, 3, 0);
    }
    if (g_mainFrame && g_mainFrame->GetHWND()) {
        ::ShowWindow(g_mainFrame->GetHWND(), SW_HIDE);
    }
}

void Init(HWND parent, IHostLink* host) {
    if (g_running || g_skinManager || g_mainFrame) {
        plugin::Trace(L"Dll_Init while running: ignored");
        return;
    }
    if (!parent || !::IsWindow(parent) || !host) {
        plugin::Trace(L"Dll_Init without a parent window or host: nothing started");
        return;
    }
    g_gate.Reset();
    g_skinManager = std::make_unique<CJOVSkinManager>(::GetModuleHandleW(nullptr));
    JOVSkinConfig config;
    config.skinDir = L"Skin_Fast";
    config.skinFile = L"newui.xml";
    config.source = SKIN_SOURCE_ARCHIVE_FILE;
    config.archiveFile = L"Skin_Fast.dll";
    if (!g_skinManager->LoadSkin(config)) {
        plugin::Trace(L"Skin_Fast.dll not loaded");
        g_skinManager->Release();
        g_skinManager.reset();
        return;
    }
    g_running = true;
    skinui::SetDispatchObserver(&DispatchEnter, &DispatchLeave);
    InstallWorkerCrashGuard();
    const OperationScope scope;
    g_config = plugin::ReadFastConfig(g_skinManager->FindElement(L"ROOT"));
    g_context.dialogs = &g_dialogBook;
    // The panel's controls: the plug-in's pane classes over the built-in
    // types.
    g_paneClasses = std::make_unique<CJOVControlFactory>(&skinui::DefaultControlFactory());
    RegisterPaneClasses(*g_paneClasses, g_context);
    g_mainFrame = std::make_unique<CMainFrame>(g_context);
    g_context.frame = g_mainFrame.get();
    const CJOVSkinElement* main = g_skinManager->FindElement(L"ROOT/MAIN");
    if (!main) {
        plugin::Trace(L"ROOT/MAIN missing");
        return;
    }
    g_mainFrame->SetControlFactory(g_paneClasses.get());
    if (g_mainFrame->Create(parent, main)) {
        ::ShowWindow(g_mainFrame->GetHWND(), SW_SHOWNORMAL);
    }
    LinkHost(host);
}

int DoFunction(const wchar_t* text) {
    if (!g_mainFrame) {
        return -1;
    }
    const std::wstring message = text ? text : L"";
    const plugin::Notification kind = plugin::ClassifyNotification(message);
    if (g_gate.Busy()) {
        if (kind == plugin::Notification::Release) {
            RequestRelease();
            return 0;
        }
        g_gate.Defer(message);
        return -1;
    }
    if (kind == plugin::Notification::Release) {
        ReleasePlugin();
        return 0;
    }
    const OperationScope scope;
    if (kind == plugin::Notification::Resize) {
        FitToParent();
    } else {
        ProcessNotification(message);
    }
    return -1;
}

}  // namespace

// The exports: nothing thrown inside ever reaches the host.
extern "C" void __stdcall Dll_Init(HWND parent, IHostLink* host, DWORD) {
    try {
        Init(parent, host);
    } catch (...) {
        plugin::Trace(L"Dll_Init failed");
    }
}

extern "C" int __stdcall Dll_DoFunction(const wchar_t* text) {
    try {
        return DoFunction(text);
    } catch (...) {
        plugin::Trace(L"Dll_DoFunction failed");
        return -1;
    }
}
