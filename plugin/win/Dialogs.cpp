/*
 * Defines the five modal dialogs of the boost flow and the openers that show them. One template,
 * RunDialog, checks the host, frame and skin, and creates the dialog from its skin element with
 * the frame's window as owner. It then lets the opener fill the dialog in, keeps the window
 * registered with the dialog host while the modal loop runs, and destroys it afterwards. Each
 * dialog class looks up its named children once the base creation hook has built them. Its click
 * handler either passes the choice to the state manager or runs a skin function, and it closes the
 * dialog by posting WM_CLOSE.
 */
#include "Dialogs.h"

#include <memory>

#include "JOVDialog.h"
#include "JOVFunctionControl.h"
#include "JOVSkinManager.h"
#include "JOVWndSkin.h"

namespace {

// True only when the control exists, the child handle is non-null and the two match, so a dialog
// whose skin lacks a named child never claims a click for it.
bool IsControl(CJOVWnd* control, HWND child) {
    return control && child && control->GetHWND() == child;
}

// Every dialog subclass calls the base creation hook (OnAfterCreate) first:
// it creates the dialog's children, which the subclass then looks up.
class CPluginDialog : public CJOVDialog {
public:
    explicit CPluginDialog(const plugin::PaneContext& context) : context_(context) {}
    // Posts rather than sends, so the close is handled after the click handler has returned. The
    // code travels as WM_CLOSE's wParam.
    void CloseWith(WPARAM code) { ::PostMessageW(hwnd_, WM_CLOSE, code, 0); }
    // Takes the function control from the pane context only when none is set, so one that is
    // already set is kept.
    void EnsureFunctionControl() {
        if (!GetFunctionControl()) {
            SetFunctionControl(context_.functionControl);
        }
    }

protected:
    plugin::CFastStateManager* StateManager() const { return context_.stateManager; }

