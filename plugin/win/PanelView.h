// The state machine's view of the panel: which pane of the speed-up column
// shows, the overlay, the account column, the dialogs and the account check.
#pragma once

#include <string>

#include "FastStateManager.h"
#include "PaneContext.h"

class CJOVWnd;
class CMainFrame;
class CContentRequests;

class CFastView : public plugin::IFastView {
public:
    // `frame` may be null (a skin without the panel): the view then shows
    // nothing.
    CFastView(CMainFrame* frame, CContentRequests* requests, const plugin::PaneContext& context)
        : frame_(frame), requests_(requests), context_(context) {}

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

private:
    CJOVWnd* FramePane(const wchar_t* name) const;

    CMainFrame* frame_;
    CContentRequests* requests_;
    const plugin::PaneContext& context_;
};
