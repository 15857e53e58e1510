/*
 * Provides CJOVWnd, the base of the engine's windows: it reads common skin attributes, creates
 * child controls through the factory, keeps them in a doubly linked sibling list it owns, and
 * binds each native window to its object. A class with a superclass name is registered over a
 * system class, runs through ControlProc and finds its object through the WndX property; other
 * classes run through WndProc and GWLP_USERDATA. Both procedures bind at WM_NCCREATE, unbind at
 * WM_NCDESTROY and call OnFinalMessage last. Drawing helpers borrow the parent's background by
 * message from lender classes.
 */
#include "JOVWnd.h"

#include <map>
#include <memory>

#include "JOVControlFactory.h"
#include "JOVDraw.h"
#include "JOVSkinElement.h"
#include "JOVWndSkin.h"
#include "SkinText.h"
#include "win/Holders.h"
#include "win/SkinNameProp.h"

namespace {

// Window property that binds a superclassed control to its object; WndProc classes use
// GWLP_USERDATA instead.
constexpr wchar_t kObjectProp[] = L"WndX";

// The system procedure behind each superclass, by engine class name.
std::map<std::wstring, WNDPROC>& BaseProcs() {
    // Built on first use and kept for the life of the program; RegisterWindowClass adds entries
    // and nothing here removes them.
    static std::map<std::wstring, WNDPROC> procs;
    return procs;
}

WNDPROC BaseProcOfClass(HWND wnd) {
    wchar_t name[128] = {};
    ::GetClassNameW(wnd, name, 128);
    const auto it = BaseProcs().find(name);
    return it != BaseProcs().end() ? it->second : ::DefWindowProcW;
}

}  // namespace

bool IsBackgroundLender(HWND wnd) {
    if (!wnd) {
        return false;
    }
    // Only windows of these classes are sent WM_JOV_PARENT_BACKGROUND by BorrowParentBackground;
    // any other parent lends nothing.
    wchar_t name[64] = {};
    ::GetClassNameW(wnd, name, 64);
    static constexpr const wchar_t* kLenders[] = {L"CJOVFrameWnd", L"CJOVWnd",    L"CJOVTabView",
                                                  L"CJOVHorPane",  L"CJOVDialog", L"CJOVPane"};
    for (const wchar_t* lender : kLenders) {
        if (::lstrcmpW(name, lender) == 0) {
            return true;
        }
    }
    return false;
}

CJOVWnd::CJOVWnd() = default;

CJOVWnd::~CJOVWnd() {
    // Children are destroyed and deleted before this window; next is read first because delete
    // frees the node holding the link.
    CJOVWnd* child = firstChild_;
    while (child) {
        CJOVWnd* next = child->nextSibling_;
        // A child whose window is already gone, or was never created, is only deleted.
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
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::RemovePropW(hwnd_, kObjectProp);
        ::DestroyWindow(hwnd_);
    }
    hwnd_ = nullptr;
}

DWORD CJOVWnd::GetStyle() {
    // Every engine window is a clipped child unless a subclass overrides GetStyle; visible_ and
    // disabled_ add the matching styles.
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (visible_) style |= WS_VISIBLE;
    if (disabled_) style |= WS_DISABLED;
    return style;
}

void CJOVWnd::ParseAttributes(const CJOVSkinElement* e) {
    if (!e) {
        return;
    }
    element_ = e;
    name_ = e->GetName();
    size_ = e->GetPair(L"SIZE");
    // MAXSIZE defaults to SIZE when absent.
    maxSize_ = e->GetPair(L"MAXSIZE", size_);
    position_ = e->GetQuad(L"POSITION");
    // POS is read only when POSITION is all zero, so a POSITION written as all zeros also falls
    // back to POS.
    if (position_ == skinui::SkinQuad{}) {
        position_ = e->GetQuad(L"POS");
    }
    selected_ = e->GetBool(L"SELECT", false);
    title_ = e->GetString(L"TITLE");
    funcId_ = e->GetString(L"FUNC_ID");
    visible_ = e->GetBool(L"VISIBLE", true);
}

CJOVWnd* CJOVWnd::CreateControl(const CJOVSkinElement* e) {
    return MakeControl(e, false);
}

CJOVWnd* CJOVWnd::CreateHiddenControl(const CJOVSkinElement* e) {
    return MakeControl(e, true);
}

