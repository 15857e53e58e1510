// What the plug-in's panes, dialogs and function control are handed when
// they are created: the panel frame's narrow interface, the dialog
// bookkeeping, the state manager, the current user and the configuration.
// The objects behind the pointers are made one after another by Dll_Init,
// so a pointer may still be null while the panel is being built; every
// user checks it.
#pragma once

#include <windows.h>

#include <string>

#include "FastConfig.h"
#include "FastStateManager.h"

class CJOVFunctionControl;

namespace plugin {

// What a pane needs of the panel frame it sits in.
class IPanelFrame {
public:
    virtual HWND GetFrameWindow() const = 0;
    // The right column's pop-up box.
    virtual void ShowSystemBox() = 0;
    virtual void HideSystemBox() = 0;

protected:
    ~IPanelFrame() = default;
};

// The session's book of open modal dialogs: "Release" closes them, and no
// dialog opens once it has arrived.
class IDialogHost {
public:
    virtual bool ReleaseRequested() const = 0;
    virtual void RegisterOpenDialog(HWND dialog) = 0;
    virtual void UnregisterOpenDialog(HWND dialog) = 0;

protected:
    ~IDialogHost() = default;
};

struct PaneContext {
    explicit PaneContext(const FastConfig& configuration) : config(configuration) {}
    PaneContext(const PaneContext&) = delete;
    PaneContext& operator=(const PaneContext&) = delete;

    const FastConfig& config;
    IPanelFrame* frame = nullptr;
    IDialogHost* dialogs = nullptr;
    CFastStateManager* stateManager = nullptr;
    UserStatus* user = nullptr;
    CJOVFunctionControl* functionControl = nullptr;
};

// A line for the debugger.
void Trace(const std::wstring& text);

}  // namespace plugin
