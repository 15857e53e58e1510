#include "MainFrame.h"

#include <mutex>
#include <stdexcept>

#include "AdPanes.h"
#include "ContentPanes.h"
#include "Dialogs.h"
#include "FrameLayout.h"
#include "FunctionControl.h"
#include "HostProtocol.h"
#include "controls/JOVProgressBar.h"
#include "document/JOVSkinElement.h"
#include "OverlayModel.h"
#include "PanesLeft.h"
#include "PanesRight.h"
#include "PluginState.h"
#include "base/SkinText.h"
#include "win/RunsUnderWine.h"

namespace {

void Show(CJOVWnd* wnd, bool show) {
    if (wnd && wnd->GetHWND()) {
        ::ShowWindow(wnd->GetHWND(), show ? SW_SHOW : SW_HIDE);
    }
}

bool Is(CJOVWnd* wnd, HWND child) {
    return wnd && child && wnd->GetHWND() == child;
}

void SetText(CJOVWnd* wnd, const std::wstring& text) {
    if (wnd) {
        wnd->SetTitle(text);
        if (wnd->GetHWND()) {
            ::InvalidateRect(wnd->GetHWND(), nullptr, FALSE);
        }
    }
}

// Pane classes by element name; every other "child" element is a plain
// plug-in pane.
std::unique_ptr<CJOVWnd> CreatePluginPane(const CJOVSkinElement* element) {
    if (std::unique_ptr<CJOVWnd> content = CreateContentPane(element)) {
        return content;
    }
    if (std::unique_ptr<CJOVWnd> ad = CreateAdPane(element)) {
        return ad;
    }
    const std::wstring& name = element->GetName();
    if (name == L"PANE_LEFT") {
        return std::make_unique<CPane_Left>();
    }
    if (name == L"PANE_RIGHT") {
        return std::make_unique<CPane_Rigth>();
    }
    if (name == L"PANE_LEFT_TOP_FAST_LOADING") {
        return std::make_unique<CPane_Fast_Loading>();
    }
    if (skinui::EqualsIgnoringCase(element->GetString(L"TYPE"), L"child")) {
        return std::make_unique<CPluginPane>();
    }
    return nullptr;
}

CJOVWnd* FindBelow(const CJOVWnd* root, std::wstring_view name) {
    for (CJOVWnd* c = root ? root->GetFirstChildWnd() : nullptr; c; c = c->GetNextSiblingWnd()) {
        if (skinui::EqualsIgnoringCase(c->GetName(), name)) {
            return c;
        }
        if (CJOVWnd* hit = FindBelow(c, name)) {
            return hit;
        }
    }
    return nullptr;
}

CJOVWnd* FramePane(std::wstring_view name) {
    return FindBelow(plugin::MainFrame(), name);
}

}  // namespace

CJOVWnd* CPluginPane::CreateControl(const CJOVSkinElement* element) {
    if (!element || element->IsComment()) {
        return nullptr;
    }
    std::unique_ptr<CJOVWnd> pane = NewChild(element);
    if (!pane) {
        pane = CreatePluginPane(element);
    }
    if (!pane) {
        return CJOVPane::CreateControl(element);
    }
    pane->SetControlFactory(GetControlFactory());
    pane->SetFunctionControl(GetFunctionControl());
    pane->Create(hwnd_, element);
    if (auto* frame = plugin::MainFrame()) {
        if (element->GetName() == L"PANE_LEFT" && frame == this) {
            frame->leftPane = static_cast<CPane_Left*>(pane.get());
        } else if (element->GetName() == L"PANE_RIGHT" && frame == this) {
            frame->rightPane = static_cast<CPane_Rigth*>(pane.get());
        }
    }
    return pane.release();
}

bool CPluginPane::OnClick(HWND child) {
    if (!GetFunctionControl()) {
        SetFunctionControl(plugin::FunctionControl());
    }
    HideSystemBox();
    return CJOVPane::OnClick(child);
}

CJOVWnd* CPluginPane::FindDescendant(std::wstring_view name) const {
    return FindBelow(this, name);
}

// The progress overlay.

void CPane_Fast_Loading::OnCreate() {
    CJOVPane::OnCreate();
    const wchar_t* images[3] = {L"BUTTON_Img1", L"BUTTON_Img2", L"BUTTON_Img3"};
    const wchar_t* texts[3] = {L"STATIC_MSG1", L"STATIC_MSG2", L"STATIC_MSG3"};
    for (int i = 0; i < 3; ++i) {
        images_[i] = FindDescendant(images[i]);
        texts_[i] = FindDescendant(texts[i]);
    }
    status_ = FindDescendant(L"STATIC_STATU");
    returnButton_ = FindDescendant(L"BUTTON_RETURN");
    progress_ = dynamic_cast<CJOVProgressBar*>(FindDescendant(L"STATIC_PROGRESS"));
    if (progress_) {
        // Set here whatever the skin says: the tick divides by it.
        progress_->SetRange(0, plugin::kOverlayProgressMaximum);
    }
    stepInterval_ = plugin::Config().loadingStep;
}

