/*
 * Builds the children of the plug-in's panes and handles their clicks. CreateControl looks up a
 * creator registered under the element's name. A control it makes receives this pane's factory and
 * function control, then its window. Any element without such a creator goes to CJOVPane's own
 * creation.
 */
#include "PluginPane.h"

#include <memory>

#include "JOVControlFactory.h"
#include "JOVLayouts.h"
#include "JOVSkinElement.h"

CJOVWnd* CPluginPane::CreateControl(const CJOVSkinElement* element) {
    if (!element || element->IsComment()) {
        return nullptr;
    }
    const CJOVControlFactory* factory = GetControlFactory();
    const CJOVControlFactory::ElementCreator* byName =
        factory ? factory->FindByName(element->GetName()) : nullptr;
    // A creator that is found but empty counts as none, so the element falls through to the base
    // class.
    std::unique_ptr<CJOVWnd> control = byName && *byName ? (*byName)(*element) : nullptr;
    if (!control) {
        return CJOVPane::CreateControl(element);
    }
    control->SetControlFactory(factory);
    control->SetFunctionControl(GetFunctionControl());
    control->Create(hwnd_, element);
    // The caller owns the returned control.
    return control.release();
}

void CPluginPane::EnsureFunctionControl() {
    if (!GetFunctionControl()) {
        SetFunctionControl(context_.functionControl);
    }
}

bool CPluginPane::OnClick(HWND child) {
    EnsureFunctionControl();
    HideSystemBox();
    return CJOVPane::OnClick(child);
}

CJOVWnd* CPluginPane::FindDescendant(std::wstring_view name) const {
    return skinui::FindBuiltControl(this, std::wstring(name));
}

void CPluginPane::HideSystemBox() const {
    if (context_.frame) {
        context_.frame->HideSystemBox();
    }
}

namespace plugin {

void Trace(const std::wstring& text) {
    ::OutputDebugStringW((L"JOVFast: " + text + L"\n").c_str());
}

}  // namespace plugin
