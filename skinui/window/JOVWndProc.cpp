/*
 * Message dispatch for the engine's windows. Own classes are registered with WndProc, and
 * superclasses of system controls with ControlProc over the recorded system procedure. FromHandle
 * maps a window to its object. Dispatch binds the object at WM_NCCREATE, unbinds it at
 * WM_NCDESTROY, and passes every other message to the object after routing owner-draw and colour
 * messages to engine children. Each Dispatch call is bracketed by the observer installed by
 * SetDispatchObserver, and exceptions end in the procedure wrappers, which answer 0.
 */
#include "window/JOVWnd.h"

#include <map>
#include <string>

#include "win/SkinNameProp.h"
#include "win/Trace.h"
#include "window/JOVWndSkin.h"

namespace {

// Property that holds the object of a superclassed control, whose user data belongs to the system
// control.
constexpr wchar_t kObjectProp[] = L"WndX";

// The system procedure behind each superclass, by engine class name.
std::map<std::wstring, WNDPROC>& BaseProcs() {
    // One entry per registered superclass, keyed by engine class name and holding the system
    // procedure it wraps.
    static std::map<std::wstring, WNDPROC> procs;
    return procs;
}

// Unknown names, and names cut at 127 characters, get DefWindowProcW.
WNDPROC BaseProcOfClass(HWND wnd) {
    wchar_t name[128] = {};
    ::GetClassNameW(wnd, name, 128);
    const auto it = BaseProcs().find(name);
    return it != BaseProcs().end() ? it->second : ::DefWindowProcW;
}

// "skinui: RegisterClassExW CJOVButton failed: error ..." with the last error.
void TraceRegistration(const wchar_t* call, const wchar_t* className) {
    const DWORD error = ::GetLastError();
    const std::wstring what = std::wstring(call) + L" " + className;
    win::TraceFailure(L"skinui", what.c_str(), error);
}

}  // namespace

// After the first registration of a superclass, any later object of that engine class only copies
// the recorded procedure into baseProc_. A class that already exists counts as registered.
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
        if (!::GetClassInfoExW(nullptr, super, &wc) && !::GetClassInfoExW(instance, super, &wc)) {
            TraceRegistration(L"GetClassInfoExW", super);
            return false;
        }
        baseProc_ = wc.lpfnWndProc;
        wc.lpfnWndProc = ControlProc;
        wc.hInstance = instance;
        wc.lpszClassName = className;
        wc.style = GetClassStyle();
        if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            TraceRegistration(L"RegisterClassExW", className);
            return false;
        }
        procs[className] = baseProc_;
        return true;
    }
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

// The property is tried first; the user data is read only for classes whose name starts with CJOV,
// so other windows give nullptr.
CJOVWnd* CJOVWnd::FromHandle(HWND wnd) {
    if (!wnd) {
        return nullptr;
    }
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

// Both stores are cleared, so no later message finds the object.
void CJOVWnd::DetachObject(HWND wnd) {
    ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
    ::RemovePropW(wnd, kObjectProp);
}

namespace {

// Messages the engine routes to the child object that concerns them.
bool RouteToChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item) {
            if (CJOVWnd* child = CJOVWnd::FromHandle(item->hwndItem)) {
                result = child->HandleMessage(msg, wParam, lParam);
                return true;
            }
        }
    } else if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORSTATIC) {
        // Without a brush from the child, the parent's HandleMessage gets the message.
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

// Both are null until SetDispatchObserver is called. After that, each Dispatch call, nested ones
// included, calls enter once and leave once, so the calls pair up like brackets.
void (*g_dispatchEnter)() = nullptr;
void (*g_dispatchLeave)() = nullptr;

// One window procedure call, reported to the dispatch observer. Nothing the
// observer throws may leave: the destructor is noexcept, and an exception
// through the system's window procedure frames would end the program.
class DispatchScope {
public:
    // If the observer throws, the failure is written to the debugger output and the message is
    // dispatched anyway.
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

// Replaces both callbacks; nullptr turns either side off.
void skinui::SetDispatchObserver(void (*enter)(), void (*leave)()) {
    g_dispatchEnter = enter;
    g_dispatchLeave = leave;
}

namespace {

// What a window procedure answers when a handler threw: the message is
// dropped (0), and why is traced.
LRESULT MessageThrew(const wchar_t* procedure, UINT msg) {
    // Example: a throw in ControlProc while handling WM_PAINT traces "ControlProc message 15".
    const std::wstring call = std::wstring(procedure) + L" message " + std::to_wstring(msg);
    win::TraceException(L"skinui", call.c_str());
    return 0;
}

}  // namespace

LRESULT CALLBACK CJOVWnd::WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    try {
        return Dispatch(wnd, msg, wParam, lParam, false);
    } catch (...) {
        return MessageThrew(L"WndProc", msg);
    }
}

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
    // Created first and destroyed last, so leave also runs when a handler throws.
    const DispatchScope dispatch;
    CJOVWnd* obj = nullptr;
    // The creation parameter is the object; binding it here lets WM_CREATE and every later message
    // reach it.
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
    // Before binding, a superclass finds its system procedure by class name; afterwards the
    // object's baseProc_ wins.
    WNDPROC base = superclass ? BaseProcOfClass(wnd) : ::DefWindowProcW;
    if (obj && obj->baseProc_) {
        base = obj->baseProc_;
    }
    // The property and skin name are removed before the base procedure's final call; the user data
    // and hwnd_ are cleared after it, and OnFinalMessage comes last.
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
    // Noted before the handler runs, for every WM_WINDOWPOSCHANGED.
    if (msg == WM_WINDOWPOSCHANGED) {
        obj->NotePlacement(lParam);
    }
    LRESULT routed = 0;
    // Routing to children is done only for engine-class parents.
    if (!superclass && RouteToChild(msg, wParam, lParam, routed)) {
        return routed;
    }
    return obj->HandleMessage(msg, wParam, lParam);
}