LRESULT CPane_Fast_Loading::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) {
        OnTimer(wParam);
        return 0;
    }
    return CPluginPane::HandleMessage(msg, wParam, lParam);
}

void CPane_Fast_Loading::SetProgressText(const std::wstring& text) {
    SetText(progress_, text);
}

void CPane_Fast_Loading::ShowMessage(int messageType, int nextState) {
    messageType_ = messageType;
    nextState_ = nextState;
    const plugin::OverlayMessage message = plugin::OverlayMessageFor(messageType);
    switch (message.action) {
        case plugin::OverlayAction::Start:
            ResetOverlay();
            StartStepAnimation();
            ::SetTimer(hwnd_, 3, 100, nullptr);
            break;
        case plugin::OverlayAction::Complete:
            CompleteProgress();
            break;
        case plugin::OverlayAction::Fail:
            FailProgress();
            break;
        case plugin::OverlayAction::ResetFail:
            ResetOverlay();
            StartStepAnimation();
            FailProgress();
            break;
        case plugin::OverlayAction::ResetAnimate:
            ResetOverlay();
            StartStepAnimation();
            break;
        case plugin::OverlayAction::None:
            break;
    }
    SetText(status_, message.text);
}

void CPane_Fast_Loading::ResetOverlay() {
    for (UINT_PTR id : {1, 2, 3}) {
        ::KillTimer(hwnd_, id);
    }
    ShowStep(1);
    if (progress_) {
        progress_->SetPos(0, false);
    }
    SetProgressText(L"");
    Show(returnButton_, false);
}

void CPane_Fast_Loading::ShowStep(int n) {
    for (int i = 0; i < 3; ++i) {
        Show(images_[i], i + 1 == n);
        Show(texts_[i], i + 1 == n);
    }
}

void CPane_Fast_Loading::StartStepAnimation() {
    step_ = 1;
    ShowStep(1);
    ::SetTimer(hwnd_, 1, static_cast<UINT>(stepInterval_), nullptr);
}

void CPane_Fast_Loading::CompleteProgress() {
    if (progress_) {
        progress_->SetPos(plugin::kOverlayProgressMaximum, true);
    }
    SetProgressText(L"100%");
    ::KillTimer(hwnd_, 3);
    ::SetTimer(hwnd_, 2, 2000, nullptr);
}

void CPane_Fast_Loading::FailProgress() {
    ::KillTimer(hwnd_, 3);
    Show(returnButton_, true);
}

void CPane_Fast_Loading::ProgressTick() {
    if (!progress_) {
        ::KillTimer(hwnd_, 3);
        return;
    }
    const int value = progress_->GetPos();
    const int next = plugin::NextProgressValue(value, plugin::kOverlayProgressMaximum);
    if (next < 0) {
        ::KillTimer(hwnd_, 3);
        return;
    }
    progress_->SetPos(next, true);
    SetProgressText(
        std::to_wstring(plugin::ProgressPercent(value, plugin::kOverlayProgressMaximum)) + L"%");
}

bool CPane_Fast_Loading::OnTimer(UINT_PTR id) {
    switch (id) {
        case 1:
            step_ = plugin::NextStep(step_);
            ShowStep(step_);
            return true;
        case 2:
            ::KillTimer(hwnd_, 2);
            if (plugin::CFastStateManager* manager = plugin::StateManager()) {
                manager->FastStateManage(nextState_);
            }
            ResetOverlay();
            return true;
        case 3:
            ProgressTick();
            return true;
        default:
            return false;
    }
}

bool CPane_Fast_Loading::OnClick(HWND child) {
    HideSystemBox();
    if (Is(returnButton_, child)) {
        if (plugin::CFastStateManager* manager = plugin::StateManager()) {
            manager->FastStateManage(nextState_);
        }
        ResetOverlay();
        return true;
    }
    return CPluginPane::OnClick(child);
}

// The main frame.

CMainFrame::CMainFrame() : BaseThread(L"JOVFast content") {}

CMainFrame::~CMainFrame() {
    // The worker ends before anything it could touch goes away.
    StopAndJoin();
}

LRESULT CMainFrame::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == skinui::kJOVHttpMsgComplete || msg == skinui::kJOVHttpMsgProgress) {
        if (HandleHttpMessage(msg, wParam, lParam)) {
            return 0;
        }
    }
    return CPluginPane::HandleMessage(msg, wParam, lParam);
}

