/*
 * Hosts the WebBrowser control inside a skin window and turns its COM events into handler calls.
 * OnAfterCreate creates the browser through the OLE host base and then opens the URL attribute.
 * SiteInvoke receives the browser's events and also the page document's events: OnNavigateComplete
 * connects the document events after a top-level navigation, and OnBeforeNavigate and
 * ReleasingComponent disconnect them. Document completion finds the page's server child window,
 * which then gets focus and the first chance at key messages in PreTranslateMessage, ahead of the
 * browser's accelerator translation. ReleasingComponent stops the browser and drops the pointers
 * that lead into it.
 */
#include "media/JOVBrowserWnd.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtml.h>

#include "document/JOVSkinElement.h"

using skinui::Deref;
using skinui::DispatchOf;
using skinui::EventArg;
using skinui::TextOf;

namespace {

// {8856F961-340A-11D0-A96B-00C04FD705A2}
constexpr CLSID kWebBrowserClass = {
    0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
// DWebBrowserEvents2 and HTMLDocumentEvents2.
constexpr IID kBrowserEvents = {
    0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};
constexpr IID kDocumentEvents = {
    0x3050F613, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

// Document click events: onclick and the two event ids the document reports
// clicks with as well.
constexpr DISPID kDocumentClicks[] = {-600, static_cast<DISPID>(0x80010008),
                                      static_cast<DISPID>(0x80010009)};

// Copies the BSTR by its stored length, so embedded nulls survive, and then frees it. A null BSTR
// yields an empty string, and freeing a null BSTR does nothing.
std::wstring TakeBstr(BSTR text) {
    std::wstring out = text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
    ::SysFreeString(text);
    return out;
}

// Callback for EnumChildWindows. It writes the first descendant whose class is Internet
// Explorer_Server into the HWND that param points at, then returns FALSE to end the enumeration.
// Returning TRUE moves on to the next child. A class name longer than the 64-character buffer is
// cut short and so cannot match.
BOOL CALLBACK FindServerWindow(HWND child, LPARAM param) {
    wchar_t name[64] = {};
    ::GetClassNameW(child, name, 64);
    if (::lstrcmpW(name, L"Internet Explorer_Server") == 0) {
        *reinterpret_cast<HWND*>(param) = child;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// Default implementation: it clears the out pointer when one is given and reports no interface, so
// an owner that does not override it exposes nothing here.
HRESULT CJOVBrowserHandler::QueryOwnerDispatch(REFIID, void** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}

// ---------------------------------------------------------------------------
// CJOVBrowserWnd

CJOVBrowserWnd::CJOVBrowserWnd() = default;

CJOVBrowserWnd::~CJOVBrowserWnd() {
    // While this object is whole: the release stops the browser.
    ReleaseComponent();
}

// The base attributes are parsed first. The URL is only stored here and is opened in
// OnAfterCreate, once the window exists. A null element leaves url_ as it was.
void CJOVBrowserWnd::ParseAttributes(const CJOVSkinElement* element) {
    CJOVOleHostWnd::ParseAttributes(element);
    if (element) {
        url_ = element->GetString(L"URL");
    }
}

void CJOVBrowserWnd::OnAfterCreate() {
    CJOVWnd::OnAfterCreate();
    // Without a window there is nothing to host the browser in, so neither creation nor navigation
    // happens.
    if (!hwnd_) {
        return;
    }
    CreateBrowser();
    // With an empty URL the browser stays blank and the window text is not touched.
    if (!url_.empty()) {
        Navigate(url_);
    }
}

// When CreateComponent fails, browser_ stays null, Covered reports false and the control remains a
// plain skin window. A component that exists but does not expose IWebBrowser2 is released again,
// so no half-made browser is kept.
void CJOVBrowserWnd::CreateBrowser() {
    if (!CreateComponent(kWebBrowserClass, kBrowserEvents)) {
        return;
    }
    if (FAILED(Component()->QueryInterface(IID_IWebBrowser2, browser_.PutVoid())) || !browser_) {
        ReleaseComponent();
    }
}

// Document events are disconnected first, while the document is still reachable. Stop halts any
// load before the pointer is dropped. serverWnd_ is cleared because PreTranslateMessage and
// WM_SETFOCUS would otherwise use the old handle.
void CJOVBrowserWnd::ReleasingComponent() {
    documentEvents_.Disconnect();
    if (browser_) {
        browser_->Stop();
    }
    browser_.Reset();
    serverWnd_ = nullptr;
}

void CJOVBrowserWnd::Navigate(const std::wstring& address) {
    // The title is set even when there is no browser, so the address can always be read back from
    // the window text.
    SetTitle(address);
    if (!browser_) {
        return;
    }
    BSTR url = ::SysAllocStringLen(address.data(), static_cast<UINT>(address.size()));
    // The VT_EMPTY VARIANTs leave flags, target frame, post data and headers at the browser's
    // defaults.
    VARIANT empty;
    ::VariantInit(&empty);
    browser_->Navigate(url, &empty, &empty, &empty, &empty);
    ::SysFreeString(url);
}

// Events arrive for frames as well, so the top-level browser is recognised by COM identity. Both
// pointers are queried for IUnknown and compared; only IUnknown pointers of the same object are
// required to be equal. A failed query leaves a null, which returns false.
bool CJOVBrowserWnd::IsTopLevel(IDispatch* browser) const {
    if (!browser || !browser_) {
        return false;
    }
    win::ComPtr<IUnknown> a;
    win::ComPtr<IUnknown> b;
    browser->QueryInterface(IID_IUnknown, a.PutVoid());
    browser_->QueryInterface(IID_IUnknown, b.PutVoid());
    return a && a.Get() == b.Get();
}

// Walks from the browser to the current document, then to IHTMLDocument2 and its parent window,
// and runs the code there with execScript. Any missing step returns false. The script's own result
// is discarded; only the success of execScript is returned.
bool CJOVBrowserWnd::RunScript(const std::wstring& code, const std::wstring& language) {
    win::ComPtr<IDispatch> document;
    if (!browser_ || FAILED(browser_->get_Document(document.Put())) || !document) {
        return false;
    }
    win::ComPtr<IHTMLDocument2> html;
    win::ComPtr<IHTMLWindow2> window;
    if (FAILED(document->QueryInterface(IID_IHTMLDocument2, html.PutVoid())) || !html ||
        FAILED(html->get_parentWindow(window.Put())) || !window) {
        return false;
    }
    BSTR script = ::SysAllocString(code.c_str());
    BSTR lang = ::SysAllocString(language.c_str());
    VARIANT result;
    ::VariantInit(&result);
    const bool ran = SUCCEEDED(window->execScript(script, lang, &result));
    ::VariantClear(&result);
    ::SysFreeString(script);
    ::SysFreeString(lang);
    return ran;
}

// Both event interfaces are accepted because a single site receives the browser's events
// (connected by CreateComponent) and the document's events (connected through documentEvents_).
bool CJOVBrowserWnd::IsEventInterface(REFIID iid) {
    return iid == kBrowserEvents || iid == kDocumentEvents;
}

HRESULT CJOVBrowserWnd::SiteInvoke(DISPID id, DISPPARAMS* params, VARIANT*) {
    // The event object is argument 0. A click whose event object or source element cannot be
    // obtained is still answered with S_OK, but OnDocumentClick is not called.
    for (const DISPID click : kDocumentClicks) {
        if (id == click) {
            IDispatch* event = DispatchOf(EventArg(params, 0));
            win::ComPtr<IHTMLEventObj> object;
            win::ComPtr<IHTMLElement> element;
            if (event && SUCCEEDED(event->QueryInterface(IID_IHTMLEventObj, object.PutVoid())) &&
                object && SUCCEEDED(object->get_srcElement(element.Put())) && element) {
                BSTR text = nullptr;
                element->get_id(&text);
                const std::wstring elementId = TakeBstr(text);
                OnDocumentClick(id, element.Get(), elementId);
            }
            return S_OK;
        }
    }
    switch (id) {
        case DISPID_DOCUMENTCOMPLETE:
            OnDocumentComplete(DispatchOf(EventArg(params, 0)), TextOf(EventArg(params, 1)));
            break;
        case DISPID_NAVIGATECOMPLETE2:
            OnNavigateComplete(DispatchOf(EventArg(params, 0)), TextOf(EventArg(params, 1)));
            break;
        case DISPID_BEFORENAVIGATE2:
            OnBeforeNavigate(DispatchOf(EventArg(params, 0)), TextOf(EventArg(params, 1)));
            break;
        case DISPID_NEWWINDOW3:
            OnNewWindow(params);
            break;
        // The cancel flag can only be written back through a by-reference VARIANT_BOOL, so a
        // VARIANT of any other shape is not passed to the handler.
        case DISPID_WINDOWCLOSING: {
            VARIANT* cancel = EventArg(params, 1);
            if (cancel && cancel->vt == (VT_BYREF | VT_BOOL) && cancel->pboolVal) {
                OnWindowClosing(cancel->pboolVal);
            }
            break;
        }
        // The handler writes the size through the two by-reference longs. If either argument has
        // another type, the values the browser supplied stay unchanged.
        case DISPID_CLIENTTOHOSTWINDOW: {
            VARIANT* cx = EventArg(params, 0);
            VARIANT* cy = EventArg(params, 1);
            if (cx && cy && cx->vt == (VT_BYREF | VT_I4) && cy->vt == (VT_BYREF | VT_I4) &&
                cx->plVal && cy->plVal) {
                GetHostWindowSize(cx->plVal, cy->plVal);
            }
            break;
        }
        case DISPID_TITLECHANGE:
            OnTitleChange(TextOf(EventArg(params, 0)));
            break;
        case DISPID_NAVIGATEERROR: {
            // The status is argument 3. A status that is missing, or not VT_I4 after Deref, is
            // reported as 0.
            VARIANT* status = Deref(EventArg(params, 3));
            OnNavigateError(DispatchOf(EventArg(params, 0)), TextOf(EventArg(params, 1)),
                            status && status->vt == VT_I4 ? status->lVal : 0);
            break;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
    return S_OK;
}

// Sends the raw pointer to event argument 0 to the parent with SendMessage, so the pointer is
// valid only for the duration of that synchronous call. Without a parent nothing is sent.
void CJOVBrowserWnd::OnNewWindow(DISPPARAMS* params) {
    const HWND parent = hwnd_ ? ::GetParent(hwnd_) : nullptr;
    if (parent) {
        ::SendMessageW(parent, WM_JOV_BROWSER_NEWWINDOW, 0,
                       reinterpret_cast<LPARAM>(EventArg(params, 0)));
    }
}

void CJOVBrowserWnd::OnDocumentComplete(IDispatch*, const std::wstring&) {
    // serverWnd_ is reset and looked up again on every completion, so it is null whenever no
    // server child exists. Focus moves into the page only when the control itself holds focus, so
    // a completion never takes focus from another window.
    serverWnd_ = nullptr;
    ::EnumChildWindows(hwnd_, &FindServerWindow, reinterpret_cast<LPARAM>(&serverWnd_));
    if (serverWnd_ && ::GetFocus() == hwnd_) {
        ::SetFocus(serverWnd_);
    }
}

void CJOVBrowserWnd::OnNavigateComplete(IDispatch* browser, const std::wstring& url) {
    // Frame navigations change nothing here. On a top-level navigation the old document connection
    // is dropped, the new document's events are connected to the same site so that clicks reach
    // SiteInvoke, and the title becomes the new URL.
    if (!IsTopLevel(browser)) {
        return;
    }
    documentEvents_.Disconnect();
    win::ComPtr<IDispatch> document;
    if (SUCCEEDED(browser_->get_Document(document.Put())) && document) {
        documentEvents_.Connect(document.Get(), kDocumentEvents, Site());
    }
    SetTitle(url);
}

void CJOVBrowserWnd::OnBeforeNavigate(IDispatch* browser, const std::wstring&) {
    // Disconnects before the top-level document is replaced, so no events arrive from the page
    // that is leaving.
    if (IsTopLevel(browser)) {
        documentEvents_.Disconnect();
    }
}

void CJOVBrowserWnd::OnDocumentClick(DISPID, IHTMLElement*, const std::wstring& elementId) {
    // A click on the element whose id is CallJs runs testJs() in the page; clicks on anything else
    // are ignored.
    if (elementId == L"CallJs") {
        RunScript(L"testJs()");
    }
}

void CJOVBrowserWnd::OnWindowClosing(VARIANT_BOOL* cancel) {
    *cancel = VARIANT_TRUE;  // a page cannot close the control
}

// The client rectangle's right and bottom are reported as the width and height.
void CJOVBrowserWnd::GetHostWindowSize(long* cx, long* cy) {
    const RECT client = ClientRect();
    *cx = client.right;
    *cy = client.bottom;
}

// Only messages addressed to the page's server window are considered. OnBrowserMessage gets the
// first chance, and a true result consumes the message. Otherwise, while the page has focus, the
// browser's in-place active object translates it, where S_OK means handled. A return of 1 consumes
// the message; 0 lets normal dispatch continue.
LRESULT CJOVBrowserWnd::PreTranslateMessage(MSG* msg) {
    if (!msg || !serverWnd_ || msg->hwnd != serverWnd_) {
        return 0;
    }
    if (OnBrowserMessage(msg)) {
        return 1;
    }
    if (::GetFocus() != serverWnd_ || !browser_) {
        return 0;
    }
    win::ComPtr<IOleInPlaceActiveObject> active;
    if (SUCCEEDED(browser_->QueryInterface(IID_IOleInPlaceActiveObject, active.PutVoid())) &&
        active) {
        return active->TranslateAccelerator(msg) == S_OK ? 1 : 0;
    }
    return 0;
}

LRESULT CJOVBrowserWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Focus given to the control is passed on to the page's server window so that keys reach the
    // page. The message is answered here and is not passed to the base.
    if (msg == WM_SETFOCUS) {
        if (serverWnd_) {
            ::SetFocus(serverWnd_);
        }
        return 0;
    }
    return CJOVOleHostWnd::HandleMessage(msg, wParam, lParam);
}
