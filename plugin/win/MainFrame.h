// The plug-in's panel: the main frame inside the host's window, its left
// (speed-up area) and right (account) columns, the progress overlay and the
// boosted pane with its scheduling form.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "BaseThread.h"
#include "FastStateManager.h"
#include "net/JOVHttp.h"
#include "controls/JOVPane.h"

class CJOVProgressBar;

// A pane of the plug-in: creates the plug-in's pane classes by element name
// and every other "child" element as a plug-in pane too, so the whole tree
// is built by these rules.
class CPluginPane : public CJOVPane {
public:
    CJOVWnd* CreateControl(const CJOVSkinElement* element) override;
    bool OnClick(HWND child) override;
    // The first window named `name` below this one (depth first).
    CJOVWnd* FindDescendant(std::wstring_view name) const;
    // Hides the right column's system box when it is shown.
    static void HideSystemBox();

protected:
    // The object for a child element this pane creates itself (and keeps in
    // a field); null leaves the element to the defaults.
    virtual std::unique_ptr<CJOVWnd> NewChild(const CJOVSkinElement*) { return nullptr; }
};

class CPane_Left;
class CPane_Rigth;

class CPane_Fast_Loading : public CPluginPane {
public:
    void OnCreate() override;
    bool OnTimer(UINT_PTR id) override;
    bool OnClick(HWND child) override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void ShowMessage(int messageType, int nextState);
    void ResetOverlay();
    void ShowStep(int n);
    void StartStepAnimation();
    void CompleteProgress();
    void FailProgress();
    void ProgressTick();

    int GetMessageType() const { return messageType_; }
    int GetNextState() const { return nextState_; }

private:
    void SetProgressText(const std::wstring& text);

    CJOVWnd* images_[3] = {};
    CJOVWnd* texts_[3] = {};
    CJOVWnd* status_ = nullptr;
    CJOVWnd* returnButton_ = nullptr;
    CJOVProgressBar* progress_ = nullptr;
    int stepInterval_ = 5000;
    int messageType_ = -1;
    int nextState_ = plugin::Fast_State_Loading;
    int step_ = 1;
};

class CMainFrame : public CPluginPane, public CJOVHttp, public BaseThread {
public:
    static constexpr int kAccountCheckId = 100;
    static constexpr int kContentXmlId = 1;
    static constexpr int kContentJsonId = 2;

    CMainFrame();
    ~CMainFrame() override;

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnCreate() override;
    // CJOVHttp
    HWND GetOwnerWindow() override { return hwnd_; }
    void OnRequestComplete(int status, CJOVHttpRequest* request) override;
    // BaseThread
    DWORD Run() override;
    // Under Wine, NORVIX_PLUGIN_TEST_WORKER makes the worker fault, throw or
    // wait; true when it did.
    bool RunWorkerTestSeam();

    void FitToParent();
    void ShowSystemBox();
    void StartAccountCheck(const std::wstring& url);

    std::wstring region;
    CPane_Left* leftPane = nullptr;
    CPane_Rigth* rightPane = nullptr;
};

// The state machine's view of the panel.
class CFastView : public plugin::IFastView {
public:
    bool HasFrame() const override;
    void ShowPanelState(int state, bool showScheduling) override;
    void OverlayShowMessage(int messageType, int nextState) override;
    void OverlayReset() override;
    void RefreshProducts(const plugin::UserStatus& user) override;
    void RefreshFastedTexts(const plugin::UserStatus& user) override;
    void ShowAccountView(plugin::AccountView view, const plugin::UserStatus& user) override;
    void ShowMessageBox(const std::wstring& text) override;
    void OpenPasswordDialog() override;
    void OpenBindPopup() override;
    void ExecuteFunction(const std::wstring& name) override;
    void StartAccountCheck(const std::wstring& url) override;
    void Trace(const std::wstring& text) override;
};
