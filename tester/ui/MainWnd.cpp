/*
 * CMainWnd is the tester's skinned window: it builds the skin, runs the tester modules through
 * modules_, and turns each module answer into a page change chosen by DecideFlowStep. The tab
 * layout builds pages lazily. On every build, LookUpControls refreshes the cached control pointers
 * and OnPageBuilt brings that page up to the window's state (start buttons, device and program
 * lists, column counts). Page switches, list refreshes and website deletions are posted to the
 * window, so they run after the handler that asked for them has returned. A test runs as
 * windowinit → background modules → BeginTest → identification → preparation → measurement →
 * result; a busy answer starts a timed countdown that restarts a module. The return page for
 * btnReturn is kept in contentLayout_'s tag.
 */
#include "MainWnd.h"

#include <algorithm>

#include "JOVBrowserWnd.h"
#include "JOVSkinManager.h"
#include "SkinText.h"
#include "app/AppConfig.h"
#include "app/HostHandshake.h"
#include "app/Log.h"
#include "modules/AllNodesTestSpeed.h"
#include "modules/Authentication.h"
#include "modules/DefaultWebsites.h"
#include "modules/DownloadTestSpeed.h"
#include "modules/GetSpeedTestNodes.h"
#include "modules/HttpTestSpeedLevel.h"
#include "modules/LanScan.h"
#include "modules/Messages.h"
#include "modules/ModUserAuthMode.h"
#include "modules/NetworkConnection.h"
#include "modules/PostSpeedTestResult.h"
#include "modules/SystemProbes.h"
#include "modules/TesterModules.h"
#include "modules/WebsiteTestSpeed.h"
#include "ui/EventFlow.h"
#include "ui/ListItems.h"
#include "ui/WindowRules.h"
#include "win/SkinNameProp.h"

namespace {

constexpr wchar_t kLog[] = L"UI.MainWnd";
constexpr UINT kShowPageMessage = tester::kShowPageMessage;
// The framework's "windowinit": posted once the skin is built, so it runs
// after the window is shown.
constexpr UINT kWindowInitMessage = WM_USER + 0x1001;
// Removes the website items whose delete button was clicked, after the
// click's own handling has returned.
constexpr UINT kRemoveWebsitesMessage = WM_USER + 0x1002;
// Rebuild the device / program list from the module's current copy: queued
// once per burst of the modules' news.
constexpr UINT kRefreshDevicesMessage = WM_USER + 0x1003;
constexpr UINT kRefreshProgramsMessage = WM_USER + 0x1004;

constexpr DWORD kConnectionLan = 0x02;  // INTERNET_CONNECTION_LAN

// Returns true only for a LAN link; connected reports any connection, so callers can tell
// "offline" apart from "connected some other way" (connected true, result false).
bool IsLanConnection(bool& connected) {
    DWORD type = 0;
    connected = GetConnectionType(type);
    return connected && type == kConnectionLan;
}

}  // namespace

// The factory lets the skin's "WebsiteItem" and "WebsiteTestSpeedItem" names build the two custom
// item classes, and it has to be in place before Create builds the skin.
CMainWnd::CMainWnd() : factory_(&skinui::LayoutControls()) {
    factory_.Register<CWebsiteItem>(L"WebsiteItem");
    factory_.Register<CWebsiteTestSpeedItem>(L"WebsiteTestSpeedItem");
    SetControlFactory(&factory_);
}

CMainWnd::~CMainWnd() = default;

HWND CMainWnd::Create(HINSTANCE) {
    const CJOVSkinElement* element =
        CJOVSkinManager::Get() ? CJOVSkinManager::Get()->FindElement(L"ROOT/MainWnd") : nullptr;
    // Without a skin manager or the ROOT/MainWnd element, Create logs the failure and returns
    // nullptr, and no window is made.
    if (!element) {
        LogErrorTo(kLog, L"皮肤加载失败：%s", kSkinFile);
        return nullptr;
    }
    return CJOVFrameWnd::Create(nullptr, element);
}

// Loads the same icon resource at the system's large and small sizes and sends both to the window.
void CMainWnd::SetIcon(HINSTANCE instance, int resourceId) {
    auto load = [&](int cx, int cy) {
        return static_cast<HICON>(
            ::LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON, cx, cy, 0));
    };
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG,
                   reinterpret_cast<LPARAM>(
                       load(::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON))));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(
                       load(::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON))));
}

// ---- Framework hooks ---------------------------------------------------------

void CMainWnd::OnCreate() {
    win::SetSkinNameProp(hwnd_, L"MainWnd");
    // The header and the first page; the other pages are built when first
    // shown or written to, and brought up to the window's state then.
    CreateChildren();
    // Start-up step 1: the skin has been built.
    LogInfo(L"窗指针初始化");
    // This only finds controls of pages already built; pages built later are looked up again
    // through the built handler.
    LookUpControls();
    if (contentLayout_) {
        // The handler is set after the first pages are built, so the loop below replays
        // OnPageBuilt for them; without it those pages would miss their setup.
        contentLayout_->SetBuiltHandler([this](int page, CJOVWnd*) { OnPageBuilt(page); });
        for (int page = 0; page < contentLayout_->GetCount(); ++page) {
            if (contentLayout_->IsItemBuilt(page)) {
                OnPageBuilt(page);
            }
        }
    }
    // Modules are made by CreateTesterModule when first started, and their events come back to
    // this window as the responder.
    modules_.SetModuleFactory(&CreateTesterModule);
    modules_.SetEventResponser(this);
    modules_.SetCreateOnDemand(true);
    modules_.ClearModules();
    ::PostMessageW(hwnd_, kWindowInitMessage, 0, 0);
}

