// The window an embedded ActiveX component (the system's WebBrowser, the
// Flash player) is hosted in: it creates the component in a site of its own
// (JOVOleSite.h), keeps it fitted to the window, takes it out again, and
// draws its skin background while no component covers it. The browser and
// Flash controls derive from it; they add their component's interface and
// events.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>

#include "media/JOVOleSite.h"
#include "win/Holders.h"
#include "window/JOVWnd.h"
#include "window/JOVWndParts.h"

namespace skinui {

// The i-th argument of an event in declaration order (DISPPARAMS holds them
// reversed); null past the end.
VARIANT* EventArg(DISPPARAMS* params, UINT i);
// A variant as it is when passed by reference to a variant.
VARIANT* Deref(VARIANT* v);
std::wstring TextOf(VARIANT* v);
IDispatch* DispatchOf(VARIANT* v);

}  // namespace skinui

class CJOVOleHostWnd : public CJOVWnd,
                       public IJOVTranslateAccelerator,
                       private skinui::OleSiteOwner {
public:
    ~CJOVOleHostWnd() override;

    DWORD GetStyle() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void ParseAttributes(const CJOVSkinElement* element) override;

    // The site's event dispatch, also for tests that play the component.
    HRESULT DispatchEvent(DISPID id, DISPPARAMS* params, VARIANT* result) {
        return SiteInvoke(id, params, result);
    }

protected:
    CJOVOleHostWnd();

    // Creates the component `clsid` in place in this window and connects
    // the site to its events `events`; false (and nothing held) when it
    // cannot be created or activated.
    bool CreateComponent(const CLSID& clsid, const IID& events);
    // Takes the component out of its place and lets it go, with its site
    // and its event connection. ReleasingComponent runs once the events are
    // disconnected, before the component goes.
    void ReleaseComponent();
    virtual void ReleasingComponent() {}
    // Whether a component covers the window (no background is drawn).
    virtual bool Covered() const { return static_cast<bool>(object_); }

    IOleObject* Component() const { return object_.Get(); }
    IOleClientSite* Site() const;

    skinui::BackgroundLook background_;

private:
    // skinui::OleSiteOwner
    HWND SiteWindow() override { return hwnd_; }

    bool oleInitialized_ = false;
    win::ComPtr<IOleObject> object_;
    win::ComPtr<skinui::OleSite> site_;
    skinui::EventConnection events_;
};
