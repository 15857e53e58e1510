/*
 * Hosts embedded OLE components in skin windows: a web browser in CJOVBrowserWnd and a player in
 * CJOVFlashWnd. Each window creates its component only once its own window exists, sets a site
 * object on it, activates it in place over the client area and connects event sinks through that
 * site. Events that reach SiteInvoke are unpacked from DISPPARAMS and routed to the On* handlers.
 * Teardown runs on WM_DESTROY and again in the destructor; the second call finds nothing left to
 * release, because every pointer is nulled as it is freed. While no component exists, the window
 * paints its skin background instead.
 */
#include "JOVBrowserWnd.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtml.h>

#include "JOVDraw.h"
#include "JOVSkinElement.h"
#include "JOVWndSkin.h"

namespace {

// GetStyle adds WS_VISIBLE to this only while visible_ is set.
constexpr DWORD kHostStyle = WS_CHILD | WS_CLIPSIBLINGS;

// {8856F961-340A-11D0-A96B-00C04FD705A2}
constexpr CLSID kWebBrowserClass = {
    0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
// {D27CDB6E-AE6D-11CF-96B8-444553540000}
constexpr CLSID kFlashClass = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// The player's event interface, {D27CDB6D-AE6D-11CF-96B8-444553540000}.
constexpr IID kFlashEvents = {
    0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// DWebBrowserEvents2 and HTMLDocumentEvents2.
constexpr IID kBrowserEvents = {
    0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};
constexpr IID kDocumentEvents = {
    0x3050F613, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

constexpr DISPID kFlashFSCommand = 150;
constexpr DISPID kFlashFlashCall = 197;
// The member that OnFlashCall invokes on the player, passing one XML request string.
constexpr DISPID kFlashCallFunction = 198;
// Document click events: onclick and the two event ids the document reports
// clicks with as well.
constexpr DISPID kDocumentClicks[] = {-600, static_cast<DISPID>(0x80010008),
                                      static_cast<DISPID>(0x80010009)};

// The host windows lose the caption their window class may give and clip
// their siblings.
void DropCaption(HWND hwnd) {
    LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    // WS_CAPTION covers both WS_BORDER and WS_DLGFRAME, so both frame bits are cleared, while
    // every other style bit is kept as read.
    style = (style & ~static_cast<LONG_PTR>(WS_CAPTION)) | WS_CLIPSIBLINGS;
    ::SetWindowLongPtrW(hwnd, GWL_STYLE, style);
}

// Fits an in-place object to the host's client area.
void FitInPlace(IUnknown* object, const RECT& client) {
    IOleInPlaceObject* inPlace = nullptr;
    if (object &&
        SUCCEEDED(object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) &&
        inPlace) {
        // Passing the client rectangle as both position and clip rectangle shows the whole object,
        // sized to the host.
        inPlace->SetObjectRects(&client, &client);
        inPlace->Release();
    }
}

// The i-th argument in declaration order (DISPPARAMS holds them reversed).
VARIANT* Arg(DISPPARAMS* params, UINT i) {
    // Null or out-of-range requests give null, so callers can hand the result straight to TextOf
    // or DispatchOf.
    if (!params || !params->rgvarg || i >= params->cArgs) {
        return nullptr;
    }
    // Example: with cArgs 3, argument 0 is rgvarg[2] and argument 2 is rgvarg[0].
    return &params->rgvarg[params->cArgs - 1 - i];
}

// A variant as it is when passed by reference to a variant.
VARIANT* Deref(VARIANT* v) {
    // Follows chained by-reference variants until it reaches a plain variant or a null pointer.
    while (v && v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) {
        v = v->pvarVal;
    }
    return v;
}

// Copies a BSTR held directly or by reference, using SysStringLen so embedded nulls are kept; any
// other type or a null string gives an empty string.
std::wstring TextOf(VARIANT* v) {
    v = Deref(v);
    if (!v) {
        return {};
    }
    if (v->vt == VT_BSTR && v->bstrVal) {
        return std::wstring(v->bstrVal, ::SysStringLen(v->bstrVal));
    }
    if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal && *v->pbstrVal) {
        return std::wstring(*v->pbstrVal, ::SysStringLen(*v->pbstrVal));
    }
    return {};
}

// Returns the pointer held in the variant without AddRef, so the caller must not release it.
IDispatch* DispatchOf(VARIANT* v) {
    v = Deref(v);
    if (!v) return nullptr;
    if (v->vt == VT_DISPATCH) return v->pdispVal;
    if (v->vt == (VT_BYREF | VT_DISPATCH) && v->ppdispVal) return *v->ppdispVal;
    return nullptr;
}

// Takes ownership of the BSTR: copies it, then frees it; null gives an empty string.
std::wstring TakeBstr(BSTR text) {
    std::wstring out = text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
    ::SysFreeString(text);
    return out;
}

// Nulls the pointer after releasing it, so a second call does nothing.
template <typename T>
void ReleaseInto(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Takes an embedded object out of its place and lets it go: deactivated,
// closed without saving, its site withdrawn, released.
void CloseEmbedded(IOleObject*& object) {
    if (!object) {
        return;
    }
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) &&
        inPlace) {
        inPlace->InPlaceDeactivate();
        inPlace->Release();
    }
    object->Close(OLECLOSE_NOSAVE);
    // Withdrawing the site drops the object's hold on the container before the container is
    // detached and freed by the caller.
    object->SetClientSite(nullptr);
    ReleaseInto(object);
}

// Drawn while no component covers the control.
void PaintBackground(const skinui::BackgroundLook& look, HDC dc, const RECT& client) {
    // A zero color means no fill; the image grid is drawn either way.
    if (look.color) {
        skinui::FillColor(dc, client, look.color);
    }
    skinui::DrawImageGrid(dc, look.image, 0, 1, client, look.grid);
}

// EnumChildWindows callback that searches all descendants: it stores the first window of the
// browser's server class in the HWND at param and returns FALSE to stop. Class names longer than
// the buffer are cut short and cannot match.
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

// Default: no owner dispatch; out is cleared first, so callers never see a stale pointer.
HRESULT CJOVBrowserHandler::QueryOwnerDispatch(REFIID, void** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}

// ---------------------------------------------------------------------------
// CJOVBrowserWnd

CJOVBrowserWnd::CJOVBrowserWnd() {
    // Registered for the window's whole life; the destructor removes it.
    skinui::AddSkinFilter(this);
}

CJOVBrowserWnd::~CJOVBrowserWnd() {
    skinui::RemoveSkinFilter(this);
    ReleaseBrowser();
}

DWORD CJOVBrowserWnd::GetStyle() {
    return kHostStyle | (visible_ ? WS_VISIBLE : 0);
}

void CJOVBrowserWnd::ParseAttributes(const CJOVSkinElement* element) {
    CJOVWnd::ParseAttributes(element);
    if (!element) {
        return;
    }
    background_.Read(*element);
    // Only stored here; OnAfterCreate navigates to it once the browser exists.
    url_ = element->GetString(L"URL");
}

void CJOVBrowserWnd::OnAfterCreate() {
    CJOVWnd::OnAfterCreate();
    // Without a window there is nothing to host the browser in, and no URL is loaded.
    if (!hwnd_) {
        return;
    }
    CreateBrowser();
    if (!url_.empty()) {
        Navigate(url_);
    }
}

void CJOVBrowserWnd::CreateBrowser() {
    // Recorded so that ReleaseBrowser calls OleUninitialize only to balance an OleInitialize that
    // succeeded.
    oleInitialized_ = SUCCEEDED(::OleInitialize(nullptr));
    if (FAILED(::CoCreateInstance(kWebBrowserClass, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                  reinterpret_cast<void**>(&oleObject_))) ||
        !oleObject_) {
        // Left null on failure, so Navigate and RunScript do nothing and WM_PAINT draws the
        // background.
        oleObject_ = nullptr;
        return;
    }
    // Freed in ReleaseBrowser, after Detach.
    site_ = new CJOVBrowserContainer(this);
    RECT client = ClientRect();
    // The site has to be in place before in-place activation, which places the browser in hwnd_
    // over the client rectangle.
    if (FAILED(oleObject_->SetClientSite(static_cast<IOleClientSite*>(site_))) ||
        FAILED(oleObject_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                                  static_cast<IOleClientSite*>(site_), 0, hwnd_, &client))) {
        ReleaseBrowser();
        return;
    }
    if (FAILED(oleObject_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_)))) {
        // Nulled before ReleaseBrowser, so that only interfaces actually obtained are released.
        browser_ = nullptr;
        ReleaseBrowser();
        return;
    }
    // Only browser events are connected here; document events are connected per top-level page in
    // OnNavigateComplete.
    browserEvents_.Connect(browser_, kBrowserEvents, static_cast<IOleClientSite*>(site_));
}

