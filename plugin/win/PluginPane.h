// The base of the plug-in's panes: each is handed the plug-in's context
// when it is made and creates its children through the control factory,
// by element name first (the plug-in's pane classes) and then by TYPE.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "JOVPane.h"
#include "PaneContext.h"

class CPluginPane : public CJOVPane {
public:
    explicit CPluginPane(const plugin::PaneContext& context) : context_(context) {}

    CJOVWnd* CreateControl(const CJOVSkinElement* element) override;
    bool OnClick(HWND child) override;
    // The first window named `name` below this one (depth first).
    CJOVWnd* FindDescendant(std::wstring_view name) const;
    // Hides the right column's system box when it is shown.
    void HideSystemBox() const;
    const plugin::PaneContext& Context() const { return context_; }

protected:
    // Gives the pane the plug-in's function control when it has none yet.
    void EnsureFunctionControl();
    // The state manager, once it exists.
    plugin::CFastStateManager* StateManager() const { return context_.stateManager; }
    const plugin::FastConfig& Config() const { return context_.config; }

    const plugin::PaneContext& context_;
};

// A child control of `pane` found by name (a direct child, names ignore
// case) and of class T; null when the skin has none of that class.
template <class T>
T* BindChild(const CJOVWnd* pane, std::wstring_view name) {
    return pane ? dynamic_cast<T*>(pane->FindChild(name)) : nullptr;
}
