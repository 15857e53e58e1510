// What the content and advertising panes share: picture controls made from
// template elements, the link a picture or a link button hands to the host,
// and the screen size and time that advertisement addresses carry.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "ContentFeed.h"
#include "PluginPane.h"

class CJOVNetImg;

namespace plugin {

// Appends `control` to `parent` and creates its window; the object is freed
// when no window could be made.
template <typename T>
T* CreateIn(CJOVWnd* parent, std::unique_ptr<T> control, const CJOVSkinElement* element) {
    if (!parent || !element) {
        return nullptr;
    }
    control->SetControlFactory(parent->GetControlFactory());
    control->SetFunctionControl(parent->GetFunctionControl());
    T* raw = control.get();
    parent->AppendChild(control.release());
    if (!raw->Create(parent->GetHWND(), element)) {
        parent->RemoveChild(raw);
        delete raw;
        return nullptr;
    }
    return raw;
}

// Creates a picture control from an element and appends it to `parent`.
CJOVNetImg* CreatePicture(CJOVWnd* parent, const CJOVSkinElement* element);

// A button whose element TYPE contains "button" and that carries a link.
bool IsLinkButton(const CJOVWnd* wnd);

// Hands `link` to the host (through the state manager, once it exists).
void OpenLink(const PaneContext& context, const std::wstring& link);

// Answers a picture's click notification (WM_NOTIFY from a CJOVNetImg) by
// handing its link to the host; true when the message was one.
// `giveControl` first gives the pane the function control and hides the
// system box.
bool HandlePictureClick(CPluginPane& pane, LPARAM lParam, bool giveControl);

// The screen size and local time that advertisement addresses carry.
ScreenAndTime CurrentScreenAndTime();

}  // namespace plugin
