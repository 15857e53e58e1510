// The skin control that embeds the Flash player ("FLASHVIEW"). It receives
// the player's events through the handler operations and keeps the player's
// own context menu closed. When the player cannot be created the control
// stays a child window that draws its skin background.
#pragma once

#include <windows.h>

#include <string>

#include "media/JOVOleHostWnd.h"

// The Flash player's event handler. Operations in slot order.
class CJOVFlashHandler {
public:
    virtual HWND GetOwnerWindow() = 0;
    virtual int GetHandlerKind() { return 1; }
    virtual void OnFSCommand(const std::wstring& command, const std::wstring& args);
    virtual void OnFlashCall(const std::wstring& request);

protected:
    ~CJOVFlashHandler() = default;
};

class CJOVFlashWnd : public CJOVOleHostWnd, public CJOVFlashHandler {
public:
    const wchar_t* GetWindowClassName() const override { return L"CJOVFlashWnd"; }
    void OnAfterCreate() override;

    // The player object (its IOleObject), null when it could not be created;
    // the application loads movies through it.
    IOleObject* GetPlayer() const { return Component(); }
    bool HasPlayer() const { return Component() != nullptr; }

    HWND GetOwnerWindow() override { return hwnd_; }
    void OnFlashCall(const std::wstring& request) override;
    LRESULT PreTranslateMessage(MSG* msg) override;

private:
    HRESULT SiteInvoke(DISPID id, DISPPARAMS* params, VARIANT* result) override;
    bool IsEventInterface(REFIID iid) override;
};
