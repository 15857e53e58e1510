/*
 * Implements the COM site and the event connection. QueryInterface hands out the base-class
 * pointer for each supported interface and counts a reference, and Release deletes the site when
 * the count reaches zero. The few methods that matter (window, host flags, events, event interface
 * ids) ask the owner; since Detach can clear the owner, each of them checks for null first.
 * EventConnection looks up a connection point, advises a sink, and keeps the point and cookie
 * until Disconnect. A process-wide atomic counter follows construction and destruction of sites.
 */
#include "JOVOleSite.h"

#include <atomic>

namespace skinui {

namespace {

// Atomic, so increments and decrements made on different threads all count.
std::atomic<long> g_liveSites{0};

}  // namespace

OleSite::OleSite(OleSiteOwner* owner) : owner_(owner) {
    ++g_liveSites;
}

OleSite::~OleSite() {
    --g_liveSites;
}

long OleSite::LiveCount() {
    return g_liveSites;
}

// The out pointer is nulled before matching, so any failure leaves null.
STDMETHODIMP OleSite::QueryInterface(REFIID iid, void** out) {
    if (!out) {
        return E_POINTER;
    }
    *out = nullptr;
    // IUnknown is always answered with the IOleClientSite base. This keeps the site's identity
    // pointer the same for every caller.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
        *out = static_cast<IOleClientSite*>(this);
    } else if (iid == IID_IOleContainer || iid == IID_IParseDisplayName) {
        *out = static_cast<IOleContainer*>(this);
    } else if (iid == IID_IOleControlSite) {
        *out = static_cast<IOleControlSite*>(this);
    } else if (iid == IID_IOleInPlaceFrame || iid == IID_IOleInPlaceUIWindow) {
        *out = static_cast<IOleInPlaceFrame*>(this);
    } else if (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow) {
        *out = static_cast<IOleInPlaceSite*>(this);
    } else if (iid == IID_IDocHostUIHandler) {
        *out = static_cast<IDocHostUIHandler*>(this);
    } else if (iid == IID_IOleCommandTarget) {
        *out = static_cast<IOleCommandTarget*>(this);
    } else if (iid == IID_IDispatch || (owner_ && owner_->IsEventInterface(iid))) {
        *out = static_cast<IDispatch*>(this);
    } else {
        // The owner decides which event interface ids are answered with the IDispatch base,
        // because events arrive through Invoke.
        return E_NOINTERFACE;
    }
    // The reference taken here belongs to the caller.
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) OleSite::AddRef() {
    // Interlocked operations keep the count correct when COM calls come from more than one thread.
    return static_cast<ULONG>(::InterlockedIncrement(&refs_));
}

STDMETHODIMP_(ULONG) OleSite::Release() {
    const long left = ::InterlockedDecrement(&refs_);
    // The local `left` is returned rather than refs_, because after delete the member no longer
    // exists.
    if (left == 0) {
        delete this;
    }
    return static_cast<ULONG>(left);
}

STDMETHODIMP OleSite::GetMoniker(DWORD, DWORD, IMoniker** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP OleSite::GetContainer(IOleContainer** out) {
    if (!out) return E_POINTER;
    *out = static_cast<IOleContainer*>(this);
    // The container is this same object; the caller owns the added reference.
    AddRef();
    return S_OK;
}

STDMETHODIMP OleSite::ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP OleSite::EnumObjects(DWORD, IEnumUnknown** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP OleSite::GetExtendedControl(IDispatch** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP OleSite::GetWindow(HWND* out) {
    if (!out) return E_POINTER;
    *out = owner_ ? owner_->SiteWindow() : nullptr;
    // Returns E_FAIL when the site is detached or the owner has no window.
    return *out ? S_OK : E_FAIL;
}

STDMETHODIMP OleSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                       LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
    // The frame is this site, and the caller receives a counted reference to it.
    if (frame) {
        *frame = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
    }
    if (doc) {
        *doc = nullptr;
    }
    // Position and clip are both the whole client rectangle, or an all-zero rectangle when there
    // is no window.
    const HWND wnd = owner_ ? owner_->SiteWindow() : nullptr;
    RECT client{};
    if (wnd) {
        ::GetClientRect(wnd, &client);
    }
    if (position) *position = client;
    if (clip) *clip = client;
    if (info) {
        info->fMDIApp = FALSE;
        info->hwndFrame = wnd;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
    }
    return S_OK;
}

STDMETHODIMP OleSite::GetHostInfo(DOCHOSTUIINFO* info) {
    if (!info) return E_POINTER;
    // A detached site reports no flags.
    info->dwFlags = owner_ ? owner_->SiteHostFlags() : 0;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
}

STDMETHODIMP OleSite::GetOptionKeyPath(LPOLESTR* out, DWORD) {
    if (out) *out = nullptr;
    return S_FALSE;
}

STDMETHODIMP OleSite::GetDropTarget(IDropTarget*, IDropTarget** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP OleSite::GetExternal(IDispatch** out) {
    if (out) *out = nullptr;
    return S_FALSE;
}

STDMETHODIMP OleSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
    if (out) *out = nullptr;
    return S_FALSE;
}

STDMETHODIMP OleSite::FilterDataObject(IDataObject*, IDataObject** out) {
    if (out) *out = nullptr;
    return S_FALSE;
}

STDMETHODIMP OleSite::GetTypeInfoCount(UINT* count) {
    if (count) *count = 0;
    return S_OK;
}

STDMETHODIMP OleSite::GetTypeInfo(UINT, LCID, ITypeInfo** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP OleSite::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO*, UINT*) {
    // After Detach, events are accepted and ignored.
    if (!owner_) {
        return S_OK;
    }
    // The catch stops any exception from the owner at the COM boundary.
    try {
        return owner_->SiteInvoke(id, params, result);
    } catch (...) {
        return E_FAIL;  // nothing is thrown back into the component
    }
}

bool EventConnection::Connect(IUnknown* source, REFIID iid, IUnknown* sink) {
    // Any earlier connection ends first, so a failed Connect leaves the object unconnected.
    Disconnect();
    if (!source || !sink) {
        return false;
    }
    IConnectionPointContainer* container = nullptr;
    if (FAILED(source->QueryInterface(IID_IConnectionPointContainer,
                                      reinterpret_cast<void**>(&container))) ||
        !container) {
        return false;
    }
    IConnectionPoint* point = nullptr;
    const HRESULT found = container->FindConnectionPoint(iid, &point);
    // The container is needed only for the lookup and is released at once.
    container->Release();
    if (FAILED(found) || !point) {
        return false;
    }
    DWORD cookie = 0;
    if (FAILED(point->Advise(sink, &cookie))) {
        // On a failed Advise the point is released, so nothing is kept.
        point->Release();
        return false;
    }
    // point_ keeps the reference from FindConnectionPoint until Disconnect.
    point_ = point;
    cookie_ = cookie;
    return true;
}

void EventConnection::Disconnect() {
    if (point_) {
        // The Unadvise result is not checked. Resetting point_ makes a second Disconnect do
        // nothing.
        point_->Unadvise(cookie_);
        point_->Release();
        point_ = nullptr;
        cookie_ = 0;
    }
}

}  // namespace skinui
