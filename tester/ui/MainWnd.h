// The tester's one window: a skinned frame whose content is a stack of
// seventeen pages. It starts the modules, turns their events into page
// changes and texts, and keeps the device and program lists current.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "JOVControlFactory.h"
#include "JOVFrameWnd.h"
#include "JOVLayouts.h"
#include "modules/EnvironmentRules.h"
#include "modules/EventResponser.h"
#include "modules/ModServerBusy.h"
#include "modules/ModuleManager.h"
#include "modules/NetworkConnection.h"
#include "ui/RedrawThrottle.h"
#include "ui/WindowRules.h"

class CWebsiteItem;
class CWebsiteTestSpeedItem;

class CMainWnd : public CJOVFrameWnd, public IEventResponser, public IJOVNotifySink {
public:
    static constexpr int kWidth = 623;
    static constexpr int kHeight = 543;
    static constexpr int kCaptionHeight = 95;
    static constexpr wchar_t kTitle[] = L"Norvix宽带测速器";
    // The skin: a ZIP archive in resource 102 of type "PLOV001", its files
    // at the archive's root (the folder "Skin\" names them when the skin is
    // read from a directory instead).
    static constexpr int kSkinResourceId = 102;
    static constexpr wchar_t kSkinResourceType[] = L"PLOV001";
    static constexpr wchar_t kSkinFolder[] = L"Skin\\";
    static constexpr wchar_t kSkinFile[] = L"MainWnd.xml";

    CMainWnd();
    ~CMainWnd() override;

    // Builds the window from the loaded skin (the skin manager must exist).
    HWND Create(HINSTANCE instance);
    void SetIcon(HINSTANCE instance, int resourceId);

    UINT GetClassStyle() const override { return CJOVFrameWnd::GetClassStyle() | CS_DROPSHADOW; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnCreate() override;
    void OnClick(HWND child) override;

    HWND GetEventWindow() const override { return hwnd_; }
    void OnModuleEvent(IModule* module, LPARAM extra) override;
    void OnEnvironmentNotice(int moduleId, const EnvironmentNotice& notice) override;
    void Notify(const std::wstring& type, CJOVWnd* sender) override;

private:
    // A control by name, its page built first when it was not yet: for what
    // the window writes before showing that page.
    template <typename T = CJOVWnd>
    T* Find(const wchar_t* name) const {
        return dynamic_cast<T*>(skinui::FindControl(this, name));
    }
    // A control by name among the pages built so far.
    template <typename T = CJOVWnd>
    T* FindBuilt(const wchar_t* name) const {
        return dynamic_cast<T*>(skinui::FindBuiltControl(this, name));
    }
    void LookUpControls();
    // Brings a page just built up to the window's state.
    void OnPageBuilt(int page);
    void EnsurePage(int page);
    void ShowPage(int page);
    int CurrentPage() const;
    void SetText(CJOVWnd* control, const std::wstring& text);
    void SetProgress(CJOVWnd* bar, int value);

    // The flow.
    void OnWindowInit();
    void BeginTest();
    void OnButton(CJOVWnd* sender);
    void SpeedPrepare();
    void StartSpeedTest();
    void ShowUserInfo();
    void PrepareTestingPage();
    void ShowTestResult();
    void OnDownloadEvent(IModule* module);
    // A progress event of the testing page is drawn (at most every 100 ms;
    // a module's final state always).
    bool ProgressDue(int code);
    void OnBusyReply();
    void OnBusyTick();
    void ShowBusyWithoutCountdown();
    void ShowNetworkError();
    void RefreshDeviceList();
    void RefreshProgramList();
    // Write the last refreshed lists into the controls built so far.
    void ShowDeviceCount();
    void FillDeviceList();
    void ShowProgramCount();
    void FillProgramList();
    void SubmitTypedAccount();
    void AddCustomWebsite();
    void ShowWebsiteList();
    void AddWebsiteItem(const std::wstring& url, bool deletable);
    void DeleteWebsite(CJOVWnd* button);
    void RemovePendingWebsites();
    void ShowWebsiteTimingPage();
    void UpdateWebsiteTimingItem(LPARAM index);
    void EnableTickedStartButtons();
    // The account page with the account typed before (the flow's "ask").
    void ShowAccountPage();
    // The buttons a flow step gives back (tester::FlowButton bits).
    void EnableFlowButtons(std::uint8_t buttons);
    // Sends browserNorvixLicense to the terms page.
    void NavigateLicense();

    // Fields of the flow.
    // The lists as last refreshed (filled into their pages when built).
    bool devicesKnown_ = false;
    std::vector<envrules::LanDevice> devices_;
    std::wstring localAddress_;
    bool programsKnown_ = false;
    std::vector<NetworkProgram> programs_;
    // Declared before the controls' owner goes: the base class deletes the
    // windows after this object's members, so the manager (which stops every
    // module and request) is destroyed first, with the window still whole.
    tester::CRedrawThrottle progressThrottle_;
    CModuleManager modules_;
    int busyReturnPage_ = 13;
    CBusyCountdown busyCountdown_;
    bool busyCountdownRunning_ = false;
    CJOVControlFactory factory_;
    // One queued refresh per burst of list news; a refresh whose rows equal
    // those shown rebuilds nothing.
    tester::ListRefreshGate deviceRefresh_;
    tester::ListRefreshGate programRefresh_;
    // URLs whose delete button was clicked; removed once the click returned.
    std::vector<std::wstring> pendingDeletes_;

    // Non-owning references, looked up once the skin is built.
    CJOVStackLayout* onlineDeviceList_ = nullptr;
    CJOVStackLayout* programList_ = nullptr;
    CJOVWnd* btnLanStartSpeedTest_ = nullptr;
    CJOVWnd* btnDslStartSpeedTest_ = nullptr;
    CJOVWnd* browserNorvixLicense_ = nullptr;
    CJOVWnd* lblSpeedCountLAN_ = nullptr;
    CJOVWnd* lblDeviceTooltip_ = nullptr;
    CJOVWnd* lblLanProgramTooltip_ = nullptr;
    CJOVWnd* btnDeviceList_ = nullptr;
    CJOVWnd* btnLanProgramList_ = nullptr;
    CJOVWnd* lblSpeedCountDSL_ = nullptr;
    CJOVWnd* lblDslProgramTooltip_ = nullptr;
    CJOVWnd* btnDslProgramList_ = nullptr;
    CJOVWnd* lblDeviceCount_ = nullptr;
    CJOVWnd* closebtn_ = nullptr;
    CJOVWnd* minbtn_ = nullptr;
    CJOVTabLayout* contentLayout_ = nullptr;
    CJOVWnd* lblUserAccount_ = nullptr;
    CJOVWnd* lblUserBroadband_ = nullptr;
    CJOVWnd* lblUserRegion_ = nullptr;
    CJOVWnd* lblUserIP_ = nullptr;
    CJOVWnd* lblLanType_ = nullptr;
    CJOVWnd* lblSpeedTestingText_ = nullptr;
    CJOVWnd* lblSpeedTestingTitle_ = nullptr;
    CJOVWnd* progressSpeedTesting_ = nullptr;
    CJOVWnd* lblTestResultTitle_ = nullptr;
    CJOVWnd* progressTestResult_ = nullptr;
    CJOVLabel* ctrlResultRef_ = nullptr;
    CJOVWnd* lblSpeedTestResultConclusion_ = nullptr;
    CJOVWnd* lblSpeedTableText_ = nullptr;
    CJOVWnd* lblBusyText_ = nullptr;
    CJOVWnd* progressBusy_ = nullptr;
};
