// Skin controls that embed the system's ActiveX components: the WebBrowser
// ("HTMLVIEW") and the Flash player ("FLASHVIEW"). Each hosts its component
// in a site of its own, receives the component's events through the handler
// operations (an application class derives and overrides them), and filters
// the messages of the message loops. When the component cannot be created
// the control stays a child window that draws its skin background.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>

#include "JOVOleSite.h"
#include "JOVWnd.h"
#include "JOVWndParts.h"

struct IWebBrowser2;
struct IHTMLElement;

// Sent to the browser control's parent when a page asks for a new window
// (wParam 0, lParam the event's new-window object slot). The request is not
// cancelled: the system opens its own window.
inline constexpr UINT WM_JOV_BROWSER_NEWWINDOW = 10026;

// The browser's event handler. Operations in slot order.
class CJOVBrowserHandler {
public:
    virtual HWND GetOwnerWindow() = 0;
    virtual IDispatch* GetOwnerDispatch() { return nullptr; }
    virtual HRESULT QueryOwnerDispatch(REFIID, void** out);
    virtual void OnNewWindow(DISPPARAMS*) {}
    virtual void OnDocumentComplete(IDispatch*, const std::wstring&) {}
    virtual void OnNavigateComplete(IDispatch*, const std::wstring&) {}
    virtual void OnNavigateError(IDispatch*, const std::wstring&, long) {}
    virtual void OnBeforeNavigate(IDispatch*, const std::wstring&) {}
    virtual void OnDocumentClick(DISPID, IHTMLElement*, const std::wstring&) {}
    virtual void OnWindowClosing(VARIANT_BOOL*) {}
    virtual void OnTitleChange(const std::wstring&) {}
    virtual void GetHostWindowSize(long*, long*) {}
    virtual DWORD GetHostInfoFlags() { return 0; }

protected:
    ~CJOVBrowserHandler() = default;
};

// The browser's site object.
class CJOVBrowserContainer final : public skinui::OleSite {
public:
    using OleSite::OleSite;

private:
    ~CJOVBrowserContainer() override = default;
};

class CJOVBrowserWnd : public CJOVWnd,
                       public CJOVBrowserHandler,
                       public IJOVTranslateAccelerator,
                       private skinui::OleSiteOwner {
public:
    // No 3-D border, flat scroll bars, in-place navigation, redirect
    // notification.
    static constexpr DWORD kHostInfoFlags = 0x04010084;

    CJOVBrowserWnd();
    ~CJOVBrowserWnd() override;

    const wchar_t* GetWindowClassName() const override { return L"CJOVBrowserWnd"; }
    DWORD GetStyle() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void ParseAttributes(const CJOVSkinElement* element) override;
    // Creates the browser in the new window, then opens URL when set.
    void OnAfterCreate() override;

    // Records the address as the window text (tools read it there) and asks
    // the browser, when there is one, to open it.
    void Navigate(const std::wstring& address);
    // Whether the browser object was created and activated.
    bool HasBrowser() const { return browser_ != nullptr; }
    IWebBrowser2* GetBrowser() const { return browser_; }
    HWND GetServerWindow() const { return serverWnd_; }
    bool IsDocumentConnected() const { return documentEvents_.Connected(); }
    // Runs `code` in the current page's window; false when there is none.
    bool RunScript(const std::wstring& code, const std::wstring& language = L"javascript");

    // The site's event dispatch, also for tests that play the browser.
    HRESULT DispatchEvent(DISPID id, DISPPARAMS* params, VARIANT* result) {
        return SiteInvoke(id, params, result);
    }

    // CJOVBrowserHandler
    HWND GetOwnerWindow() override { return hwnd_; }
    void OnNewWindow(DISPPARAMS* params) override;
    void OnDocumentComplete(IDispatch* browser, const std::wstring& url) override;
    void OnNavigateComplete(IDispatch* browser, const std::wstring& url) override;
    void OnBeforeNavigate(IDispatch* browser, const std::wstring& url) override;
    void OnDocumentClick(DISPID id, IHTMLElement* element, const std::wstring& elementId) override;
    void OnWindowClosing(VARIANT_BOOL* cancel) override;
    void GetHostWindowSize(long* cx, long* cy) override;
    DWORD GetHostInfoFlags() override { return kHostInfoFlags; }

    // IJOVTranslateAccelerator
    LRESULT PreTranslateMessage(MSG* msg) override;
    // A message for the page's window, offered before accelerator
    // translation; true consumes it.
    virtual bool OnBrowserMessage(MSG*) { return false; }

protected:
    void CreateBrowser();
    void ReleaseBrowser();
    bool IsTopLevel(IDispatch* browser) const;

private:
    // skinui::OleSiteOwner
    HWND SiteWindow() override { return hwnd_; }
    DWORD SiteHostFlags() override { return GetHostInfoFlags(); }
    HRESULT SiteInvoke(DISPID id, DISPPARAMS* params, VARIANT* result) override;
    bool IsEventInterface(REFIID iid) override;

    skinui::BackgroundLook background_;
    std::wstring url_;  // URL
    bool oleInitialized_ = false;
    IOleObject* oleObject_ = nullptr;
    CJOVBrowserContainer* site_ = nullptr;
    IWebBrowser2* browser_ = nullptr;
    skinui::EventConnection browserEvents_;
    skinui::EventConnection documentEvents_;
    HWND serverWnd_ = nullptr;  // "Internet Explorer_Server"
};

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

// The player's site object.
class CJOVFlashContainer final : public skinui::OleSite {
public:
    using OleSite::OleSite;

private:
    ~CJOVFlashContainer() override = default;
};

class CJOVFlashWnd : public CJOVWnd,
                     public CJOVFlashHandler,
                     public IJOVTranslateAccelerator,
                     private skinui::OleSiteOwner {
public:
    CJOVFlashWnd();
    ~CJOVFlashWnd() override;

    const wchar_t* GetWindowClassName() const override { return L"CJOVFlashWnd"; }
    DWORD GetStyle() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void ParseAttributes(const CJOVSkinElement* element) override;
    void OnAfterCreate() override;

    // The player object (its IOleObject), null when it could not be created;
    // the application loads movies through it.
    IOleObject* GetPlayer() const { return player_; }
    bool HasPlayer() const { return player_ != nullptr; }

    HRESULT DispatchEvent(DISPID id, DISPPARAMS* params, VARIANT* result) {
        return SiteInvoke(id, params, result);
    }

    HWND GetOwnerWindow() override { return hwnd_; }
    void OnFlashCall(const std::wstring& request) override;
    LRESULT PreTranslateMessage(MSG* msg) override;

protected:
    void CreatePlayer();
    void ReleasePlayer();

private:
    HWND SiteWindow() override { return hwnd_; }
    HRESULT SiteInvoke(DISPID id, DISPPARAMS* params, VARIANT* result) override;
    bool IsEventInterface(REFIID iid) override;

    skinui::BackgroundLook background_;
    bool oleInitialized_ = false;
    IOleObject* player_ = nullptr;
    CJOVFlashContainer* site_ = nullptr;
    skinui::EventConnection events_;
};
