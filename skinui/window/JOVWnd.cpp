/*
 * Window objects of the skin engine: each CJOVWnd registers a window class and creates its native
 * window with itself as the creation parameter. The class is either its own or a superclass of a
 * system control whose procedure it records. From WM_NCCREATE on, the window's messages reach the
 * object through Dispatch. Children are built from the skin element's child elements through the
 * control factory and kept in a doubly linked sibling list that the parent owns and deletes in its
 * destructor. Layout moves, placement bookkeeping and the flags from which stateIndex_ is computed
 * also live here.
 */
#include "window/JOVWnd.h"

#include <map>
#include <memory>
#include <string>

#include "base/SkinText.h"
#include "document/JOVSkinElement.h"
#include "win/Holders.h"
#include "win/SkinNameProp.h"
#include "win/Trace.h"
#include "window/JOVControlFactory.h"
#include "window/JOVDraw.h"
#include "window/JOVWndSkin.h"

namespace {

// Property name under which a superclassed control's window keeps its object; FromHandle looks
// here first for any window.
constexpr wchar_t kObjectProp[] = L"WndX";

// The system procedure behind each superclass, by engine class name.
std::map<std::wstring, WNDPROC>& BaseProcs() {
    // Filled by RegisterWindowClass with one entry per superclass registered; the key is the
    // engine class name, not the system one.
    static std::map<std::wstring, WNDPROC> procs;
    return procs;
}

// Finds the base procedure by the window's class name, for messages that arrive before any object
// is bound. A name not in the map falls back to DefWindowProcW, and so does a name longer than 127
// characters, because GetClassNameW cuts it.
WNDPROC BaseProcOfClass(HWND wnd) {
    wchar_t name[128] = {};
    ::GetClassNameW(wnd, name, 128);
    const auto it = BaseProcs().find(name);
    return it != BaseProcs().end() ? it->second : ::DefWindowProcW;
}

// "skinui: RegisterClassExW CJOVButton failed: error ..." with the last error.
void TraceRegistration(const wchar_t* call, const wchar_t* className) {
    // The error is read before anything else runs, so the traced code is the failing call's.
    const DWORD error = ::GetLastError();
    const std::wstring what = std::wstring(call) + L" " + className;
    win::TraceFailure(L"skinui", what.c_str(), error);
}

}  // namespace

// Returns true when the class can be used, whether newly registered or already there. For a
// superclass, the first call per engine class looks up the system class, copies its class info,
// swaps in ControlProc and records the original procedure in BaseProcs. Later calls only copy the
// recorded procedure into baseProc_.
bool CJOVWnd::RegisterWindowClass() {
    const wchar_t* className = GetWindowClassName();
    const HINSTANCE instance = skinui::SkinInstance();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    if (const wchar_t* super = GetSuperClassName()) {
        auto& procs = BaseProcs();
        const auto known = procs.find(className);
        if (known != procs.end()) {
            baseProc_ = known->second;
            return true;
        }
        // A null instance finds the system's global classes such as BUTTON or EDIT; the skin
        // instance is tried second, for classes the engine registered itself.
        if (!::GetClassInfoExW(nullptr, super, &wc) && !::GetClassInfoExW(instance, super, &wc)) {
            TraceRegistration(L"GetClassInfoExW", super);
            return false;
        }
        baseProc_ = wc.lpfnWndProc;
        wc.lpfnWndProc = ControlProc;
        wc.hInstance = instance;
        wc.lpszClassName = className;
        wc.style = GetClassStyle();
        // A class that is already registered counts as success, so a repeated registration never
        // fails; the map entry is then written from this object's lookup.
        if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            TraceRegistration(L"RegisterClassExW", className);
            return false;
        }
        procs[className] = baseProc_;
        return true;
    }
    // Own classes: messages the object does not handle go to DefWindowProcW.
    baseProc_ = ::DefWindowProcW;
    wc.style = GetClassStyle();
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = className;
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        TraceRegistration(L"RegisterClassExW", className);
        return false;
    }
    return true;
}