void CMainWnd::OnPageBuilt(int page) {
    // A build can add any of the cached controls, so all pointers are looked up again before the
    // page's own setup.
    LookUpControls();
    switch (page) {
        case tester::kPageLanMode:
            // Start buttons begin disabled; ticking the agreement option enables them through
            // "selectchanged".
            skinui::SetEnabled(btnLanStartSpeedTest_, false);
            // These do nothing until the first device or program news has been accepted.
            ShowDeviceCount();
            ShowProgramCount();
            break;
        case tester::kPageDslMode:
            skinui::SetEnabled(btnDslStartSpeedTest_, false);
            ShowProgramCount();
            break;
        case tester::kPageTesting:
            SetText(lblSpeedTestingText_, tester::InitialInstantSpeed());
            SetProgress(progressSpeedTesting_, 0);
            SetText(lblSpeedTestingTitle_, tester::PreparingTitle());
            break;
        case tester::kPageLicense:
            // The browser control only has a window once its page is built, so navigation happens
            // here rather than at start-up.
            NavigateLicense();
            break;
        case tester::kPageProgramList:
            if (programList_) {
                programList_->EnableScrollBar(true);
            }
            FillProgramList();
            break;
        case tester::kPageNetworkList:
            if (onlineDeviceList_) {
                onlineDeviceList_->EnableScrollBar(true);
            }
            FillDeviceList();
            break;
        case tester::kPageWebsites:
            if (auto* sites = FindBuilt<CJOVStackLayout>(L"websiteLayout")) {
                // The website list is laid out in three columns, the timing page in one row per
                // site.
                sites->SetColumns(3);
            }
            break;
        case tester::kPageWebsiteTiming:
            if (auto* results = FindBuilt<CJOVStackLayout>(L"httpResultLayout")) {
                results->SetColumns(1);
            }
            break;
        default:
            break;
    }
}

void CMainWnd::EnsurePage(int page) {
    if (contentLayout_) {
        // EnsurePage relies on this call to get the page built, and its controls looked up through
        // OnPageBuilt, before they are written; the returned item is not used.
        contentLayout_->GetItemAt(page);
    }
}

void CMainWnd::LookUpControls() {
    // Each pointer is null while its page is not built; SetText and SetProgress skip a null
    // control.
    onlineDeviceList_ = FindBuilt<CJOVStackLayout>(L"onlineDeviceList");
    programList_ = FindBuilt<CJOVStackLayout>(L"programList");
    btnLanStartSpeedTest_ = FindBuilt(L"btnLanStartSpeedTest");
    btnDslStartSpeedTest_ = FindBuilt(L"btnDslStartSpeedTest");
    browserNorvixLicense_ = FindBuilt(L"browserNorvixLicense");
    lblSpeedCountLAN_ = FindBuilt(L"lblSpeedCountLAN");
    lblDeviceTooltip_ = FindBuilt(L"lblDeviceTooltip");
    lblLanProgramTooltip_ = FindBuilt(L"lblLanProgramTooltip");
    btnDeviceList_ = FindBuilt(L"btnDeviceList");
    btnLanProgramList_ = FindBuilt(L"btnLanProgramList");
    lblSpeedCountDSL_ = FindBuilt(L"lblSpeedCountDSL");
    lblDslProgramTooltip_ = FindBuilt(L"lblDslProgramTooltip");
    btnDslProgramList_ = FindBuilt(L"btnDslProgramList");
    lblDeviceCount_ = FindBuilt(L"lblDeviceCount");
    closebtn_ = FindBuilt(L"closebtn");
    minbtn_ = FindBuilt(L"minbtn");
    contentLayout_ = FindBuilt<CJOVTabLayout>(L"ContentLayout");
    lblUserAccount_ = FindBuilt(L"lblUserAccount");
    lblUserBroadband_ = FindBuilt(L"lblUserBroadband");
    lblUserRegion_ = FindBuilt(L"lblUserRegion");
    lblUserIP_ = FindBuilt(L"lblUserIP");
    lblLanType_ = FindBuilt(L"lblLanType");
    lblSpeedTestingText_ = FindBuilt(L"lblSpeedTestingText");
    lblSpeedTestingTitle_ = FindBuilt(L"lblSpeedTestingTitle");
    progressSpeedTesting_ = FindBuilt(L"progressSpeedTesting");
    lblTestResultTitle_ = FindBuilt(L"lblTestResultTitle");
    progressTestResult_ = FindBuilt(L"progressTestResult");
    ctrlResultRef_ = FindBuilt<CJOVLabel>(L"ctrlResultRef");
    lblSpeedTestResultConclusion_ = FindBuilt(L"lblSpeedTestResultConclusion");
    lblSpeedTableText_ = FindBuilt(L"lblSpeedTableText");
    lblBusyText_ = FindBuilt(L"lblBusyText");
    progressBusy_ = FindBuilt(L"progressBusy");
}

void CMainWnd::NavigateLicense() {
    // With no browser window yet, this returns; OnPageBuilt calls it again once the license page
    // exists.
    if (!browserNorvixLicense_ || !browserNorvixLicense_->GetHWND()) {
        return;
    }
    // The terms page is HTML resource 103 of this program. The control keeps
    // the address it was sent to as its window text, where tools can read it
    // also where no browser object could be created.
    auto* browser = dynamic_cast<CJOVBrowserWnd*>(browserNorvixLicense_);
    if (!browser) {
        LogErrorTo(kLog, L"服务条款页没有浏览器控件");
        return;
    }
    // The buffer doubles until the path fits: GetModuleFileNameW returns the buffer size when it
    // truncates. Example: a 300-character path gives n = 260 with 260 slots, then 300 with 520,
    // and the path is cut to 300.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A zero return means failure, and nothing is loaded.
        if (n == 0) {
            return;
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        // Growth stops at 32768 characters without navigating.
        if (path.size() >= 32768) {
            return;
        }
        path.resize(path.size() * 2);
    }
    browser->Navigate(tester::LicenseResourceUrl(path));
}