CJOVWnd* CJOVWnd::MakeControl(const CJOVSkinElement* e, bool hidden) {
    // A null or comment element, or a window without a factory, makes no control.
    if (!e || e->IsComment() || !factory_) {
        return nullptr;
    }
    const CJOVControlFactory::Creator* creator = factory_->Find(e->GetString(L"TYPE"));
    // An unknown TYPE, or a creator entry that holds nothing callable, makes no control.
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
    // Ownership passes to the caller; CreateChildren hands it to the sibling list, which the
    // destructor frees.
    return control.release();
}

void CJOVWnd::CreateChildren() {
    if (!element_) {
        return;
    }
    // Controls are created in element order, so sibling order matches the skin element's children.
    for (const CJOVSkinElement* child = element_->GetFirstChild(); child;
         child = child->GetNextSibling()) {
        if (CJOVWnd* control = CreateControl(child)) {
            AppendChild(control);
        }
    }
}

// Links at the tail. The child must not already be in a list, since its old neighbours are not
// unlinked.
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

bool CJOVWnd::RemoveChild(CJOVWnd* child) {
    // A child of another parent is refused. The conditional expressions below pick either the
    // neighbour's link or the list end to rewire, so removing the first, last or only child also
    // updates firstChild_ and lastChild_.
    if (!child || child->parent_ != this) {
        return false;
    }
    (child->prevSibling_ ? child->prevSibling_->nextSibling_ : firstChild_) = child->nextSibling_;
    (child->nextSibling_ ? child->nextSibling_->prevSibling_ : lastChild_) = child->prevSibling_;
    child->parent_ = child->prevSibling_ = child->nextSibling_ = nullptr;
    delete child;  // destroys its window and its children
    return true;
}

bool CJOVWnd::RegisterWindowClass() {
    // A superclass is registered once per engine class name; later windows of that class reuse the
    // remembered base procedure without asking the system again.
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
        // The system class is looked up among system classes first, then in the skin module.
        if (!::GetClassInfoExW(nullptr, super, &wc) && !::GetClassInfoExW(instance, super, &wc)) {
            return false;
        }
        // The base procedure is kept before wc becomes the superclass: the procedure, instance,
        // name and style are replaced, and the other fields of the system class stay.
        baseProc_ = wc.lpfnWndProc;
        wc.lpfnWndProc = ControlProc;
        wc.hInstance = instance;
        wc.lpszClassName = className;
        wc.style = GetClassStyle();
        // ERROR_CLASS_ALREADY_EXISTS counts as success.
        if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            return false;
        }
        procs[className] = baseProc_;
        return true;
    }
    // Classes without a superclass use DefWindowProcW as base and WndProc as procedure, with an
    // arrow cursor.
    baseProc_ = ::DefWindowProcW;
    wc.style = GetClassStyle();
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = className;
    return ::RegisterClassExW(&wc) || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CJOVWnd::CreateNative(DWORD exStyle, DWORD style, HWND parent, int x, int y, int w, int h) {
    if (!RegisterWindowClass()) {
        return nullptr;
    }
    width_ = w;
    height_ = h;
    // Child windows get control id 0; top-level windows pass no menu.
    const HMENU id =
        (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(0)) : nullptr;
    // creating_ keeps NotePlacement from counting the moves during creation, and those made by
    // OnAfterCreate, as placement by code. CreateWindowExW's result is not used: the window
    // procedure sets hwnd_ at WM_NCCREATE from the `this` passed as creation parameter.
    creating_ = true;
    ::CreateWindowExW(exStyle, GetWindowClassName(), title_.c_str(), style, x, y, w, h, parent, id,
                      skinui::SkinInstance(), this);
    OnAfterCreate();
    creating_ = false;
    // It is cleared again at WM_NCDESTROY if the window was destroyed during creation.
    return hwnd_;
}

HWND CJOVWnd::Create(HWND parent, const CJOVSkinElement* element) {
    element_ = element;
    ParseAttributes(element);
    // A hidden creation overrides VISIBLE from the skin, so the window is created without
    // WS_VISIBLE.
    if (startHidden_) {
        visible_ = false;
    }
    // Without a parent the container is an empty rectangle at the origin.
    RECT container{};
    if (parent) {
        ::GetClientRect(parent, &container);
    }
    const skinui::SkinRect r = skinui::LayoutRect(skinui::ToSkinRect(container), size_, position_);
    return CreateNative(0, GetStyle(), parent, r.left, r.top, r.Width(), r.Height());
}