    // Held by reference, so the context must outlive every dialog built from it.
    const plugin::PaneContext& context_;
};

// The message dialog. ShowMessageBox writes its text into STATIC_MSG after creation and before the
// modal loop.
class CDlg_ShowBox : public CPluginDialog {
public:
    using CPluginDialog::CPluginDialog;
    void OnAfterCreate() override {
        CJOVDialog::OnAfterCreate();
        closeButton = FindChild(L"BUTTON_CLOSE");
        message = FindChild(L"STATIC_MSG");
    }
    CJOVWnd* closeButton = nullptr;
    CJOVWnd* message = nullptr;
};

class CDlg_Fast_NotFast_EnterPwd : public CPluginDialog {
public:
    using CPluginDialog::CPluginDialog;
    void OnAfterCreate() override {
        CJOVDialog::OnAfterCreate();
        closeButton = FindChild(L"BUTTON_CLOSE");
        enterButton = FindChild(L"BUTTON_Enter");
        input = FindChild(L"EDIT_INPUT");
        error = FindChild(L"STATIC_Error_MSG");
    }
    // Only the enter button is handled here. Any other child, the close button included, goes to
    // the base handler.
    LRESULT OnClick(HWND child) override {
        if (!IsControl(enterButton, child)) {
            return CJOVDialog::OnClick(child);
        }
        // The error line is hidden at each attempt, so it shows only for the current failure.
        if (error) {
            ::ShowWindow(error->GetHWND(), SW_HIDE);
        }
        // With no input field the password counts as empty and the error shows.
        const std::wstring password = input ? input->GetText() : std::wstring();
        if (password.empty()) {
            if (error) {
                ::ShowWindow(error->GetHWND(), SW_SHOW);
            }
            // Returns 1 without closing, so the user can try again.
            return 1;
        }
        if (plugin::CFastStateManager* manager = StateManager()) {
            // The password goes to the state manager before the close is posted.
            manager->OnPasswordEntered(password);
        }
        CloseWith(1);
        return 1;
    }
    CJOVWnd* closeButton = nullptr;
    CJOVWnd* enterButton = nullptr;
    CJOVWnd* input = nullptr;
    CJOVWnd* error = nullptr;
};

class CDlg_RealRateIsMaxRate : public CPluginDialog {
public:
    using CPluginDialog::CPluginDialog;
    void OnAfterCreate() override {
        CJOVDialog::OnAfterCreate();
        closeButton = FindChild(L"BUTTON_CLOSE");
        enterButton = FindChild(L"BUTTON_Enter");
        cancelButton = FindChild(L"BUTTON_CANCEL");
    }
    // Enter confirms the max rate through the state manager and closes; cancel only closes. Both
    // return 1, so the base handler never sees them.
    LRESULT OnClick(HWND child) override {
        EnsureFunctionControl();
        if (IsControl(enterButton, child)) {
            if (plugin::CFastStateManager* manager = StateManager()) {
                manager->OnMaxRateConfirmed();
            }
            CloseWith(1);
            return 1;
        }
        if (IsControl(cancelButton, child)) {
            CloseWith(1);
            return 1;
        }
        return CJOVDialog::OnClick(child);
    }
    CJOVWnd* closeButton = nullptr;
    CJOVWnd* enterButton = nullptr;
    CJOVWnd* cancelButton = nullptr;
};

class CDlg_BindVIP : public CPluginDialog {
public:
    using CPluginDialog::CPluginDialog;
    void OnAfterCreate() override {
        CJOVDialog::OnAfterCreate();
        closeButton = FindChild(L"BUTTON_CLOSE");
        bindButton = FindChild(L"BUTTON_BINDVIP");
    }
    // Binding is handed to the state manager and the dialog closes. Other clicks go to the base
    // handler.
    LRESULT OnClick(HWND child) override {
        if (IsControl(bindButton, child)) {
            if (plugin::CFastStateManager* manager = StateManager()) {
                manager->OnBindVip();
            }
            CloseWith(1);
            return 1;
        }
        return CJOVDialog::OnClick(child);
    }
    CJOVWnd* closeButton = nullptr;
    CJOVWnd* bindButton = nullptr;
};

class CDlg_YingJiTime : public CPluginDialog {
public:
    using CPluginDialog::CPluginDialog;
    void OnAfterCreate() override {
        CJOVDialog::OnAfterCreate();
        closeButton = FindChild(L"BUTTON_CLOSE");
        getTimeButton = FindChild(L"BUTTON_GETTIME");
    }
    LRESULT OnClick(HWND child) override {
        EnsureFunctionControl();
        if (IsControl(getTimeButton, child)) {
            // The function to run is the one the skin names on the get-time button. It is executed
            // through the dialog's function control, which EnsureFunctionControl filled in from
            // the context if it was missing.
            const std::wstring function = getTimeButton->GetFuncId();
            if (CJOVFunctionControl* control = GetFunctionControl()) {
                control->Execute(function);
            }
            CloseWith(1);
            return 1;
        }
        return CJOVDialog::OnClick(child);
    }
    CJOVWnd* closeButton = nullptr;
    CJOVWnd* getTimeButton = nullptr;
};

// Builds, runs and destroys one dialog; `prepare` runs between creation and
// DoModal.
template <typename Dialog, typename Prepare>
void RunDialog(const plugin::PaneContext& context, const wchar_t* path, Prepare prepare) {
    CJOVSkinManager* skin = CJOVSkinManager::Get();
    plugin::IDialogHost* host = context.dialogs;
    // Shows nothing while the host is releasing the plug-in, or when there is no host, frame or
    // skin manager.
    if (!host || host->ReleaseRequested() || !context.frame || !skin) {
        return;
    }
    const CJOVSkinElement* element = skin->FindElement(path);
    if (!element) {
        return;
    }
    // Owned here, so the object is freed when RunDialog returns on any path after this line.
    auto dialog = std::make_unique<Dialog>(context);
    dialog->SetFunctionControl(context.functionControl);
    // A failed Create returns before registration, so the host never tracks a window that was not
    // made.
    if (!dialog->Create(context.frame->GetFrameWindow(), element)) {
        return;
    }
    prepare(*dialog);
    const HWND window = dialog->GetHWND();
    // The host knows of the window only while DoModal runs; registration and unregistration pair
    // around it.
    host->RegisterOpenDialog(window);
    dialog->DoModal();
    host->UnregisterOpenDialog(window);
    // The handle is checked first, so DestroyWindow runs only while it still names a window.
    if (::IsWindow(window)) {
        ::DestroyWindow(window);
    }
    // Runs while the dialog object is still alive; the unique_ptr frees it right after, at the end
    // of the scope.
    skinui::RemoveSkinFilter(dialog.get());
}

}  // namespace

void ShowMessageBox(const plugin::PaneContext& context, const std::wstring& text) {
    // Captures text by reference, which holds because RunDialog calls the lambda before it
    // returns.
    RunDialog<CDlg_ShowBox>(context, L"ROOT/Client_ShowBox_Dlg", [&](CDlg_ShowBox& box) {
        if (box.message) {
            box.message->SetTitle(text);
        }
    });
}

void OpenPasswordDialog(const plugin::PaneContext& context) {
    RunDialog<CDlg_Fast_NotFast_EnterPwd>(context, L"root/Fast_EnterPwd_Dlg",
                                          [](CDlg_Fast_NotFast_EnterPwd&) {});
}

void OpenMaxRateDialog(const plugin::PaneContext& context) {
    RunDialog<CDlg_RealRateIsMaxRate>(context, L"root/Fast_RealRateIsMaxRate_Dlg",
                                      [](CDlg_RealRateIsMaxRate&) {});
}

void OpenBindPopup(const plugin::PaneContext& context) {
    RunDialog<CDlg_BindVIP>(context, L"ROOT/Client_PopupBox_Dlg", [](CDlg_BindVIP&) {});
}

void OpenEmergencyTimeDialog(const plugin::PaneContext& context) {
    RunDialog<CDlg_YingJiTime>(context, L"root/YingJiTime_Dlg", [](CDlg_YingJiTime&) {});
}