LRESULT CMainWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // This message starts identification in the same way as the retry buttons.
    if (msg == tester::SpeedStatusMessage()) {
        BeginTest();
        return 0;
    }
    if (msg == tester::EventResponserDispathMsg()) {
        // DispatchModuleEvent turns the message back into a module event for the responder set in
        // OnCreate.
        DispatchModuleEvent(modules_, wParam, lParam);
        return 0;
    }
    switch (msg) {
        case kRefreshDevicesMessage:
            RefreshDeviceList();
            return 0;
        case kRefreshProgramsMessage:
            RefreshProgramList();
            return 0;
        case kShowPageMessage:
            if (contentLayout_) {
                // wParam is the page index that ShowPage posted.
                contentLayout_->SelectItem(static_cast<int>(wParam));
            }
            return 0;
        case kWindowInitMessage:
            Notify(L"windowinit", this);
            return 0;
        case kRemoveWebsitesMessage:
            RemovePendingWebsites();
            return 0;
        case WM_TIMER:
            // Other timers go on to the framework.
            if (wParam == tester::kBusyTimerId) {
                OnBusyTick();
            }
            break;
        case WM_LBUTTONDOWN:
            // Only the header moves the window.
            if (static_cast<short>(HIWORD(lParam)) >= kCaptionHeight) {
                return 0;
            }
            break;
        case WM_COMMAND:
            // EN_CHANGE from an edit becomes "textchanged"; IsChild drops notices from a window
            // that is not, or no longer, inside this one.
            if (lParam != 0 && HIWORD(wParam) == EN_CHANGE) {
                if (CJOVWnd* sender = CJOVWnd::FromHandle(reinterpret_cast<HWND>(lParam));
                    sender && ::IsChild(hwnd_, sender->GetHWND())) {
                    Notify(L"textchanged", sender);
                }
                return 0;
            }
            break;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of system command values, so they are masked before
            // comparing. Other system commands go to DefWindowProc, bypassing the framework.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                ::DestroyWindow(hwnd_);
                return 0;
            }
            return ::DefWindowProcW(hwnd_, msg, wParam, lParam);
        case WM_DESTROY:
            ::KillTimer(hwnd_, tester::kBusyTimerId);
            win::RemoveSkinNameProp(hwnd_);
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return CJOVFrameWnd::HandleMessage(msg, wParam, lParam);
}

void CMainWnd::OnClick(HWND child) {
    // A click posted by a control that has gone since (a removed list item)
    // names no control of this window any more.
    CJOVWnd* sender = CJOVWnd::FromHandle(child);
    if (!sender || !::IsChild(hwnd_, child)) {
        return;
    }
    // Options report "selectchanged" and every other control reports "click".
    Notify(dynamic_cast<CJOVOption*>(sender) ? L"selectchanged" : L"click", sender);
}

void CMainWnd::Notify(const std::wstring& type, CJOVWnd* sender) {
    if (type == L"click") {
        // The caption's close and minimise buttons are matched by pointer before OnButton's name
        // table.
        if (sender && sender == closebtn_) {
            ::DestroyWindow(hwnd_);
        } else if (sender && sender == minbtn_) {
            ::SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        } else {
            OnButton(sender);
        }
    } else if (type == L"selectchanged") {
        const auto* option = dynamic_cast<CJOVOption*>(sender);
        if (!option) {
            return;
        }
        if (option->GetName() == L"optLanAgreeLicense") {
            // Each agreement option enables only its own page's start button.
            skinui::SetEnabled(btnLanStartSpeedTest_, option->GetCheck());
        } else if (option->GetName() == L"optDialAgreeLicense") {
            skinui::SetEnabled(btnDslStartSpeedTest_, option->GetCheck());
        }
    } else if (type == L"windowinit") {
        OnWindowInit();
    } else if (type == L"textchanged") {
        if (sender && skinui::EqualsIgnoringCase(sender->GetName(), L"txtInputAccount")) {
            // The "must input" marker shows while the account field is empty.
            skinui::SetVisible(Find(L"lblMustInputText"), sender->GetText().empty());
        }
    }
}

// ---- Helpers -------------------------------------------------------------------------

void CMainWnd::ShowPage(int page) {
    ::PostMessageW(hwnd_, kShowPageMessage, static_cast<WPARAM>(page), 0);
}

int CMainWnd::CurrentPage() const {
    // Returns -1 when there is no content layout.
    return contentLayout_ ? contentLayout_->GetCurSel() : -1;
}

void CMainWnd::SetText(CJOVWnd* control, const std::wstring& text) {
    if (control) {
        control->SetTitle(text);
    }
}

void CMainWnd::SetProgress(CJOVWnd* bar, int value) {
    // Controls that are not progress bars are ignored.
    if (auto* progress = dynamic_cast<CJOVProgressBar*>(bar)) {
        progress->SetPos(value, false);
    }
}

// ---- Start-up and identification --------------------------------------------------

void CMainWnd::OnWindowInit() {
    LogInfoTo(kLog, L"UI初始化完成");
    // Their news comes back through the module hand-off (OnEnvironmentNotice).
    modules_.StartModule(MODULE_SPEED_BACKGROUND);
    modules_.StartModule(MODULE_LAN_SCAN);
    modules_.StartModule(MODULE_NETWORK_CONNECTION);
    // The preparation pages say "none found" until the first news arrives.
    RefreshDeviceList();
    RefreshProgramList();
    // The terms page's browser is made and sent to the terms now, so the
    // page is ready when the customer opens it.
    EnsurePage(tester::kPageLicense);
    // HostAllowsStart decides whether identification starts at once; otherwise it waits for the
    // status message or a retry button.
    if (tester::HostAllowsStart(hwnd_)) {
        BeginTest();
    }
}

void CMainWnd::BeginTest() {
    // The wait page shows while the auth mode module decides; its answer carries accountRequired
    // and nextModule into the flow table.
    LogInfoTo(kLog, L"请求IP反查认证");
    ShowPage(tester::kPageWait);
    modules_.StartModule(MODULE_USER_AUTH_MODE);
}

void CMainWnd::ShowUserInfo() {
    LogInfoTo(kLog, L"IP反查认证:通过");
    auto* auth = modules_.GetModuleAs<CAuthentication>(MODULE_AUTHENTICATION);
    // Without the authentication module nothing is shown, and the wait page stays.
    if (!auth) {
        return;
    }
    // The page is built first so its labels are looked up; otherwise every pointer below would be
    // null and nothing would be written.
    EnsurePage(tester::kPageUserInfo);
    bool connected = false;
    const bool lan = IsLanConnection(connected);
    const std::pair<CJOVWnd*, std::wstring> values[] = {
        {lblUserAccount_, auth->GetAccount()},
        {lblUserBroadband_, tester::BroadbandText(auth->GetDownRate())},
        {lblUserRegion_, auth->GetRegionName()},
        {lblUserIP_, auth->GetClientIp()},
        {lblLanType_, tester::LanTypeText(lan)},
    };
    // Each label also gets its text as its tooltip.
    for (const auto& [label, text] : values) {
        SetText(label, text);
        skinui::SetToolTip(label, text);
    }
    ShowPage(tester::kPageUserInfo);
}