CJOVWnd* CJOVWnd::FromHandle(HWND wnd) {
    if (!wnd) {
        return nullptr;
    }
    // Superclassed controls are found by the property; other windows whose class name starts with
    // CJOV are read from GWLP_USERDATA, and any other window gives null.
    if (auto* obj = reinterpret_cast<CJOVWnd*>(::GetPropW(wnd, kObjectProp))) {
        return obj;
    }
    wchar_t name[8] = {};
    ::GetClassNameW(wnd, name, 8);
    if (name[0] == L'C' && name[1] == L'J' && name[2] == L'O' && name[3] == L'V') {
        return reinterpret_cast<CJOVWnd*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
    }
    return nullptr;
}

namespace {

// Messages the engine routes to the child object that concerns them.
bool RouteToChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Owner-draw items go to the control object named in the DRAWITEMSTRUCT instead of this
    // window's HandleMessage.
    if (msg == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item) {
            if (CJOVWnd* child = CJOVWnd::FromHandle(item->hwndItem)) {
                result = child->HandleMessage(msg, wParam, lParam);
                return true;
            }
        }
    } else if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORSTATIC) {
        if (CJOVWnd* child = CJOVWnd::FromHandle(reinterpret_cast<HWND>(lParam))) {
            // A null brush from OnCtlColor leaves the message to this window's own handling.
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

// Observer hooks, null until set; read in every window procedure call.
void (*g_dispatchEnter)() = nullptr;
void (*g_dispatchLeave)() = nullptr;

// One window procedure call, reported to the dispatch observer. Nothing the
// observer throws may leave: the destructor is noexcept, and an exception
// through the system's window procedure frames would end the program.
class DispatchScope {
public:
    DispatchScope() {
        if (g_dispatchEnter) {
            try {
                g_dispatchEnter();
            } catch (...) {
                ::OutputDebugStringW(L"skinui: dispatch observer failed on enter\n");
            }
        }
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
    ~DispatchScope() {
        if (g_dispatchLeave) {
            try {
                g_dispatchLeave();
            } catch (...) {
                ::OutputDebugStringW(L"skinui: dispatch observer failed on leave\n");
            }
        }
    }
};

}  // namespace

// Passing nulls removes the observer. Because leave is read in the destructor, a call already
// inside a DispatchScope uses the leave hook current when it ends.
void skinui::SetDispatchObserver(void (*enter)(), void (*leave)()) {
    g_dispatchEnter = enter;
    g_dispatchLeave = leave;
}

LRESULT CALLBACK CJOVWnd::WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The scope spans the whole call, so messages sent while handling this one produce nested
    // enter and leave pairs.
    const DispatchScope dispatch;
    CJOVWnd* obj = nullptr;
    if (msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // Binding here lets the object handle WM_NCCREATE itself and every later message. Messages
        // that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO for a top-level window, find no
        // object and go to DefWindowProcW.
        obj = static_cast<CJOVWnd*>(cs->lpCreateParams);
        if (obj) {
            ::SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(obj));
            obj->hwnd_ = wnd;
            win::SetSkinNameProp(wnd, obj->name_.c_str());
        }
    } else {
        obj = reinterpret_cast<CJOVWnd*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
    }
    // WM_NCDESTROY is the last message: the base runs first, then the window is unbound, and
    // OnFinalMessage is the last use of obj here.
    if (msg == WM_NCDESTROY) {
        win::RemoveSkinNameProp(wnd);
        const LRESULT result =
            obj ? obj->CallBase(msg, wParam, lParam) : ::DefWindowProcW(wnd, msg, wParam, lParam);
        if (obj) {
            ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
            obj->hwnd_ = nullptr;
            obj->OnFinalMessage(wnd);
        }
        return result;
    }
    if (!obj) {
        return ::DefWindowProcW(wnd, msg, wParam, lParam);
    }
    // Placement is noted before the message is handled, whatever the handler then does.
    if (msg == WM_WINDOWPOSCHANGED) {
        obj->NotePlacement(lParam);
    }
    LRESULT routed = 0;
    // Routed messages skip this window's own HandleMessage.
    if (RouteToChild(msg, wParam, lParam, routed)) {
        return routed;
    }
    return obj->HandleMessage(msg, wParam, lParam);
}