// Resolves any window to its object. The property covers superclassed controls; the user data
// covers engine classes, whose names begin with CJOV. Any other window yields nullptr, so a
// foreign window's user data is never read as an object.
CJOVWnd* CJOVWnd::FromHandle(HWND wnd) {
    if (!wnd) {
        return nullptr;
    }
    if (auto* obj = reinterpret_cast<CJOVWnd*>(::GetPropW(wnd, kObjectProp))) {
        return obj;
    }
    // Eight characters are enough for the four-letter prefix test; GetClassNameW cuts longer names
    // and terminates the buffer.
    wchar_t name[8] = {};
    ::GetClassNameW(wnd, name, 8);
    if (name[0] == L'C' && name[1] == L'J' && name[2] == L'O' && name[3] == L'V') {
        return reinterpret_cast<CJOVWnd*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
    }
    return nullptr;
}

// Clears both places an object can sit, whichever this window used, so later messages find no
// object and go to the base procedure.
void CJOVWnd::DetachObject(HWND wnd) {
    ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
    ::RemovePropW(wnd, kObjectProp);
}

namespace {

// Messages the engine routes to the child object that concerns them.
bool RouteToChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The owner-draw message goes, with its parameters unchanged, to the HandleMessage of the
    // item's own object when that item is an engine window.
    if (msg == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item) {
            if (CJOVWnd* child = CJOVWnd::FromHandle(item->hwndItem)) {
                result = child->HandleMessage(msg, wParam, lParam);
                return true;
            }
        }
    } else if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORSTATIC) {
        // A child that returns no brush falls through, so the parent's own HandleMessage still
        // sees the message.
        if (CJOVWnd* child = CJOVWnd::FromHandle(reinterpret_cast<HWND>(lParam))) {
            if (HBRUSH brush = child->OnCtlColor(reinterpret_cast<HDC>(wParam))) {
                result = reinterpret_cast<LRESULT>(brush);
                return true;
            }
        }
    }
    return false;
}

}  // namespace

namespace {

// What a window procedure answers when a handler threw: the message is
// dropped (0), and why is traced.
LRESULT MessageThrew(const wchar_t* procedure, UINT msg) {
    // Example: a throw while handling WM_PAINT traces "WndProc message 15".
    const std::wstring call = std::wstring(procedure) + L" message " + std::to_wstring(msg);
    win::TraceException(L"skinui", call.c_str());
    return 0;
}

}  // namespace

// Procedure of the engine's own classes; no exception is let out into the system's dispatch code.
LRESULT CALLBACK CJOVWnd::WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    try {
        return Dispatch(wnd, msg, wParam, lParam, false);
    } catch (...) {
        return MessageThrew(L"WndProc", msg);
    }
}

// Procedure of superclassed system controls, registered in place of the control's own; unhandled
// messages reach the recorded system procedure.
LRESULT CALLBACK CJOVWnd::ControlProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    try {
        return Dispatch(wnd, msg, wParam, lParam, true);
    } catch (...) {
        return MessageThrew(L"ControlProc", msg);
    }
}

// The engine's own classes keep their object in the window's user data; a
// superclassed system control may use its user data itself, so the object
// goes into a property there.
LRESULT CJOVWnd::Dispatch(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, bool superclass) {
    // Lives for the whole call, including the calls to the base procedure below.
    const skinui::DispatchScope dispatch;
    CJOVWnd* obj = nullptr;
    // WM_NCCREATE is the first message carrying the object, because CreateNative passes it as the
    // creation parameter. Binding here lets every later message, WM_CREATE included, find it;
    // earlier messages find no object and go to the base procedure.
    if (msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        obj = static_cast<CJOVWnd*>(cs->lpCreateParams);
        if (obj) {
            if (superclass) {
                ::SetPropW(wnd, kObjectProp, obj);
            } else {
                ::SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(obj));
            }
            obj->hwnd_ = wnd;
            win::SetSkinNameProp(wnd, obj->name_.c_str());
        }
    } else {
        obj = superclass ? reinterpret_cast<CJOVWnd*>(::GetPropW(wnd, kObjectProp))
                         : reinterpret_cast<CJOVWnd*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
    }
    // While no object is bound yet, a superclass still needs the system control's procedure, which
    // is found by class name.
    WNDPROC base = superclass ? BaseProcOfClass(wnd) : ::DefWindowProcW;
    if (obj && obj->baseProc_) {
        base = obj->baseProc_;
    }
    // Teardown order: the skin name and the object property go before the base procedure's last
    // call, and the user data and hwnd_ after it. OnFinalMessage is the last use of the object in
    // this call.
    if (msg == WM_NCDESTROY) {
        win::RemoveSkinNameProp(wnd);
        if (superclass) {
            ::RemovePropW(wnd, kObjectProp);
        }
        const LRESULT result = ::CallWindowProcW(base, wnd, msg, wParam, lParam);
        if (obj) {
            if (!superclass) {
                ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
            }
            obj->hwnd_ = nullptr;
            obj->OnFinalMessage(wnd);
        }
        return result;
    }
    if (!obj) {
        return ::CallWindowProcW(base, wnd, msg, wParam, lParam);
    }
    // Recorded before the message is handled, so handlers of WM_WINDOWPOSCHANGED see placedByCode_
    // already updated.
    if (msg == WM_WINDOWPOSCHANGED) {
        obj->NotePlacement(lParam);
    }
    LRESULT routed = 0;
    // Only engine-class parents route; a superclassed control's WM_DRAWITEM or WM_CTLCOLOR* goes
    // to its own HandleMessage.
    if (!superclass && RouteToChild(msg, wParam, lParam, routed)) {
        return routed;
    }
    return obj->HandleMessage(msg, wParam, lParam);
}