void CMainWnd::SubmitTypedAccount() {
    auto* auth = modules_.GetModuleAs<CAuthentication>(MODULE_AUTHENTICATION);
    CJOVWnd* edit = Find(L"txtInputAccount");
    CJOVWnd* marker = Find(L"lblMustInputText");
    // An empty account only shows the marker and stores nothing; the module is started either way.
    if (auth && edit && marker) {
        const std::wstring account = edit->GetText();
        skinui::SetVisible(marker, account.empty());
        if (!account.empty()) {
            auth->SetTypedAccount(account);
        }
    }
    // One identification at a time: the button comes back with module 2's
    // event.
    skinui::SetEnabled(Find(L"btnInputAccount"), false);
    const StartResult started = modules_.StartModule(MODULE_AUTHENTICATION);
    // Started and AlreadyRunning both mean an answer will come and give the button back; any other
    // result means none will.
    if (started != StartResult::Started && started != StartResult::AlreadyRunning) {
        ShowNetworkError();  // which gives the button back
    }
}

// ---- Preparation ---------------------------------------------------------------------

void CMainWnd::SpeedPrepare() {
    // Both agreement options are cleared each time preparation starts, so agreement is asked again
    // before every test.
    for (const wchar_t* name : {L"optLanAgreeLicense", L"optDialAgreeLicense"}) {
        if (auto* option = FindBuilt<CJOVOption>(name)) {
            option->SetCheck(false);
        }
    }
    skinui::SetEnabled(btnLanStartSpeedTest_, false);
    skinui::SetEnabled(btnDslStartSpeedTest_, false);
    bool connected = false;
    const bool lan = IsLanConnection(connected);
    // With no connection at all, the error page is selected at once rather than posted.
    if (!connected) {
        if (contentLayout_) {
            contentLayout_->SelectItem(tester::kPageNetworkError);
        }
        return;
    }
    // A LAN link gets the LAN page; any other connected link gets the DSL page.
    ShowPage(lan ? tester::kPageLanMode : tester::kPageDslMode);
}

void CMainWnd::StartSpeedTest() {
    skinui::SetEnabled(btnLanStartSpeedTest_, false);
    skinui::SetEnabled(btnDslStartSpeedTest_, false);
    // The flow table reacts to this module's answer; only a failed start is handled here.
    const StartResult started = modules_.StartModule(MODULE_ENVIRONMENT_REPORT);
    if (started != StartResult::Started && started != StartResult::AlreadyRunning) {
        // No event will come: the error page gives the start buttons back.
        ShowNetworkError();
    }
}

// Only a ticked option's button comes back, so the error page never enables a start without
// agreement.
void CMainWnd::EnableTickedStartButtons() {
    if (auto* option = FindBuilt<CJOVOption>(L"optLanAgreeLicense"); option && option->GetCheck()) {
        skinui::SetEnabled(btnLanStartSpeedTest_, true);
    }
    if (auto* option = FindBuilt<CJOVOption>(L"optDialAgreeLicense");
        option && option->GetCheck()) {
        skinui::SetEnabled(btnDslStartSpeedTest_, true);
    }
}

void CMainWnd::ShowNetworkError() {
    ShowPage(tester::kPageNetworkError);
    // Whatever started the failed step comes back, so every page the
    // customer returns to has a way on.
    skinui::SetEnabled(FindBuilt(L"btnInputAccount"), true);
    skinui::SetEnabled(FindBuilt(L"btnHttpTestSpeed"), true);
    skinui::SetEnabled(FindBuilt(L"btnHttpTestReturn"), true);
    EnableTickedStartButtons();
}

void CMainWnd::OnEnvironmentNotice(int moduleId, const EnvironmentNotice& notice) {
    (void)moduleId;
    switch (notice.kind) {
        case EnvironmentNotice::Kind::LanDevice:
            if (auto* scan = modules_.FindModuleAs<CLanScan>(MODULE_LAN_SCAN)) {
                LogDebugTo(L"UI.Environment", L"发现局域网设备：%d", scan->GetDeviceCount());
            }
            // Announce lets only the first news of a burst post a refresh, so many devices found
            // close together cause one rebuild.
            if (deviceRefresh_.Announce()) {
                ::PostMessageW(hwnd_, kRefreshDevicesMessage, 0, 0);
            }
            break;
        case EnvironmentNotice::Kind::Programs:
            LogDebugTo(L"UI.Environment", L"网络程序列表：%d", notice.programCount);
            // Program news is batched in the same way as device news.
            if (programRefresh_.Announce()) {
                ::PostMessageW(hwnd_, kRefreshProgramsMessage, 0, 0);
            }
            break;
        case EnvironmentNotice::Kind::Traffic:
            // The pages show no live traffic; the download test samples it.
            break;
    }
}

void CMainWnd::RefreshDeviceList() {
    auto* scan = modules_.FindModuleAs<CLanScan>(MODULE_LAN_SCAN);
    if (!scan) {
        // Without the scan module, the queued refresh is dropped through Cancel and nothing is
        // shown.
        deviceRefresh_.Cancel();
        return;
    }
    std::vector<envrules::LanDevice> devices = scan->GetDevices();
    const std::wstring& local = scan->GetLocalAddress();
    std::vector<std::wstring> rows;
    for (const envrules::LanDevice& d : devices) {
        // Each row joins address, MAC and display name; Refresh judges from these rows whether
        // anything needs redrawing, and when it returns false the list and counts stay as they
        // are.
        rows.push_back(d.ip + L"\n" + d.mac + L"\n" +
                       tester::DeviceDisplayName(d.name, d.ip, local));
    }
    if (!deviceRefresh_.Refresh(rows)) {
        return;
    }
    // devicesKnown_ turns true only with the first accepted refresh; until then the pages keep
    // their own "none found" text.
    devicesKnown_ = true;
    devices_ = std::move(devices);
    localAddress_ = local;
    ShowDeviceCount();
    FillDeviceList();
}