LRESULT CALLBACK CJOVWnd::ControlProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const DispatchScope dispatch;
    CJOVWnd* obj = nullptr;
    if (msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        obj = static_cast<CJOVWnd*>(cs->lpCreateParams);
        if (obj) {
            ::SetPropW(wnd, kObjectProp, obj);
            obj->hwnd_ = wnd;
            win::SetSkinNameProp(wnd, obj->name_.c_str());
        }
    } else {
        obj = reinterpret_cast<CJOVWnd*>(::GetPropW(wnd, kObjectProp));
    }
    if (msg == WM_NCDESTROY) {
        win::RemoveSkinNameProp(wnd);
        ::RemovePropW(wnd, kObjectProp);
        // Without an object the base procedure is found by class name.
        const LRESULT result = ::CallWindowProcW(obj ? obj->baseProc_ : BaseProcOfClass(wnd), wnd,
                                                 msg, wParam, lParam);
        if (obj) {
            obj->hwnd_ = nullptr;
            obj->OnFinalMessage(wnd);
        }
        return result;
    }
    if (!obj) {
        return ::CallWindowProcW(BaseProcOfClass(wnd), wnd, msg, wParam, lParam);
    }
    if (msg == WM_WINDOWPOSCHANGED) {
        obj->NotePlacement(lParam);
    }
    // Unlike WndProc, ControlProc does not route owner-draw or colour messages to child objects.
    return obj->HandleMessage(msg, wParam, lParam);
}