void CJOVBrowserWnd::ReleaseBrowser() {
    // Sinks are disconnected first, while the objects they are attached to still exist.
    documentEvents_.Disconnect();
    browserEvents_.Disconnect();
    if (browser_) {
        // Any navigation in progress is stopped before the browser is released.
        browser_->Stop();
    }
    ReleaseInto(browser_);
    CloseEmbedded(oleObject_);
    if (site_) {
        site_->Detach();
        site_->Release();
        site_ = nullptr;
    }
    // The server window belonged to the released browser; clearing it stops PreTranslateMessage
    // and WM_SETFOCUS from using it.
    serverWnd_ = nullptr;
    if (oleInitialized_) {
        ::OleUninitialize();
        oleInitialized_ = false;
    }
}

void CJOVBrowserWnd::Navigate(const std::wstring& address) {
    // The title is set even when no browser exists.
    SetTitle(address);
    if (!browser_) {
        return;
    }
    BSTR url = ::SysAllocStringLen(address.data(), static_cast<UINT>(address.size()));
    // Flags, target frame, post data and headers are all passed as VT_EMPTY.
    VARIANT empty;
    ::VariantInit(&empty);
    browser_->Navigate(url, &empty, &empty, &empty, &empty);
    ::SysFreeString(url);
}

// Two pointers are the same COM object only when their IUnknown pointers match, so frame browsers
// inside the page are not top level.
bool CJOVBrowserWnd::IsTopLevel(IDispatch* browser) const {
    if (!browser || !browser_) {
        return false;
    }
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    browser->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    browser_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    // Checking a first keeps two failed queries, both null, from counting as a match.
    const bool same = a && a == b;
    ReleaseInto(a);
    ReleaseInto(b);
    return same;
}