void CMainFrame::OnCreate() {
    CreateChildren();
    CreateBeacon(this);
}

DWORD CMainFrame::Run() {
    if (RunWorkerTestSeam()) {
        return 0;
    }
    // The operator's content, requested once; the reply is read on the UI
    // thread (OnRequestComplete).
    const plugin::FeedConfig& feeds = plugin::Config().feeds;
    if (feeds.contentSource == plugin::kContentSourceJson) {
        Request(kContentJsonId, feeds.contentUrlPl);
    } else if (!feeds.contentUrl.empty()) {
        Request(kContentXmlId, feeds.contentUrl);
    }
    return 0;
}

namespace {

std::mutex& WorkerTestSeamLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

bool CMainFrame::RunWorkerTestSeam() {
    // Test seams, acting only under Wine: a worker that faults (with a lock
    // held or not), throws, waits until it is stopped, or reports whether
    // the lock a faulting worker held was released.
    if (!win::RunsUnderWine()) {
        return false;
    }
    wchar_t mode[32] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"NORVIX_PLUGIN_TEST_WORKER", mode, 32);
    if (length == 0 || length >= 32) {
        return false;
    }
    const std::wstring value = mode;
    if (value == L"access") {
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
    } else if (value == L"access-locked") {
        const std::lock_guard<std::mutex> held(WorkerTestSeamLock());
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
    } else if (value == L"lock-probe") {
        const bool free = WorkerTestSeamLock().try_lock();
        if (free) {
            WorkerTestSeamLock().unlock();
        }
        ::SetEnvironmentVariableW(L"NORVIX_PLUGIN_TEST_LOCK", free ? L"free" : L"held");
    } else if (value == L"throw") {
        throw std::runtime_error("test");
    } else if (value == L"wait") {
        while (!IsStopping()) {
            Wait(INFINITE);
        }
    } else {
        return false;
    }
    return true;
}

void CMainFrame::FitToParent() {
    const HWND parent = hwnd_ ? ::GetParent(hwnd_) : nullptr;
    if (!parent) {
        return;
    }
    RECT rect{};
    ::GetWindowRect(parent, &rect);
    const plugin::FrameLayout layout =
        plugin::ComputeFrameLayout(rect.right - rect.left, rect.bottom - rect.top);
    auto place = [](CJOVWnd* wnd, const plugin::PlaceRect& r) {
        if (wnd && wnd->GetHWND()) {
            ::SetWindowPos(wnd->GetHWND(), nullptr, r.x, r.y, r.width, r.height,
                           SWP_NOZORDER | SWP_SHOWWINDOW);
        }
    };
    place(this, layout.frame);
    if (!leftPane || !rightPane) {
        return;
    }
    place(leftPane, layout.left);
    place(leftPane->FindDescendant(L"PANE_LEFT_TOP"), layout.leftTop);
    if (auto* strip = dynamic_cast<CPluginPane*>(leftPane->FindDescendant(L"PANE_LEFT_BOOTOM"))) {
        place(strip, layout.bottomAd);
        place(strip->FindDescendant(L"BUTTON_OPERATOR"), layout.adOperator);
    }
    if (auto* strip =
            dynamic_cast<CPane_ScrollAD_SHHZ*>(leftPane->FindDescendant(L"PANE_LEFT_BOOTOM"))) {
        if (CPane_ScrollAD_SHHZ_ShowAD* show = strip->GetShowPane()) {
            show->LayoutButtons();
        }
    }
    place(rightPane, layout.right);
    place(rightPane->FindDescendant(L"PANE_RIGHT_KF"), layout.rightKf);
}

void CMainFrame::ShowSystemBox() {
    if (CJOVWnd* box = FindDescendant(L"FAST_SYSTEMBOX_DLG")) {
        Show(box, true);
        ::SetFocus(box->GetHWND());
    }
}

void CMainFrame::StartAccountCheck(const std::wstring& url) {
    Request(kAccountCheckId, url);
}

void CMainFrame::OnRequestComplete(int status, CJOVHttpRequest* request) {
    if (!request) {
        return;
    }
    const int id = request->GetId();
    const std::wstring body = request->GetResult();
    RemoveRequest(request);
    if (id == kAccountCheckId) {
        if (plugin::CFastStateManager* manager = plugin::StateManager()) {
            manager->OnAccountCheckDone(status == skinui::kJOVHttpOk, body);
        }
        return;
    }
    if (id != kContentXmlId && id != kContentJsonId) {
        return;
    }
    // Whatever the outcome the panes are asked to show the lists (then empty,
    // which creates nothing); nothing a reply holds may end the host.
    plugin::ContentLists lists;
    try {
        if (status == skinui::kJOVHttpOk) {
            lists = id == kContentXmlId
                        ? plugin::ReadXmlContent(body)
                        : plugin::ReadJsonContent(body, plugin::Config().feeds.contentMap);
        }
        ShowContent(lists);
    } catch (const std::exception&) {
        plugin::Trace(L"content: reply dropped");
    }
}