void CMainWnd::ShowDeviceCount() {
    if (!devicesKnown_) {
        return;
    }
    const std::size_t count = devices_.size();
    SetText(lblDeviceCount_, tester::DeviceCountText(count));
    SetText(lblDeviceTooltip_, tester::DeviceTooltipText(count));
    // The device list button is disabled while no device is known.
    skinui::SetEnabled(btnDeviceList_, count > 0);
}

void CMainWnd::FillDeviceList() {
    // If the list page is not built yet, OnPageBuilt fills it when it is.
    if (!devicesKnown_ || !onlineDeviceList_) {
        return;
    }
    // The list is rebuilt from scratch on every fill.
    onlineDeviceList_->RemoveAll();
    for (const envrules::LanDevice& d : devices_) {
        CJOVWnd* item = skinui::BuildFromFile(onlineDeviceList_, L"NetworkListItem.xml");
        if (!item) {
            // An item that fails to build ends the list there.
            break;
        }
        skinui::SetFixedHeight(item, 55);
        SetText(skinui::FindControl(item, L"lblMAC"), d.mac);
        SetText(skinui::FindControl(item, L"lblAddress"), d.ip);
        SetText(skinui::FindControl(item, L"lblDeviceName"),
                tester::DeviceDisplayName(d.name, d.ip, localAddress_));
        onlineDeviceList_->Add(item);
    }
}

void CMainWnd::RefreshProgramList() {
    auto* programs = modules_.FindModuleAs<CNetworkConnection>(MODULE_NETWORK_CONNECTION);
    if (!programs) {
        programRefresh_.Cancel();
        return;
    }
    std::vector<NetworkProgram> listed;
    std::vector<std::wstring> rows;
    for (NetworkProgram& p : programs->GetPrograms()) {
        // Only programs that IsListedProgram accepts are counted, shown or compared.
        if (tester::IsListedProgram(p.name)) {
            rows.push_back(p.name);
            listed.push_back(std::move(p));
        }
    }
    if (!programRefresh_.Refresh(rows)) {
        return;
    }
    programsKnown_ = true;
    programs_ = std::move(listed);
    FillProgramList();
    ShowProgramCount();
}

void CMainWnd::FillProgramList() {
    if (!programsKnown_ || !programList_) {
        return;
    }
    programList_->RemoveAll();
    for (const NetworkProgram& p : programs_) {
        CJOVWnd* item = skinui::BuildFromFile(programList_, L"ProgramListItem.xml");
        if (!item) {
            break;
        }
        skinui::SetFixedHeight(item, 30);
        SetText(skinui::FindControl(item, L"lblProcessName"), p.name);
        // Each fill asks for the description again, by process id.
        const std::wstring description = GetProcessDescription(p.processId);
        SetText(skinui::FindControl(item, L"lblProcessDescription"), description);
        skinui::SetToolTip(skinui::FindControl(item, L"lblProcessDescription"), description);
        if (CJOVWnd* close = skinui::FindControl(item, L"btnCloseProgram")) {
            // The program name rides on the close button, so btnCloseProgram closes every program
            // of that name.
            close->SetUserData(p.name);
        }
        programList_->Add(item);
    }
}

void CMainWnd::ShowProgramCount() {
    if (!programsKnown_) {
        return;
    }
    const std::size_t count = programs_.size();
    const std::wstring text = tester::ProgramCountText(count);
    const std::wstring tip = tester::ProgramTooltipText(count);
    SetText(lblSpeedCountLAN_, text);
    SetText(lblSpeedCountDSL_, text);
    SetText(lblLanProgramTooltip_, tip);
    SetText(lblDslProgramTooltip_, tip);
    skinui::SetEnabled(btnLanProgramList_, count > 0);
    skinui::SetEnabled(btnDslProgramList_, count > 0);
}

// ---- Buttons ---------------------------------------------------------------------------

void CMainWnd::OnButton(CJOVWnd* sender) {
    if (!sender) {
        return;
    }
    const std::wstring& name = sender->GetName();
    // rememberPage stores the current page in the layout's tag for btnReturn. Example: on the LAN
    // page, btnDeviceList stores the LAN page, and btnReturn comes back to it.
    auto rememberPage = [this] {
        if (contentLayout_) {
            contentLayout_->SetTag(static_cast<std::uintptr_t>(CurrentPage()));
        }
    };
    if (name == L"btnClose" || name == L"btnExit") {
        ::DestroyWindow(hwnd_);
    } else if (name == L"btnSpeedPrepare") {
        SpeedPrepare();
    } else if (name == L"btnLanStartSpeedTest" || name == L"btnDslStartSpeedTest") {
        StartSpeedTest();
    } else if (name == L"btnRetrySpeed" || name == L"btnDownloadTest" || name == L"btnRetry") {
        BeginTest();
    } else if (name == L"btnReference") {
        rememberPage();
        ShowPage(tester::kPageSpeedTable);
    } else if (name == L"btnFAQ") {
        if (contentLayout_) {
            // The FAQ always returns to the result page, wherever it was opened.
            contentLayout_->SetTag(tester::kPageResult);
        }
        ShowPage(tester::kPageFaq);
    } else if (name == L"btnReturn") {
        // With no layout, return goes to page 0.
        ShowPage(contentLayout_ ? static_cast<int>(contentLayout_->GetTag()) : 0);
    } else if (name == L"btnNorvixLicense") {
        rememberPage();
        ShowPage(tester::kPageLicense);
    } else if (sender == btnDeviceList_) {
        rememberPage();
        ShowPage(tester::kPageNetworkList);
    } else if (sender == btnLanProgramList_ || sender == btnDslProgramList_) {
        rememberPage();
        ShowPage(tester::kPageProgramList);
    } else if (name == L"btnCloseProgram") {
        if (auto* programs = modules_.FindModuleAs<CNetworkConnection>(MODULE_NETWORK_CONNECTION)) {
            // The list itself changes with the module's next program news, not here.
            programs->CloseProgramsByName(sender->GetUserData());
        }
    } else if (name == L"btnHttpTest") {
        // The website list appears when this module's answer reaches the flow table.
        modules_.StartModule(MODULE_DEFAULT_WEBSITES);
    } else if (name == L"btnHttpTestSpeed") {
        // One timing pass at a time: back with the pass's end (module 12) or
        // a failure.
        skinui::SetEnabled(sender, false);
        const StartResult started = modules_.StartModule(MODULE_HTTP_SPEED_LEVEL);
        if (started != StartResult::Started && started != StartResult::AlreadyRunning) {
            ShowNetworkError();  // which gives the button back
        }
    } else if (name == L"btnAddWebSite") {
        AddCustomWebsite();
    } else if (name == L"btnDelWebsite") {
        DeleteWebsite(sender);
    } else if (name == L"btnHttpTestReturn") {
        ShowPage(tester::kPageWebsites);
    } else if (skinui::EqualsIgnoringCase(name, L"btnInputAccount")) {
        SubmitTypedAccount();
    }
}