// Runs code in the current document's window through execScript. It returns false when there is no
// browser, document or window, or when execution fails; the script's result is discarded.
bool CJOVBrowserWnd::RunScript(const std::wstring& code, const std::wstring& language) {
    if (!browser_) {
        return false;
    }
    IDispatch* document = nullptr;
    if (FAILED(browser_->get_Document(&document)) || !document) {
        return false;
    }
    IHTMLDocument2* html = nullptr;
    IHTMLWindow2* window = nullptr;
    bool ran = false;
    if (SUCCEEDED(document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html))) &&
        html && SUCCEEDED(html->get_parentWindow(&window)) && window) {
        BSTR script = ::SysAllocString(code.c_str());
        BSTR lang = ::SysAllocString(language.c_str());
        VARIANT result;
        ::VariantInit(&result);
        ran = SUCCEEDED(window->execScript(script, lang, &result));
        ::VariantClear(&result);
        ::SysFreeString(script);
        ::SysFreeString(lang);
    }
    ReleaseInto(window);
    ReleaseInto(html);
    document->Release();
    return ran;
}

// The interface ids this window's event sinks use: browser events and document events.
bool CJOVBrowserWnd::IsEventInterface(REFIID iid) {
    return iid == kBrowserEvents || iid == kDocumentEvents;
}

