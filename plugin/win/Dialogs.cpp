#include "Dialogs.h"

#include <memory>

#include "FunctionControl.h"
#include "frame/JOVDialog.h"
#include "document/JOVSkinManager.h"
#include "window/JOVWndSkin.h"
#include "MainFrame.h"
#include "PluginState.h"

namespace {

bool IsChild(CJOVWnd* control, HWND child) {
    return control && child && control->GetHWND() == child;
}

// Every dialog subclass calls the base creation hook (OnAfterCreate) first:
// it creates the dialog's children, which the subclass then looks up.
class CPluginDialog : public CJOVDialog {
public:
    void Close(WPARAM code) { ::PostMessageW(hwnd_, WM_CLOSE, code, 0); }
    void EnsureFunctionControl() {
        if (!GetFunctionControl()) {
            SetFunctionControl(plugin::FunctionControl());
        }
    }
};

class CDlg_ShowBox : public CPluginDialog {
public:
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
    void OnAfterCreate() override {
        CJOVDialog::OnAfterCreate();
        closeButton = FindChild(L"BUTTON_CLOSE");
        enterButton = FindChild(L"BUTTON_Enter");
        input = FindChild(L"EDIT_INPUT");
        error = FindChild(L"STATIC_Error_MSG");
    }
    LRESULT OnClick(HWND child) override {
        if (!IsChild(enterButton, child)) {
            return CJOVDialog::OnClick(child);
        }
        if (error) {
            ::ShowWindow(error->GetHWND(), SW_HIDE);
        }
        const std::wstring password = input ? input->GetText() : std::wstring();
        if (password.empty()) {
            if (error) {
                ::ShowWindow(error->GetHWND(), SW_SHOW);
            }
            return 1;
        }
        if (plugin::CFastStateManager* manager = plugin::StateManager()) {
            manager->OnPasswordEntered(password);
        }
        Close(1);
        return 1;
    }
    CJOVWnd* closeButton = nullptr;
    CJOVWnd* enterButton = nullptr;
    CJOVWnd* input = nullptr;
    CJOVWnd* error = nullptr;
};

class CDlg_RealRateIsMaxRate : public CPluginDialog {
public:
    void OnAfterCreate() override {
        CJOVDialog::OnAfterCreate();
        closeButton = FindChild(L"BUTTON_CLOSE");
        enterButton = FindChild(L"BUTTON_Enter");
        cancelButton = FindChild(L"BUTTON_CANCEL");
    }
    LRESULT OnClick(HWND child) override {
        EnsureFunctionControl();
        if (IsChild(enterButton, child)) {
            if (plugin::CFastStateManager* manager = plugin::StateManager()) {
                manager->OnMaxRateConfirmed();
            }
            Close(1);
            return 1;
        }
        if (IsChild(cancelButton, child)) {
            Close(1);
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
    void OnAfterCreate() override {
        CJOVDialog::OnAfterCreate();
        closeButton = FindChild(L"BUTTON_CLOSE");
        bindButton = FindChild(L"BUTTON_BINDVIP");
    }
    LRESULT OnClick(HWND child) override {
        if (IsChild(bindButton, child)) {
            if (plugin::CFastStateManager* manager = plugin::StateManager()) {
                manager->OnBindVip();
            }
            Close(1);
            return 1;
        }
        return CJOVDialog::OnClick(child);
    }
    CJOVWnd* closeButton = nullptr;
    CJOVWnd* bindButton = nullptr;
};

class CDlg_YingJiTime : public CPluginDialog {
public:
    void OnAfterCreate() override {
        CJOVDialog::OnAfterCreate();
        closeButton = FindChild(L"BUTTON_CLOSE");
        getTimeButton = FindChild(L"BUTTON_GETTIME");
    }
    LRESULT OnClick(HWND child) override {
        EnsureFunctionControl();
        if (IsChild(getTimeButton, child)) {
            const std::wstring function = getTimeButton->GetFuncId();
            if (CJOVFunctionControl* control = GetFunctionControl()) {
                control->Execute(function);
            }
            Close(1);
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
void RunDialog(const wchar_t* path, Prepare prepare) {
    CMainFrame* frame = plugin::MainFrame();
    CJOVSkinManager* skin = CJOVSkinManager::Get();
    if (plugin::ReleaseRequested() || !frame || !skin) {
        return;
    }
    const CJOVSkinElement* element = skin->FindElement(path);
    if (!element) {
        return;
    }
    auto dialog = std::make_unique<Dialog>();
    dialog->SetFunctionControl(plugin::FunctionControl());
    if (!dialog->Create(frame->GetHWND(), element)) {
        return;
    }
    prepare(*dialog);
    const HWND window = dialog->GetHWND();
    plugin::RegisterOpenDialog(window);
    dialog->DoModal();
    plugin::UnregisterOpenDialog(window);
    if (::IsWindow(window)) {
        ::DestroyWindow(window);
    }
    skinui::RemoveSkinFilter(dialog.get());
}

}  // namespace

void ShowMessageBox(const std::wstring& text) {
    RunDialog<CDlg_ShowBox>(L"ROOT/Client_ShowBox_Dlg", [&](CDlg_ShowBox& box) {
        if (box.message) {
            box.message->SetTitle(text);
        }
    });
}

void OpenPasswordDialog() {
    RunDialog<CDlg_Fast_NotFast_EnterPwd>(L"root/Fast_EnterPwd_Dlg",
                                          [](CDlg_Fast_NotFast_EnterPwd&) {});
}

void OpenMaxRateDialog() {
    RunDialog<CDlg_RealRateIsMaxRate>(L"root/Fast_RealRateIsMaxRate_Dlg",
                                      [](CDlg_RealRateIsMaxRate&) {});
}

void OpenBindPopup() {
    RunDialog<CDlg_BindVIP>(L"ROOT/Client_PopupBox_Dlg", [](CDlg_BindVIP&) {});
}

void OpenEmergencyTimeDialog() {
    RunDialog<CDlg_YingJiTime>(L"root/YingJiTime_Dlg", [](CDlg_YingJiTime&) {});
}