CJOVWnd::CJOVWnd() = default;

// Children go first: each child's window is destroyed while its object is still whole, so its
// WM_NCDESTROY clears its hwnd_ and its own destructor finds no window. Deleting the child then
// frees its children the same way.
CJOVWnd::~CJOVWnd() {
    CJOVWnd* child = firstChild_;
    while (child) {
        CJOVWnd* next = child->nextSibling_;
        if (child->hwnd_ && ::IsWindow(child->hwnd_)) {
            ::DestroyWindow(child->hwnd_);
        }
        delete child;
        child = next;
    }
    firstChild_ = lastChild_ = nullptr;
    if (hwnd_ && ::IsWindow(hwnd_)) {
        // Unbind first: the destroy messages must not reach a half-destroyed
        // object.
        DetachObject(hwnd_);
        ::DestroyWindow(hwnd_);
    }
    hwnd_ = nullptr;
}

// Example: visible_ true and disabled_ false give WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
// WS_VISIBLE.
DWORD CJOVWnd::GetStyle() {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (visible_) style |= WS_VISIBLE;
    if (disabled_) style |= WS_DISABLED;
    return style;
}

// A null element leaves every field as it was.
void CJOVWnd::ParseAttributes(const CJOVSkinElement* e) {
    if (!e) {
        return;
    }
    element_ = e;
    name_ = e->GetName();
    size_ = e->GetPair(L"SIZE");
    // MAXSIZE defaults to SIZE when it is absent.
    maxSize_ = e->GetPair(L"MAXSIZE", size_);
    position_ = e->GetQuad(L"POSITION");
    // POS is read only when POSITION gave the default quad, so a POSITION equal to that default
    // also falls back to POS.
    if (position_ == skinui::SkinQuad{}) {
        position_ = e->GetQuad(L"POS");
    }
    selected_ = e->GetBool(L"SELECT", false);
    title_ = e->GetString(L"TITLE");
    funcId_ = e->GetString(L"FUNC_ID");
    // Visible unless the skin says otherwise; Create can still hide the control through
    // startHidden_.
    visible_ = e->GetBool(L"VISIBLE", true);
}

CJOVWnd* CJOVWnd::CreateControl(const CJOVSkinElement* e) {
    return MakeControl(e, false);
}

CJOVWnd* CJOVWnd::CreateHiddenControl(const CJOVSkinElement* e) {
    return MakeControl(e, true);
}

// Builds the control named by the element's TYPE and creates its window under this window; the
// caller owns the returned object. A comment element, a missing factory, an unknown type, an empty
// creator or a creator that returns nothing all give nullptr.
CJOVWnd* CJOVWnd::MakeControl(const CJOVSkinElement* e, bool hidden) {
    if (!e || e->IsComment() || !factory_) {
        return nullptr;
    }
    const CJOVControlFactory::Creator* creator = factory_->Find(e->GetString(L"TYPE"));
    if (!creator || !*creator) {
        return nullptr;
    }
    std::unique_ptr<CJOVWnd> control = (*creator)();
    if (!control) {
        return nullptr;
    }
    // Before Create: a pane creates its own children while it is created.
    control->parent_ = this;
    control->factory_ = factory_;
    control->functionControl_ = functionControl_;
    control->startHidden_ = hidden;
    control->Create(hwnd_, e);
    return control.release();
}