// Click ids are checked first and always answered S_OK. Each known browser event goes to its
// handler, and any other id gives DISP_E_MEMBERNOTFOUND.
HRESULT CJOVBrowserWnd::SiteInvoke(DISPID id, DISPPARAMS* params, VARIANT*) {
    for (const DISPID click : kDocumentClicks) {
        if (id == click) {
            // The event object is argument 0; the id of its source element selects the action.
            IDispatch* event = DispatchOf(Arg(params, 0));
            IHTMLEventObj* object = nullptr;
            IHTMLElement* element = nullptr;
            if (event &&
                SUCCEEDED(
                    event->QueryInterface(IID_IHTMLEventObj, reinterpret_cast<void**>(&object))) &&
                object && SUCCEEDED(object->get_srcElement(&element)) && element) {
                BSTR text = nullptr;
                element->get_id(&text);
                // An element with no id gives an empty string.
                const std::wstring elementId = TakeBstr(text);
                OnDocumentClick(id, element, elementId);
            }
            ReleaseInto(element);
            ReleaseInto(object);
            return S_OK;
        }
    }
    switch (id) {
        case DISPID_DOCUMENTCOMPLETE:
            // Argument 0 is the browser or frame that raised the event, and argument 1 is the URL.
            OnDocumentComplete(DispatchOf(Arg(params, 0)), TextOf(Arg(params, 1)));
            break;
        case DISPID_NAVIGATECOMPLETE2:
            OnNavigateComplete(DispatchOf(Arg(params, 0)), TextOf(Arg(params, 1)));
            break;
        case DISPID_BEFORENAVIGATE2:
            OnBeforeNavigate(DispatchOf(Arg(params, 0)), TextOf(Arg(params, 1)));
            break;
        case DISPID_NEWWINDOW3:
            // The whole DISPPARAMS is passed on, so the handler reads what it needs.
            OnNewWindow(params);
            break;
        case DISPID_WINDOWCLOSING: {
            // Argument 1 is the cancel flag, a by-reference VARIANT_BOOL that the handler writes.
            VARIANT* cancel = Arg(params, 1);
            if (cancel && cancel->vt == (VT_BYREF | VT_BOOL) && cancel->pboolVal) {
                OnWindowClosing(cancel->pboolVal);
            }
            break;
        }
        case DISPID_CLIENTTOHOSTWINDOW: {
            // Both sizes arrive by reference, and GetHostWindowSize overwrites them.
            VARIANT* cx = Arg(params, 0);
            VARIANT* cy = Arg(params, 1);
            if (cx && cy && cx->vt == (VT_BYREF | VT_I4) && cy->vt == (VT_BYREF | VT_I4) &&
                cx->plVal && cy->plVal) {
                GetHostWindowSize(cx->plVal, cy->plVal);
            }
            break;
        }
        case DISPID_TITLECHANGE:
            OnTitleChange(TextOf(Arg(params, 0)));
            break;
        case DISPID_NAVIGATEERROR: {
            // Argument 3 is the status code; 0 is passed when it is missing or not VT_I4.
            VARIANT* status = Deref(Arg(params, 3));
            OnNavigateError(DispatchOf(Arg(params, 0)), TextOf(Arg(params, 1)),
                            status && status->vt == VT_I4 ? status->lVal : 0);
            break;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
    return S_OK;
}

void CJOVBrowserWnd::OnNewWindow(DISPPARAMS* params) {
    // SendMessageW returns only after the parent has handled the message, so the argument pointer
    // it carries is still valid while the parent reads it.
    const HWND parent = hwnd_ ? ::GetParent(hwnd_) : nullptr;
    if (parent) {
        ::SendMessageW(parent, WM_JOV_BROWSER_NEWWINDOW, 0,
                       reinterpret_cast<LPARAM>(Arg(params, 0)));
    }
}

void CJOVBrowserWnd::OnDocumentComplete(IDispatch*, const std::wstring&) {
    // Reset before the search, so it stays null when no server window is found.
    serverWnd_ = nullptr;
    ::EnumChildWindows(hwnd_, &FindServerWindow, reinterpret_cast<LPARAM>(&serverWnd_));
    // Focus is moved inward only when the host window itself holds it.
    if (serverWnd_ && ::GetFocus() == hwnd_) {
        ::SetFocus(serverWnd_);
    }
}

void CJOVBrowserWnd::OnNavigateComplete(IDispatch* browser, const std::wstring& url) {
    // Navigations that finish in frames are ignored.
    if (!IsTopLevel(browser)) {
        return;
    }
    // The old document's sink is dropped, and a new one is connected to the document just loaded.
    documentEvents_.Disconnect();
    IDispatch* document = nullptr;
    if (SUCCEEDED(browser_->get_Document(&document)) && document) {
        documentEvents_.Connect(document, kDocumentEvents, static_cast<IOleClientSite*>(site_));
        document->Release();
    }
    SetTitle(url);
}

void CJOVBrowserWnd::OnBeforeNavigate(IDispatch* browser, const std::wstring&) {
    // A top-level navigation is starting, so the current document's sink is dropped before that
    // document goes away.
    if (IsTopLevel(browser)) {
        documentEvents_.Disconnect();
    }
}

void CJOVBrowserWnd::OnDocumentClick(DISPID, IHTMLElement*, const std::wstring& elementId) {
    // Only an element whose id is CallJs has an action: it runs testJs() in the page.
    if (elementId == L"CallJs") {
        RunScript(L"testJs()");
    }
}

void CJOVBrowserWnd::OnWindowClosing(VARIANT_BOOL* cancel) {
    *cancel = VARIANT_TRUE;  // a page cannot close the control
}

void CJOVBrowserWnd::GetHostWindowSize(long* cx, long* cy) {
    // right and bottom serve as the width and height reported to the browser.
    const RECT client = ClientRect();
    *cx = client.right;
    *cy = client.bottom;
}

LRESULT CJOVBrowserWnd::PreTranslateMessage(MSG* msg) {
    // Only messages addressed to the browser's server window are examined.
    if (!msg || !serverWnd_ || msg->hwnd != serverWnd_) {
        return 0;
    }
    // OnBrowserMessage gets the first chance at the message.
    if (OnBrowserMessage(msg)) {
        return 1;
    }
    // Keys are offered to the browser only while its server window has focus.
    if (::GetFocus() != serverWnd_ || !browser_) {
        return 0;
    }
    IOleInPlaceActiveObject* active = nullptr;
    LRESULT consumed = 0;
    if (SUCCEEDED(browser_->QueryInterface(IID_IOleInPlaceActiveObject,
                                           reinterpret_cast<void**>(&active))) &&
        active) {
        // TranslateAccelerator returns S_OK only when the browser used the key.
        consumed = active->TranslateAccelerator(msg) == S_OK ? 1 : 0;
        active->Release();
    }
    return consumed;
}

LRESULT CJOVBrowserWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            DropCaption(hwnd_);
            break;
        case WM_SIZE:
            // The size comes from lParam, width in the low word and height in the high word:
            // 0x012C0190 gives 400 by 300.
            width_ = LOWORD(lParam);
            height_ = HIWORD(lParam);
            FitInPlace(oleObject_, ClientRect());
            break;
        case WM_SETFOCUS:
            // Focus given to the host is passed on to the browser's server window once that window
            // is known.
            if (serverWnd_) {
                ::SetFocus(serverWnd_);
            }
            return 0;
        case WM_KILLFOCUS:
            return 0;
        case WM_ERASEBKGND:
            // Nonzero tells Windows the background is handled, since all drawing happens in
            // WM_PAINT.
            return 1;
        case WM_PAINT:
            PaintWith([this](HDC dc) {
                if (browser_) {
                    return;  // the browser's window covers the control
                }
                // The image is loaded on first paint and kept for later paints.
                if (!background_.image && !background_.file.empty()) {
                    background_.image = skinui::SkinImage(background_.file);
                }
                DrawOverParent(dc, [this](HDC mem, const RECT& client) {
                    PaintBackground(background_, mem, client);
                });
            });
            return 0;
        case WM_DESTROY:
            // Released while the host window still exists; the destructor's later call finds
            // nothing left.
            ReleaseBrowser();
            break;
        default:
            break;
    }
    return CJOVWnd::HandleMessage(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------
// CJOVFlashWnd

void CJOVFlashHandler::OnFSCommand(const std::wstring&, const std::wstring&) {}

// Default handlers do nothing.
void CJOVFlashHandler::OnFlashCall(const std::wstring&) {}

CJOVFlashWnd::CJOVFlashWnd() {
    skinui::AddSkinFilter(this);
}

CJOVFlashWnd::~CJOVFlashWnd() {
    skinui::RemoveSkinFilter(this);
    ReleasePlayer();
}

DWORD CJOVFlashWnd::GetStyle() {
    return kHostStyle | (visible_ ? WS_VISIBLE : 0);
}

void CJOVFlashWnd::ParseAttributes(const CJOVSkinElement* element) {
    CJOVWnd::ParseAttributes(element);
    if (element) {
        background_.Read(*element);
    }
}

void CJOVFlashWnd::OnAfterCreate() {
    CJOVWnd::OnAfterCreate();
    if (hwnd_) {
        CreatePlayer();
    }
}

void CJOVFlashWnd::CreatePlayer() {
    // Recorded so that ReleasePlayer balances only an OleInitialize that succeeded.
    oleInitialized_ = SUCCEEDED(::OleInitialize(nullptr));
    if (FAILED(::CoCreateInstance(kFlashClass, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                  reinterpret_cast<void**>(&player_))) ||
        !player_) {
        player_ = nullptr;
        return;
    }
    site_ = new CJOVFlashContainer(this);
    RECT client = ClientRect();
    if (FAILED(player_->SetClientSite(static_cast<IOleClientSite*>(site_))) ||
        FAILED(player_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                               static_cast<IOleClientSite*>(site_), 0, hwnd_, &client))) {
        ReleasePlayer();
        return;
    }
    // Only the player's event interface is connected.
    events_.Connect(player_, kFlashEvents, static_cast<IOleClientSite*>(site_));
}

void CJOVFlashWnd::ReleasePlayer() {
    events_.Disconnect();
    // The player is closed and released before its site is detached.
    CloseEmbedded(player_);
    if (site_) {
        site_->Detach();
        site_->Release();
        site_ = nullptr;
    }
    if (oleInitialized_) {
        ::OleUninitialize();
        oleInitialized_ = false;
    }
}

bool CJOVFlashWnd::IsEventInterface(REFIID iid) {
    return iid == kFlashEvents;
}

// FSCommand carries a command and its arguments, FlashCall carries a request string, and every
// other id is left unhandled.
HRESULT CJOVFlashWnd::SiteInvoke(DISPID id, DISPPARAMS* params, VARIANT*) {
    if (id == kFlashFSCommand) {
        OnFSCommand(TextOf(Arg(params, 0)), TextOf(Arg(params, 1)));
        return S_OK;
    }
    if (id == kFlashFlashCall) {
        OnFlashCall(TextOf(Arg(params, 0)));
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

// Answers every FlashCall by invoking the player's call member with a fixed XML request; the
// incoming request is not read.
void CJOVFlashWnd::OnFlashCall(const std::wstring&) {
    if (!player_) {
        return;
    }
    IDispatch* player = nullptr;
    if (FAILED(player_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&player))) ||
        !player) {
        return;
    }
    VARIANT arg;
    ::VariantInit(&arg);
    // arg owns this BSTR, and VariantClear frees it.
    arg.vt = VT_BSTR;
    arg.bstrVal = ::SysAllocString(
        L"<invoke name='CallFlexFun' returntype='xml'><arguments><string>从那时</string>"
        L"</arguments></invoke>");
    // One positional argument and no named ones.
    DISPPARAMS call{&arg, nullptr, 1, 0};
    VARIANT result;
    ::VariantInit(&result);
    player->Invoke(kFlashCallFunction, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &call,
                   &result, nullptr, nullptr);  // a movie without the function: ignored
    ::VariantClear(&result);
    ::VariantClear(&arg);
    player->Release();
}

LRESULT CJOVFlashWnd::PreTranslateMessage(MSG* msg) {
    // The player's own context menu never opens.
    return msg && msg->message == WM_RBUTTONDOWN && hwnd_ && msg->hwnd &&
                   ::IsChild(hwnd_, msg->hwnd)
               ? 1
               : 0;
}

LRESULT CJOVFlashWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            DropCaption(hwnd_);
            break;
        case WM_SIZE:
            width_ = LOWORD(lParam);
            height_ = HIWORD(lParam);
            FitInPlace(player_, ClientRect());
            break;
        // Unlike the browser, focus is never passed on to the player here.
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            PaintWith([this](HDC dc) {
                // The player's window covers the control, so nothing is drawn.
                if (player_) {
                    return;
                }
                if (!background_.image && !background_.file.empty()) {
                    background_.image = skinui::SkinImage(background_.file);
                }
                DrawOverParent(dc, [this](HDC mem, const RECT& client) {
                    PaintBackground(background_, mem, client);
                });
            });
            return 0;
        case WM_DESTROY:
            // Released while the host window still exists; the destructor's later call finds
            // nothing left.
            ReleasePlayer();
            break;
        default:
            break;
    }
    return CJOVWnd::HandleMessage(msg, wParam, lParam);
}