// ---- Module events -----------------------------------------------------------------------

void CMainWnd::OnModuleEvent(IModule* module, LPARAM extra) {
    tester::ModuleAnswer answer;
    // The flow table sees only the module id and result code, plus the auth mode module's two
    // extra fields.
    answer.module = module->GetModuleId();
    answer.code = module->GetResultCode();
    if (answer.module == MODULE_USER_AUTH_MODE) {
        // The cast is chosen by the module id alone.
        const auto* mode = static_cast<CModUserAuthMode*>(module);
        answer.accountRequired = mode->IsAccountRequired();
        answer.nextModule = mode->GetNextModuleId();
    }
    // The table (EventFlow.cpp) decides; this only carries the step out.
    const tester::FlowDecision decision = tester::DecideFlowStep(answer);
    if (decision.resetsBusyCount) {
        // Telling the busy module about another reply makes the give-up count only consecutive
        // busy answers.
        if (auto* busy = modules_.GetModuleAs<CModServerBusy>(MODULE_SERVER_BUSY)) {
            busy->OnOtherReply();
        }
    }
    using tester::FlowStep;
    switch (decision.step) {
        case FlowStep::kNothing:
        // kWebsiteTimingDone only gives buttons back, which happens after the switch.
        case FlowStep::kWebsiteTimingDone:
            break;
        case FlowStep::kNetworkError:
            ShowNetworkError();
            break;
        case FlowStep::kAskAccount:
            ShowAccountPage();
            break;
        case FlowStep::kShowUserInfo:
            ShowUserInfo();
            break;
        case FlowStep::kOutOfRange:
            LogInfoTo(kLog, L"IP反查认证:非合法用户");
            ShowPage(tester::kPageOutOfRange);
            break;
        case FlowStep::kPrepareTesting:
            PrepareTestingPage();
            break;
        case FlowStep::kLatencyProgress:
            // ProgressDue throttles the updates; the title is only written once the testing page's
            // controls exist.
            if (lblSpeedTestingTitle_ && ProgressDue(answer.code)) {
                const int d = static_cast<CAllNodesTestSpeed*>(module)->GetProgressPercent();
                // The bar gets the percent clamped to 0–100, while the title gets the module's
                // value as it is.
                SetProgress(progressSpeedTesting_, std::clamp(d, 0, 100));
                SetText(lblSpeedTestingTitle_, tester::LatencyTitle(d));
            }
            break;
        case FlowStep::kServerBusy:
            OnBusyReply();
            break;
        case FlowStep::kDownloadProgress:
        case FlowStep::kDownloadFinished:
            // Both download steps go through OnDownloadEvent, which tells the finished case apart
            // by its result code.
            if (ProgressDue(answer.code)) {
                OnDownloadEvent(module);
            }
            break;
        case FlowStep::kShowResult:
            ShowTestResult();
            break;
        case FlowStep::kBusyWithoutCountdown:
            ShowBusyWithoutCountdown();
            break;
        case FlowStep::kShowWebsites:
            ShowWebsiteList();
            break;
        case FlowStep::kShowWebsiteTiming:
            ShowWebsiteTimingPage();
            break;
        case FlowStep::kWebsiteItem:
            // For website rows, extra carries the index of the row to update.
            UpdateWebsiteTimingItem(extra);
            break;
    }
    // Buttons are enabled after the step runs, so a step that disables a button cannot undo the
    // row's enabling.
    EnableFlowButtons(decision.buttons);
}

void CMainWnd::ShowAccountPage() {
    auto* auth = modules_.GetModuleAs<CAuthentication>(MODULE_AUTHENTICATION);
    CJOVWnd* edit = Find(L"txtInputAccount");
    if (auth && edit) {
        // The field is filled with the account typed before, and the marker follows whether that
        // is empty.
        edit->SetTitle(auth->GetTypedAccount());
        skinui::SetVisible(Find(L"lblMustInputText"), auth->GetTypedAccount().empty());
    }
    ShowPage(tester::kPageInputAccount);
}

void CMainWnd::EnableFlowButtons(std::uint8_t buttons) {
    if (buttons & tester::kButtonAccount) {
        skinui::SetEnabled(FindBuilt(L"btnInputAccount"), true);
    }
    if (buttons & tester::kButtonWebsiteStart) {
        skinui::SetEnabled(FindBuilt(L"btnHttpTestSpeed"), true);
    }
    if (buttons & tester::kButtonWebsiteReturn) {
        skinui::SetEnabled(FindBuilt(L"btnHttpTestReturn"), true);
    }
}

void CMainWnd::PrepareTestingPage() {
    // The throttle starts over for each test.
    progressThrottle_.Reset();
    EnsurePage(tester::kPageTesting);
    SetText(lblSpeedTestingText_, L"");
    SetText(lblSpeedTestingTitle_, tester::PreparingTitle());
    SetProgress(progressSpeedTesting_, 0);
    ShowPage(tester::kPageTesting);
}

bool CMainWnd::ProgressDue(int code) {
    // progressThrottle_ gets the tick count in milliseconds and whether this answer is anything
    // other than RESULT_IN_PROGRESS.
    return progressThrottle_.Due(::GetTickCount(), code != RESULT_IN_PROGRESS);
}

