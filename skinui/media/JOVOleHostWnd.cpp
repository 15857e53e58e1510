/*
 * Hosts an ActiveX component in place in a skinned child window, and reads event arguments out of
 * DISPPARAMS. CreateComponent initializes OLE, creates the object, gives it a CJOVHostSite,
 * activates it in the client rectangle and then connects the site to the event interface.
 * ReleaseComponent undoes these steps in reverse and balances OleInitialize. WM_SIZE refits the
 * in-place object, and WM_PAINT draws the skin background only while Covered reports false.
 */
#include "media/JOVOleHostWnd.h"

#include "document/JOVSkinElement.h"
#include "window/JOVDraw.h"
#include "window/JOVWndSkin.h"

namespace skinui {

VARIANT* EventArg(DISPPARAMS* params, UINT i) {
    if (!params || !params->rgvarg || i >= params->cArgs) {
        return nullptr;
    }
    // rgvarg holds the last argument first, so with 3 arguments i = 0 reads rgvarg[2].
    return &params->rgvarg[params->cArgs - 1 - i];
}

VARIANT* Deref(VARIANT* v) {
    // Follows VT_BYREF|VT_VARIANT links until a variant that holds its own value, stopping at a
    // null link.
    while (v && v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) {
        v = v->pvarVal;
    }
    return v;
}

std::wstring TextOf(VARIANT* v) {
    v = Deref(v);
    if (!v) {
        return {};
    }
    // Only strings are read; any other type, or a null BSTR, gives an empty text. SysStringLen
    // keeps any embedded nulls.
    if (v->vt == VT_BSTR && v->bstrVal) {
        return std::wstring(v->bstrVal, ::SysStringLen(v->bstrVal));
    }
    if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal && *v->pbstrVal) {
        return std::wstring(*v->pbstrVal, ::SysStringLen(*v->pbstrVal));
    }
    return {};
}

IDispatch* DispatchOf(VARIANT* v) {
    v = Deref(v);
    if (!v) return nullptr;
    // The pointer is returned without an AddRef.
    if (v->vt == VT_DISPATCH) return v->pdispVal;
    if (v->vt == (VT_BYREF | VT_DISPATCH) && v->ppdispVal) return *v->ppdispVal;
    return nullptr;
}

}  // namespace skinui

namespace {

constexpr DWORD kHostStyle = WS_CHILD | WS_CLIPSIBLINGS;

// The host windows lose the caption their window class may give and clip
// their siblings.
void DropCaption(HWND hwnd) {
    LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    // Only the caption bits are cleared; the other style bits the class set are kept.
    style = (style & ~static_cast<LONG_PTR>(WS_CAPTION)) | WS_CLIPSIBLINGS;
    ::SetWindowLongPtrW(hwnd, GWL_STYLE, style);
}

// Fits an in-place object to the host's client area.
void FitInPlace(IUnknown* object, const RECT& client) {
    win::ComPtr<IOleInPlaceObject> inPlace;
    if (object && SUCCEEDED(object->QueryInterface(IID_IOleInPlaceObject, inPlace.PutVoid())) &&
        inPlace) {
        // The position and clip rectangles are both the whole client area.
        inPlace->SetObjectRects(&client, &client);
    }
}

// Drawn while no component covers the control.
void PaintBackground(const skinui::BackgroundLook& look, HDC dc, const RECT& client) {
    // A zero color skips the fill, but the image grid is drawn in every case.
    if (look.color) {
        skinui::FillColor(dc, client, look.color);
    }
    skinui::DrawImageGrid(dc, look.image, 0, 1, client, look.grid);
}

// The site object of one host.
class CJOVHostSite final : public skinui::OleSite {
public:
    using OleSite::OleSite;

private:
    // A private destructor keeps the site from being built on the stack or deleted as a
    // CJOVHostSite.
    ~CJOVHostSite() override = default;
};

}  // namespace

CJOVOleHostWnd::CJOVOleHostWnd() {
    skinui::AddSkinFilter(this);
}

CJOVOleHostWnd::~CJOVOleHostWnd() {
    skinui::RemoveSkinFilter(this);
    // When WM_DESTROY has already released the component, this finds object_, site_ and
    // oleInitialized_ cleared and only disconnects the events and calls ReleasingComponent again.
    ReleaseComponent();
}

DWORD CJOVOleHostWnd::GetStyle() {
    return kHostStyle | (visible_ ? WS_VISIBLE : 0);
}

void CJOVOleHostWnd::ParseAttributes(const CJOVSkinElement* element) {
    CJOVWnd::ParseAttributes(element);
    if (element) {
        background_.Read(*element);
    }
}

IOleClientSite* CJOVOleHostWnd::Site() const {
    return static_cast<IOleClientSite*>(site_.Get());
}

bool CJOVOleHostWnd::CreateComponent(const CLSID& clsid, const IID& events) {
    // Recorded so that OleUninitialize runs only after a successful OleInitialize; S_FALSE
    // (already initialized) counts as success and is balanced too.
    oleInitialized_ = SUCCEEDED(::OleInitialize(nullptr));
    if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                  object_.PutVoid())) ||
        !object_) {
        object_.Reset();
        return false;
    }
    site_.Reset(new CJOVHostSite(this));  // adopts the creator's reference
    RECT client = ClientRect();
    // A failure here goes through ReleaseComponent, which drops the site and object and balances
    // OleInitialize.
    if (FAILED(object_->SetClientSite(Site())) ||
        FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, Site(), 0, hwnd_, &client))) {
        ReleaseComponent();
        return false;
    }
    events_.Connect(object_.Get(), events, Site());
    return true;
}

void CJOVOleHostWnd::ReleaseComponent() {
    // Events go first so that none reach a half-released object; subclasses then drop their own
    // component interface in ReleasingComponent.
    events_.Disconnect();
    ReleasingComponent();
    if (object_) {
        // Deactivated, closed without saving, its site withdrawn, released.
        win::ComPtr<IOleInPlaceObject> inPlace;
        if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, inPlace.PutVoid())) &&
            inPlace) {
            inPlace->InPlaceDeactivate();
        }
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
        object_.Reset();
    }
    if (site_) {
        site_->Detach();
        site_.Reset();
    }
    if (oleInitialized_) {
        ::OleUninitialize();
        oleInitialized_ = false;
    }
}

LRESULT CJOVOleHostWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            DropCaption(hwnd_);
            break;
        case WM_SIZE:
            width_ = LOWORD(lParam);
            height_ = HIWORD(lParam);
            FitInPlace(object_.Get(), ClientRect());
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // Focus changes are answered here and never reach the base handler.
            return 0;
        case WM_ERASEBKGND:
            // A nonzero result marks the background as erased, because the whole background is
            // drawn in WM_PAINT.
            return 1;
        case WM_PAINT:
            PaintWith([this](HDC dc) {
                if (Covered()) {
                    return;  // the component's window covers the control
                }
                // The image is loaded once, on the first paint that needs it.
                if (!background_.image && !background_.file.empty()) {
                    background_.image = skinui::SkinImage(background_.file);
                }
                DrawOverParent(dc, [this](HDC mem, const RECT& client) {
                    PaintBackground(background_, mem, client);
                });
            });
            return 0;
        case WM_DESTROY:
            // Released while the window handle is still valid.
            ReleaseComponent();
            break;
        default:
            break;
    }
    return CJOVWnd::HandleMessage(msg, wParam, lParam);
}