// Creates one control per child element, in document order, and appends each one made; elements
// that give nullptr are skipped.
void CJOVWnd::CreateChildren() {
    if (!element_) {
        return;
    }
    for (const CJOVSkinElement* child = element_->GetFirstChild(); child;
         child = child->GetNextSibling()) {
        if (CJOVWnd* control = CreateControl(child)) {
            AppendChild(control);
        }
    }
}

// Appends at the tail. The child is not unlinked from any list it is already in, so this expects a
// child that is in no list.
void CJOVWnd::AppendChild(CJOVWnd* child) {
    if (!child) {
        return;
    }
    child->parent_ = this;
    child->prevSibling_ = lastChild_;
    child->nextSibling_ = nullptr;
    if (lastChild_) {
        lastChild_->nextSibling_ = child;
    } else {
        firstChild_ = child;
    }
    lastChild_ = child;
}

// Only a child whose parent_ is this object is unlinked; otherwise, or for null, the result is
// false and nothing changes. The two conditional assignments rewrite either a neighbour's link or
// firstChild_/lastChild_, so removing the only child leaves both null.
bool CJOVWnd::RemoveChild(CJOVWnd* child) {
    if (!child || child->parent_ != this) {
        return false;
    }
    (child->prevSibling_ ? child->prevSibling_->nextSibling_ : firstChild_) = child->nextSibling_;
    (child->nextSibling_ ? child->nextSibling_->prevSibling_ : lastChild_) = child->prevSibling_;
    child->parent_ = child->prevSibling_ = child->nextSibling_ = nullptr;
    delete child;  // destroys its window and its children
    return true;
}

// The return is hwnd_, which Dispatch sets at WM_NCCREATE, not the result of CreateWindowExW.
HWND CJOVWnd::CreateNative(DWORD exStyle, DWORD style, HWND parent, int x, int y, int w, int h) {
    if (!RegisterWindowClass()) {
        return nullptr;
    }
    width_ = w;
    height_ = h;
    // Child windows get control ID 0; for a window without WS_CHILD this parameter would name a
    // menu, so it is null.
    const HMENU id =
        (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(0)) : nullptr;
    // While creating_ is set, WM_WINDOWPOSCHANGED from creation does not count as a placement by
    // code. OnAfterCreate runs inside the same flag, even when creation failed.
    creating_ = true;
    ::CreateWindowExW(exStyle, GetWindowClassName(), title_.c_str(), style, x, y, w, h, parent, id,
                      skinui::SkinInstance(), this);
    OnAfterCreate();
    creating_ = false;
    return hwnd_;
}

HWND CJOVWnd::Create(HWND parent, const CJOVSkinElement* element) {
    element_ = element;
    ParseAttributes(element);
    if (startHidden_) {
        visible_ = false;
    }
    // A window without a parent lays out against an empty rectangle.
    RECT container{};
    if (parent) {
        ::GetClientRect(parent, &container);
    }
    // The rectangle comes from skinui::LayoutRect over the parent's client area, with SIZE and
    // POSITION.
    const skinui::SkinRect r = skinui::LayoutRect(skinui::ToSkinRect(container), size_, position_);
    return CreateNative(0, GetStyle(), parent, r.left, r.top, r.Width(), r.Height());
}

void CJOVWnd::MoveByLayout(int x, int y, int width, int height) {
    // Panes lay their children out at every size message, and a child is
    // created at its laid-out place: a move to where the window already is
    // would cost a round of position messages (and, under Wine, server
    // calls) for nothing.
    RECT now{};
    ::GetWindowRect(hwnd_, &now);
    // GetWindowRect gives screen coordinates; mapping both corners (the RECT read as two POINTs)
    // into the parent's client area makes them comparable with x and y.
    if (const HWND parent = ::GetParent(hwnd_)) {
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&now), 2);
    }
    if (now.left == x && now.top == y && now.right - now.left == width &&
        now.bottom - now.top == height) {
        return;
    }
    // layoutMove_ keeps this move from setting placedByCode_ in NotePlacement.
    layoutMove_ = true;
    ::SetWindowPos(hwnd_, nullptr, x, y, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    layoutMove_ = false;
}

