// The skin control that embeds the system's WebBrowser ("HTMLVIEW"). It
// receives the browser's and the page's events through the handler
// operations (an application class derives and overrides them) and offers
// the page's window its keys before accelerator translation. When the
// browser cannot be created the control stays a child window that draws its
// skin background.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>

#include "media/JOVOleHostWnd.h"
#include "win/Holders.h"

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

class CJOVBrowserWnd : public CJOVOleHostWnd, public CJOVBrowserHandler {
public:
    // No 3-D border, flat scroll bars, in-place navigation, redirect
    // notification.
    static constexpr DWORD kHostInfoFlags = 0x04010084;

    CJOVBrowserWnd();
    ~CJOVBrowserWnd() override;

    const wchar_t* GetWindowClassName() const override { return L"CJOVBrowserWnd"; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void ParseAttributes(const CJOVSkinElement* element) override;
    // Creates the browser in the new window, then opens URL when set.
    void OnAfterCreate() override;

    // Records the address as the window text (tools read it there) and asks
    // the browser, when there is one, to open it.
    void Navigate(const std::wstring& address);
    // Whether the browser object was created and activated.
    bool HasBrowser() const { return static_cast<bool>(browser_); }
    IWebBrowser2* GetBrowser() const { return browser_.Get(); }
    HWND GetServerWindow() const { return serverWnd_; }
    bool IsDocumentConnected() const { return documentEvents_.Connected(); }
    // Runs `code` in the current page's window; false when there is none.
    bool RunScript(const std::wstring& code, const std::wstring& language = L"javascript");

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
    bool IsTopLevel(IDispatch* browser) const;
    void ReleasingComponent() override;
    bool Covered() const override { return static_cast<bool>(browser_); }

private:
    // skinui::OleSiteOwner
    DWORD SiteHostFlags() override { return GetHostInfoFlags(); }
    HRESULT SiteInvoke(DISPID id, DISPPARAMS* params, VARIANT* result) override;
    bool IsEventInterface(REFIID iid) override;

    std::wstring url_;  // URL
    win::ComPtr<IWebBrowser2> browser_;
    skinui::EventConnection documentEvents_;
    HWND serverWnd_ = nullptr;  // "Internet Explorer_Server"
};