// The view.

bool CFastView::HasFrame() const {
    return plugin::MainFrame() != nullptr;
}

void CFastView::ShowPanelState(int state, bool showScheduling) {
    CJOVWnd* fasted = FramePane(L"PANE_LEFT_TOP_FAST_FASTED");
    CJOVWnd* noTime = FramePane(L"PANE_LEFT_TOP_FAST_FASTED_NOTIME");
    CJOVWnd* scheduling = FramePane(L"PANE_LEFT_TOP_FAST_FASTED_NOYUYUE");
    CJOVWnd* scheduled = FramePane(L"PANE_LEFT_TOP_FAST_FASTED_YUYUE");
    CJOVWnd* loading = FramePane(L"PANE_LEFT_TOP_FAST_LOADING");
    CJOVWnd* noAuth = FramePane(L"PANE_LEFT_TOP_FAST_NOAUTH");
    CJOVWnd* notFast = FramePane(L"PANE_LEFT_TOP_FAST_NOTFAST");
    for (CJOVWnd* pane : {fasted, noTime, scheduling, scheduled, loading, noAuth}) {
        Show(pane, false);
    }
    Show(FramePane(L"PANE_LEFT_TOP_AD"), true);
    Show(notFast, false);
    switch (state) {
        case plugin::Fast_State_NoAuth:
            Show(noAuth, true);
            break;
        case plugin::Fast_State_NotFast:
            Show(notFast, true);
            break;
        case plugin::Fast_State_Fasted_YuYue:
            Show(fasted, true);
            Show(scheduled, true);
            break;
        case plugin::Fast_State_Fasted_NoYuYue:
            Show(fasted, true);
            Show(scheduling, showScheduling);
            break;
        case plugin::Fast_State_Loading:
            Show(loading, true);
            break;
        case plugin::Fast_State_NoFastTime:
            Show(fasted, true);
            Show(noTime, true);
            break;
        default:
            break;
    }
}

void CFastView::OverlayShowMessage(int messageType, int nextState) {
    if (auto* overlay =
            dynamic_cast<CPane_Fast_Loading*>(FramePane(L"PANE_LEFT_TOP_FAST_LOADING"))) {
        overlay->ShowMessage(messageType, nextState);
    }
}

void CFastView::OverlayReset() {
    if (auto* overlay =
            dynamic_cast<CPane_Fast_Loading*>(FramePane(L"PANE_LEFT_TOP_FAST_LOADING"))) {
        overlay->ResetOverlay();
    }
}

void CFastView::RefreshProducts(const plugin::UserStatus&) {
    // The pane works on the current user: the TJ pane drops spent products.
    if (auto* pane = dynamic_cast<CPane_Fast_NotFast*>(FramePane(L"PANE_LEFT_TOP_FAST_NOTFAST"))) {
        pane->RefreshProducts();
    }
}

void CFastView::RefreshFastedTexts(const plugin::UserStatus& user) {
    if (auto* pane = dynamic_cast<CPane_Fast_Fasted*>(FramePane(L"PANE_LEFT_TOP_FAST_FASTED"))) {
        pane->RefreshFastedTexts(user);
    }
}

void CFastView::ShowAccountView(plugin::AccountView view, const plugin::UserStatus& user) {
    CMainFrame* frame = plugin::MainFrame();
    CPane_Rigth* right = frame ? frame->rightPane : nullptr;
    if (!right) {
        return;
    }
    if (view != plugin::AccountView::NotLoggedIn && right->loginedPane) {
        right->loginedPane->RefreshUserTexts(user);
    }
    right->ShowAccountView(view == plugin::AccountView::NotLoggedIn ? 0
                           : view == plugin::AccountView::Bound     ? 1
                                                                    : 2);
}

void CFastView::ShowMessageBox(const std::wstring& text) {
    ::ShowMessageBox(text);
}

void CFastView::OpenPasswordDialog() {
    ::OpenPasswordDialog();
}

void CFastView::OpenBindPopup() {
    ::OpenBindPopup();
}

void CFastView::ExecuteFunction(const std::wstring& name) {
    if (CFunctionControl* control = plugin::FunctionControl()) {
        control->Execute(name);
    }
}

void CFastView::StartAccountCheck(const std::wstring& url) {
    if (CMainFrame* frame = plugin::MainFrame()) {
        frame->StartAccountCheck(url);
    }
}

void CFastView::Trace(const std::wstring& text) {
    plugin::Trace(text);
}