// Sets placedByCode_ for a move or resize that neither creation nor MoveByLayout made. Example:
// flags with SWP_NOMOVE alone mean a resize and count; flags with both SWP_NOMOVE and SWP_NOSIZE
// do not. Nothing here clears the flag.
void CJOVWnd::NotePlacement(LPARAM lParam) {
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    if (!pos || creating_ || layoutMove_) {
        return;
    }
    if ((pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
        placedByCode_ = true;
    }
}

// Falls back to DefWindowProcW when no base procedure was recorded.
LRESULT CJOVWnd::CallBase(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::CallWindowProcW(baseProc_ ? baseProc_ : ::DefWindowProcW, hwnd_, msg, wParam, lParam);
}

LRESULT CJOVWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_ENABLE's wParam is FALSE when the window is being disabled; the state is updated and the
    // message still reaches the base procedure.
    if (msg == WM_ENABLE) {
        disabled_ = wParam == FALSE;
        UpdateState();
    }
    return CallBase(msg, wParam, lParam);
}

// Resolves a slash-separated path of names, case-insensitively, one level per segment: "bar/ok"
// finds a child named bar, then its child named ok. The slash search starts at index 1, so a
// leading slash belongs to the first name. A trailing slash leaves an empty rest and finds
// nothing.
CJOVWnd* CJOVWnd::FindChild(std::wstring_view path) const {
    const std::size_t slash = path.size() > 1 ? path.find(L'/', 1) : std::wstring_view::npos;
    if (slash != std::wstring_view::npos) {
        const std::wstring_view head = path.substr(0, slash);
        const std::wstring_view rest = path.substr(slash + 1);
        if (rest.empty()) {
            return nullptr;
        }
        // Several children may share a name; each is searched in order, and the first that
        // resolves the rest wins.
        for (CJOVWnd* c = firstChild_; c; c = c->nextSibling_) {
            if (skinui::EqualsIgnoringCase(c->name_, head)) {
                if (CJOVWnd* hit = c->FindChild(rest)) {
                    return hit;
                }
            }
        }
        return nullptr;
    }
    for (CJOVWnd* c = firstChild_; c; c = c->nextSibling_) {
        if (skinui::EqualsIgnoringCase(c->name_, path)) {
            return c;
        }
    }
    return nullptr;
}

// Depth-first over the whole subtree, each child before its own descendants; nullptr when no
// object holds the handle.
CJOVWnd* CJOVWnd::FindChildByHandle(HWND wnd) const {
    for (CJOVWnd* c = firstChild_; c; c = c->nextSibling_) {
        if (c->hwnd_ == wnd) {
            return c;
        }
        if (CJOVWnd* hit = c->FindChildByHandle(wnd)) {
            return hit;
        }
    }
    return nullptr;
}

void CJOVWnd::SetTitle(const std::wstring& text) {
    title_ = text;
    if (hwnd_) {
        ::SetWindowTextW(hwnd_, text.c_str());
    }
}

// One extra character holds the terminator, and the string is cut to the count GetWindowTextW
// reports, since the length query may overstate it. No window gives an empty string.
std::wstring CJOVWnd::GetText() const {
    if (!hwnd_) {
        return {};
    }
    const int length = ::GetWindowTextLengthW(hwnd_);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = ::GetWindowTextW(hwnd_, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
    return text;
}

// Recomputed from the five flags after each change; the setters below do this before invalidating.
void CJOVWnd::UpdateState() {
    stateIndex_ = skinui::StateIndex({disabled_, pressed_, hover_, toggleable_, selected_});
}

// Invalidates without erasing the background.
void CJOVWnd::SetPressed(bool pressed) {
    pressed_ = pressed;
    UpdateState();
    if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void CJOVWnd::SetToggleable(bool toggleable) {
    toggleable_ = toggleable;
    UpdateState();
    if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void CJOVWnd::SetSelected(bool selected) {
    selected_ = selected;
    UpdateState();
    if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}