void CMainWnd::OnDownloadEvent(IModule* module) {
    // RESULT_OK means the download is finished: finished title and full bar, and the speed text is
    // left as it was.
    if (module->GetResultCode() == RESULT_OK) {
        SetText(lblSpeedTestingTitle_, tester::TestFinishedTitle());
        SetProgress(progressSpeedTesting_, 100);
        return;
    }
    auto* download = static_cast<CDownloadTestSpeed*>(module);
    SetText(lblSpeedTestingText_, tester::InstantSpeedLabel(download->GetInstantBytes()));
    // The percent comes from steps done against the test's duration, and the same value drives the
    // bar and the title.
    const int p =
        tester::DownloadProgressPercent(download->GetStepsDone(), download->GetDuration());
    SetProgress(progressSpeedTesting_, p);
    SetText(lblSpeedTestingTitle_, tester::DownloadTitle(p));
}

void CMainWnd::ShowTestResult() {
    auto* post = modules_.GetModuleAs<CPostSpeedTestResult>(MODULE_POST_RESULT);
    if (!post) {
        return;
    }
    std::int64_t avg = post->GetDownRateAvg();
    // A value read from test.txt in the module directory replaces the measured average when
    // present.
    if (const auto forced = tester::ReadTestOverride(GetModuleDirectory() + L"test.txt")) {
        avg = *forced;
    }
    // The reference table shows this result too.
    EnsurePage(tester::kPageResult);
    EnsurePage(tester::kPageSpeedTable);
    // The average becomes a bandwidth estimate, then a reference scale whose position drives the
    // bar and whose picture goes on the reference label.
    const double bandwidth = tester::BandwidthEstimate(avg);
    const tester::ReferenceScale scale = tester::MapReferenceScale(bandwidth);
    LogInfo(L"%s", tester::ReferenceScaleLogLine(scale, bandwidth).c_str());
    SetProgress(progressTestResult_, scale.position);
    if (ctrlResultRef_) {
        ctrlResultRef_->SetBkImage(scale.picture);
    }
    SetText(lblTestResultTitle_, tester::ResultTitleText(avg, post->GetDownRateTop()));
    // The conclusion needs the account's booked rate; without the authentication module it is left
    // unchanged.
    if (auto* auth = modules_.FindModuleAs<CAuthentication>(MODULE_AUTHENTICATION)) {
        SetText(lblSpeedTestResultConclusion_, tester::ResultConclusionText(auth->GetDownRate()));
    }
    SetText(lblSpeedTableText_, tester::SpeedTableText(avg));
    ShowPage(tester::kPageResult);
}

// ---- Server busy -------------------------------------------------------------------------

void CMainWnd::OnBusyReply() {
    auto* busy = modules_.GetModuleAs<CModServerBusy>(MODULE_SERVER_BUSY);
    auto* nodes = modules_.GetModuleAs<CGetSpeedTestNodes>(MODULE_SPEED_TEST_NODES);
    if (!busy || !nodes) {
        ShowNetworkError();
        return;
    }
    // GiveUp sends the customer to the error page instead of another countdown.
    if (busy->OnBusyReply(MODULE_SPEED_TEST_NODES) == CModServerBusy::BusyAction::GiveUp) {
        ShowNetworkError();
        return;
    }
    // The page showing before the busy page is where the countdown returns.
    busyReturnPage_ = CurrentPage();
    EnsurePage(tester::kPageServerBusy);
    busyCountdown_.Start(nodes->GetWaitSeconds());
    if (auto* bar = dynamic_cast<CJOVProgressBar*>(progressBusy_)) {
        // The range is at least 1, so a zero wait still gives the bar a valid range.
        bar->SetRange(0, std::max(busyCountdown_.Maximum(), 1));
        bar->SetPos(0, false);
    }
    SetText(lblBusyText_,
            tester::BusyLabelText(tester::BusyPhase::Started, busyCountdown_.Remaining()));
    // OnBusyTick checks busyCountdownRunning_, so clearing it stops any tick still in the queue.
    busyCountdownRunning_ = true;
    ::SetTimer(hwnd_, tester::kBusyTimerId, tester::kBusyTimerMs, nullptr);
    ShowPage(tester::kPageServerBusy);
}

void CMainWnd::OnBusyTick() {
    if (!busyCountdownRunning_) {
        ::KillTimer(hwnd_, tester::kBusyTimerId);
        return;
    }
    // Tick returns true once the countdown has run out.
    const bool over = busyCountdown_.Tick();
    SetProgress(progressBusy_, busyCountdown_.Elapsed());
    SetText(lblBusyText_,
            tester::BusyLabelText(tester::BusyPhase::Ticking, busyCountdown_.Remaining()));
    if (over) {
        ::KillTimer(hwnd_, tester::kBusyTimerId);
        busyCountdownRunning_ = false;
        ShowPage(busyReturnPage_);
        auto* busy = modules_.GetModuleAs<CModServerBusy>(MODULE_SERVER_BUSY);
        // The restart goes to the module the busy module names, or to the node list module when it
        // names 0.
        modules_.StartModule(busy && busy->GetRestartId() ? busy->GetRestartId()
                                                          : MODULE_SPEED_TEST_NODES);
    }
}

void CMainWnd::ShowBusyWithoutCountdown() {
    ::KillTimer(hwnd_, tester::kBusyTimerId);
    busyCountdownRunning_ = false;
    EnsurePage(tester::kPageServerBusy);
    SetText(lblBusyText_, tester::BusyLabelText(tester::BusyPhase::NoCountdown, 0));
    SetProgress(progressBusy_, 0);
    ShowPage(tester::kPageServerBusy);
}

// ---- Website pages -----------------------------------------------------------------------

void CMainWnd::AddCustomWebsite() {
    CJOVWnd* edit = Find(L"edtWebsite");
    if (!edit) {
        return;
    }
    const std::wstring url = edit->GetText();
    auto* sites = modules_.GetModuleAs<CDefaultWebsites>(MODULE_DEFAULT_WEBSITES);
    // DecideWebsiteAdd gives Nothing (ignored silently), Add, or a case that gets its own message
    // box.
    const tester::WebsiteAdd decision = tester::DecideWebsiteAdd(url, sites);
    if (decision == tester::WebsiteAdd::Nothing) {
        return;
    }
    if (decision != tester::WebsiteAdd::Add) {
        const tester::WindowMessage box = tester::WebsiteAddMessage(decision);
        ::MessageBoxW(nullptr, box.text, box.caption, MB_OK);
        return;
    }
    // The item is shown, the site is stored, and the field is cleared and focused for the next
    // entry.
    AddWebsiteItem(url, true);
    sites->AddUserWebsite(url);
    edit->SetTitle(L"");
    ::SetFocus(edit->GetHWND());
}