void CJOVWnd::MoveByLayout(int x, int y, int width, int height) {
    // Panes lay their children out at every size message, and a child is
    // created at its laid-out place: a move to where the window already is
    // would cost a round of position messages (and, under Wine, server
    // calls) for nothing.
    RECT now{};
    ::GetWindowRect(hwnd_, &now);
    // GetWindowRect gives screen coordinates; mapping both corners into the parent's client area
    // gives the coordinates SetWindowPos takes.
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

void CJOVWnd::NotePlacement(LPARAM lParam) {
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    if (!pos || creating_ || layoutMove_) {
        return;
    }
    // A move or resize from outside creation and layout marks the window as placed by code; a
    // change of z-order or visibility alone does not.
    if ((pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
        placedByCode_ = true;
    }
}

LRESULT CJOVWnd::CallBase(UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null base procedure falls back to DefWindowProcW.
    return ::CallWindowProcW(baseProc_ ? baseProc_ : ::DefWindowProcW, hwnd_, msg, wParam, lParam);
}

LRESULT CJOVWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_ENABLE carries the new state in wParam; the state index is updated before the base
    // procedure runs.
    if (msg == WM_ENABLE) {
        disabled_ = wParam == FALSE;
        UpdateState();
    }
    return CallBase(msg, wParam, lParam);
}

CJOVWnd* CJOVWnd::FindChild(std::wstring_view path) const {
    // The search for '/' starts at index 1, so a leading slash stays part of the first name.
    // Example: "a/b/c" matches children named a, ignoring case, and looks for "b/c" below each in
    // sibling order until one has it.
    const std::size_t slash = path.size() > 1 ? path.find(L'/', 1) : std::wstring_view::npos;
    if (slash != std::wstring_view::npos) {
        const std::wstring_view head = path.substr(0, slash);
        const std::wstring_view rest = path.substr(slash + 1);
        // A trailing slash, as in "a/", finds nothing.
        if (rest.empty()) {
            return nullptr;
        }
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

// Depth-first over the whole subtree in sibling order; the first match wins.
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
    // title_ is set before SetWindowTextW, whose WM_SETTEXT a subclass may also handle, as
    // CJOVStatic does.
    title_ = text;
    if (hwnd_) {
        ::SetWindowTextW(hwnd_, text.c_str());
    }
}

std::wstring CJOVWnd::GetText() const {
    if (!hwnd_) {
        return {};
    }
    const int length = ::GetWindowTextLengthW(hwnd_);
    // The length can exceed the text actually copied, so the string is cut to what GetWindowTextW
    // returned; the extra slot holds the terminator.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = ::GetWindowTextW(hwnd_, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
    return text;
}

void CJOVWnd::UpdateState() {
    // Recomputed from all five flags after any of them changes; the setters below and WM_ENABLE
    // call it.
    stateIndex_ = skinui::StateIndex({disabled_, pressed_, hover_, toggleable_, selected_});
}

void CJOVWnd::SetPressed(bool pressed) {
    pressed_ = pressed;
    UpdateState();
    // Invalidating without erase lets the next WM_PAINT draw the new state.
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

RECT CJOVWnd::ClientRect() const {
    RECT r{};
    if (hwnd_) {
        ::GetClientRect(hwnd_, &r);
    }
    return r;
}

bool CJOVWnd::BorrowParentBackground(HDC dc) {
    // A window without a handle or parent, or with a parent of another class than the lenders,
    // borrows nothing.
    const HWND parent = hwnd_ ? ::GetParent(hwnd_) : nullptr;
    if (!IsBackgroundLender(parent)) {
        return false;
    }
    return ::SendMessageW(parent, WM_JOV_PARENT_BACKGROUND, reinterpret_cast<WPARAM>(dc),
                          reinterpret_cast<LPARAM>(hwnd_)) != 0;
}

bool CJOVWnd::DrawOverParent(HDC target, const std::function<void(HDC, const RECT&)>& drawOn,
                             bool needBackground) {
    const RECT client = ClientRect();
    // Drawing happens in a buffer of the client size and reaches target in one BitBlt.
    skinui::PaintBuffer buffer(target, client.right, client.bottom);
    if (!buffer.Valid()) {
        return false;
    }
    const HDC mem = buffer.Get();
    // Without a lent background, drawing still goes on when needBackground is false, over whatever
    // the new buffer holds.
    if (!BorrowParentBackground(mem) && needBackground) {
        return false;
    }
    drawOn(mem, client);
    ::BitBlt(target, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    return true;
}

void CJOVWnd::PaintWith(const std::function<void(HDC)>& paint) {
    const win::PaintDC dc(hwnd_);
    paint(dc.Get());
}

void CJOVWnd::DropCaptionAndClip() {
    LONG_PTR style = ::GetWindowLongPtrW(hwnd_, GWL_STYLE);
    // Only WS_CAPTION is taken away and the clipping styles added; all other style bits stay.
    style = (style & ~static_cast<LONG_PTR>(WS_CAPTION)) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    ::SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
}

void skinui::StartCaptionDrag(HWND wnd, LPARAM clientPoint) {
    // The short casts keep negative client coordinates, left of or above the window, signed.
    // Posting WM_NCLBUTTONDOWN with HTCAPTION and screen coordinates makes the system run its
    // caption drag.
    POINT pt{static_cast<short>(LOWORD(clientPoint)), static_cast<short>(HIWORD(clientPoint))};
    ::ClientToScreen(wnd, &pt);
    ::PostMessageW(wnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pt.x, pt.y));
}

// Builds the window region from a top and a bottom rounded piece, as WindowRegionPieces splits
// them, joined with RGN_OR.
void CJOVWnd::SetRoundRegion(int width, int height, skinui::SkinPair round) {
    if (!hwnd_) {
        return;
    }
    const auto pieces =
        skinui::WindowRegionPieces(width, height, round, ::IsZoomed(hwnd_) != FALSE);
    if (pieces.top.corner == 0 && pieces.bottom.corner == 0 && !hasRegion_) {
        // Square corners on a window that never had a region: the region
        // would be the whole window, which is what no region gives, without
        // the frame recalculation that every SetWindowRgn costs (most
        // controls have square corners and get here at each size message).
        // The whole window is still redrawn, as setting the region did. A
        // window with rounded corners (a maximised frame) keeps a region.
        ::InvalidateRect(hwnd_, nullptr, FALSE);
        return;
    }
    const auto& a = pieces.top;
    const auto& b = pieces.bottom;
    win::GdiObject<HRGN> region(::CreateRoundRectRgn(a.rect.left, a.rect.top, a.rect.right,
                                                     a.rect.bottom, a.corner, a.corner));
    const win::GdiObject<HRGN> bottom(::CreateRoundRectRgn(b.rect.left, b.rect.top, b.rect.right,
                                                           b.rect.bottom, b.corner, b.corner));
    ::CombineRgn(region.Get(), region.Get(), bottom.Get(), RGN_OR);
    // If SetWindowRgn fails, GdiObject frees the region at scope end and hasRegion_ keeps its old
    // value.
    if (::SetWindowRgn(hwnd_, region.Get(), TRUE)) {
        region.Release();  // the system owns the region now
        hasRegion_ = true;
    }
}