void CMainWnd::ShowWebsiteList() {
    ShowPage(tester::kPageWebsites);
    if (auto* layout = Find<CJOVStackLayout>(L"websiteLayout")) {
        layout->RemoveAll();
    }
    // Queued deletions named items of the old list, so they are dropped along with it.
    pendingDeletes_.clear();
    auto* sites = modules_.GetModuleAs<CDefaultWebsites>(MODULE_DEFAULT_WEBSITES);
    if (!sites) {
        return;
    }
    for (const WebsiteRecord& site : sites->GetDefaultSites()) {
        // Operator sites come first, then user sites, and only user sites get a delete button.
        AddWebsiteItem(site.url, false);
    }
    for (const WebsiteRecord& site : sites->GetUserSites()) {
        AddWebsiteItem(site.url, true);
    }
}

void CMainWnd::AddWebsiteItem(const std::wstring& url, bool deletable) {
    auto* layout = Find<CJOVStackLayout>(L"websiteLayout");
    if (!layout) {
        return;
    }
    auto* item = dynamic_cast<CWebsiteItem*>(skinui::BuildFromFile(layout, L"WebsiteItem.xml"));
    if (!item) {
        return;
    }
    item->SetUrl(url);
    // SetDefault takes the inverse: deletable gives 0.
    item->SetDefault(deletable ? 0 : 1);
    layout->Add(item);
}

void CMainWnd::DeleteWebsite(CJOVWnd* button) {
    auto* layout = Find<CJOVStackLayout>(L"websiteLayout");
    // Tag 0 marks an operator site, which has nothing to delete.
    if (!layout || !button->GetTag()) {
        return;
    }
    // The tag names an item only while that item is still in the list.
    for (int i = 0; i < layout->GetCount(); ++i) {
        auto* item = dynamic_cast<CWebsiteItem*>(layout->GetItemAt(i));
        if (item && reinterpret_cast<std::uintptr_t>(item) == button->GetTag()) {
            // The URL is queued rather than the pointer, and the removal is posted, so the button
            // is not destroyed while its own click is still being handled.
            pendingDeletes_.push_back(item->GetUrl());
            ::PostMessageW(hwnd_, kRemoveWebsitesMessage, 0, 0);
            return;
        }
    }
}

void CMainWnd::RemovePendingWebsites() {
    auto* layout = Find<CJOVStackLayout>(L"websiteLayout");
    auto* sites = modules_.GetModuleAs<CDefaultWebsites>(MODULE_DEFAULT_WEBSITES);
    std::vector<std::wstring> urls;
    // Swapping takes the whole queue, so deletions queued during removal wait for their own
    // message.
    urls.swap(pendingDeletes_);
    for (const std::wstring& url : urls) {
        if (layout) {
            for (int i = 0; i < layout->GetCount(); ++i) {
                auto* item = dynamic_cast<CWebsiteItem*>(layout->GetItemAt(i));
                // Only the first user item with that URL goes, so two equal URLs need two queued
                // deletions.
                if (item && !item->IsDefault() && item->GetUrl() == url) {
                    layout->Remove(item);
                    break;
                }
            }
        }
        if (sites) {
            sites->RemoveUserWebsite(url);
        }
    }
}

void CMainWnd::ShowWebsiteTimingPage() {
    ShowPage(tester::kPageWebsiteTiming);
    auto* layout = Find<CJOVStackLayout>(L"httpResultLayout");
    if (layout) {
        layout->RemoveAll();
    }
    auto* sites = modules_.GetModuleAs<CDefaultWebsites>(MODULE_DEFAULT_WEBSITES);
    if (layout && sites) {
        // Rows follow operator sites, then user sites; UpdateWebsiteTimingItem finds a row by the
        // index the module sends, so that order ties a row to its result.
        std::vector<WebsiteRecord> all = sites->GetDefaultSites();
        all.insert(all.end(), sites->GetUserSites().begin(), sites->GetUserSites().end());
        for (const WebsiteRecord& site : all) {
            auto* item = dynamic_cast<CWebsiteTestSpeedItem*>(
                skinui::BuildFromFile(layout, L"WebsiteTestSpeedItem.xml"));
            if (!item) {
                break;
            }
            layout->Add(item);
            item->SetUrl(site.url);
            item->ResetItem();
        }
    }
    SetText(Find(L"lblhttpTestState"), L"正在测速中...");
    // Return stays disabled until the flow row for the pass's end gives it back.
    skinui::SetEnabled(Find(L"btnHttpTestReturn"), false);
}

void CMainWnd::UpdateWebsiteTimingItem(LPARAM index) {
    auto* layout = Find<CJOVStackLayout>(L"httpResultLayout");
    auto* timing = modules_.FindModuleAs<CWebsiteTestSpeed>(MODULE_WEBSITE_TEST);
    auto* levels = modules_.FindModuleAs<CHttpTestSpeedLevel>(MODULE_HTTP_SPEED_LEVEL);
    if (!layout || !timing || !levels) {
        return;
    }
    // An index outside the rows is ignored, and a status other than running or finished leaves the
    // row unchanged.
    if (index >= 0 && index < layout->GetCount()) {
        auto* item =
            dynamic_cast<CWebsiteTestSpeedItem*>(layout->GetItemAt(static_cast<int>(index)));
        const HttpTimingRecord record = timing->GetResult(static_cast<int>(index));
        if (item && record.status == TIMING_RUNNING) {
            item->SetStateIcon(CWebsiteTestSpeedItem::kTiming);
        } else if (item && record.status == TIMING_FINISHED) {
            const int ms = record.responseTime;
            item->SetTime(ms);
            item->SetStateIcon(CWebsiteTestSpeedItem::kFinished);
            item->SetProgress(levels->GetLevelPercent(ms));
            item->SetEffect(levels->GetLevelName(ms));
            item->SetLevelColor(levels->GetLevelColor(ms));
        }
    }
    // The completion text is checked on every row event and set once the timing module reports
    // RESULT_OK.
    if (timing->GetResultCode() == RESULT_OK) {
        SetText(Find(L"lblhttpTestState"), L"测速完成");
    }
}
