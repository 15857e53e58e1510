// The window base of the skin engine: one object per native window, created
// from its skin element, laid out by margins inside its container and painted
// double-buffered. Panes, dialogs, frames and the controls derive from it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "JOVGeometry.h"
#include "JOVTranslateAccelerator.h"

class CJOVSkinElement;
class CJOVFunctionControl;
class CJOVControlFactory;

namespace skinui {
// Called when an engine window procedure starts and when it returns, on the
// UI thread; the calls nest. A plug-in uses them to hold back work (a
// notification, its own teardown) until the outermost message has returned,
// so that no window object is freed while its handler is still on the stack.
// Null functions (the default) are not called.
void SetDispatchObserver(void (*enter)(), void (*leave)());

// Lets the window manager move `wnd` as if its caption had been pressed at
// the client point.
void StartCaptionDrag(HWND wnd, LPARAM clientPoint);
}  // namespace skinui

namespace skinui {
// Class style of the engine's drawn windows: drawn again whole after every
// size change, double clicks reported, the pixels they cover kept by the
// system.
inline constexpr UINT kDrawnClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
static_assert(kDrawnClassStyle == 0x80B);
}  // namespace skinui

// Private messages of the engine.
inline constexpr UINT WM_JOV_PARENT_BACKGROUND = 10025;  // wParam: child DC, lParam: child
inline constexpr WORD JOV_BN_HOVER = 0x3E6;              // WM_COMMAND code, mouse entered
inline constexpr WORD JOV_BN_LEAVE = 0x3E7;              // WM_COMMAND code, mouse left

class CJOVWnd {
public:
    CJOVWnd();
    CJOVWnd(const CJOVWnd&) = delete;
    CJOVWnd& operator=(const CJOVWnd&) = delete;

    virtual ~CJOVWnd();
    virtual DWORD GetStyle();
    virtual const wchar_t* GetWindowClassName() const = 0;
    // The system class a control superclasses; null for the engine's own.
    virtual const wchar_t* GetSuperClassName() const { return nullptr; }
    virtual UINT GetClassStyle() const { return 0; }
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void OnFinalMessage(HWND) {}
    virtual HBRUSH OnCtlColor(HDC) { return nullptr; }
    virtual void OnAfterCreate() {}
    // Reads what every window has (name, layout, title text, state); each
    // class reads the attributes it draws with on top.
    virtual void ParseAttributes(const CJOVSkinElement* element);
    // One control per child element, in order (CreateControl).
    virtual void CreateChildren();
    // The control the element's TYPE names in the control factory, created
    // inside this window; null for comments and unknown types.
    virtual CJOVWnd* CreateControl(const CJOVSkinElement* element);
    // As CreateControl, but the window starts hidden whatever VISIBLE says
    // (a page built ahead of being shown).
    CJOVWnd* CreateHiddenControl(const CJOVSkinElement* element);

    // Attributes, layout inside the parent's client area, native window.
    // Returns the window handle, null when no window could be made.
    HWND Create(HWND parent, const CJOVSkinElement* element);

    HWND GetHWND() const { return hwnd_; }
    operator HWND() const { return hwnd_; }
    const std::wstring& GetName() const { return name_; }
    const CJOVSkinElement* GetElement() const { return element_; }
    CJOVWnd* GetParentWnd() const { return parent_; }
    CJOVWnd* GetFirstChildWnd() const { return firstChild_; }
    CJOVWnd* GetNextSiblingWnd() const { return nextSibling_; }

    // "A/B": a direct child named A that contains B (the first that does);
    // "A": the first direct child named A (names ignore case).
    CJOVWnd* FindChild(std::wstring_view path) const;
    CJOVWnd* FindChildByHandle(HWND wnd) const;
    // Takes ownership of `child` and appends it to the child list.
    void AppendChild(CJOVWnd* child);
    // Unlinks `child`, destroys its window and deletes it; false when it is
    // not a direct child.
    bool RemoveChild(CJOVWnd* child);

    // Two values the application keeps on any control.
    void SetTag(std::uintptr_t tag) { tag_ = tag; }
    std::uintptr_t GetTag() const { return tag_; }
    void SetUserData(const std::wstring& data) { userData_ = data; }
    const std::wstring& GetUserData() const { return userData_; }

    void SetTitle(const std::wstring& text);
    std::wstring GetText() const;
    const std::wstring& GetTitle() const { return title_; }

    // Interaction state set by application code.
    void SetPressed(bool pressed);
    void SetToggleable(bool toggleable);
    void SetSelected(bool selected);
    bool IsSelected() const { return selected_; }
    int GetStateIndex() const { return stateIndex_; }
    // Both are handed down to every control created inside this window.
    void SetFunctionControl(CJOVFunctionControl* control) { functionControl_ = control; }
    CJOVFunctionControl* GetFunctionControl() const { return functionControl_; }
    // Null: this window creates no controls.
    void SetControlFactory(const CJOVControlFactory* factory) { factory_ = factory; }
    const CJOVControlFactory* GetControlFactory() const { return factory_; }
    const std::wstring& GetFuncId() const { return funcId_; }
    skinui::SkinPair GetSize() const { return size_; }
    skinui::SkinPair GetMaxSize() const { return maxSize_; }

    // A window moved or resized by application code after its creation
    // (SetWindowPos, MoveWindow) keeps that place: its pane's layout leaves it
    // alone from then on. SetPlacedByCode(false) hands it back to the layout.
    bool IsPlacedByCode() const { return placedByCode_; }
    void SetPlacedByCode(bool placed) { placedByCode_ = placed; }
    // The container's layout moving this window (not a placement by code).
    void MoveByLayout(int x, int y, int width, int height);

    // Recomputes stateIndex from the interaction flags.
    void UpdateState();

    // The window procedure of the engine's own classes and the one of
    // superclassed system controls.
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ControlProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static CJOVWnd* FromHandle(HWND wnd);

protected:
    // Registers the class (or superclass) once; false when that fails.
    bool RegisterWindowClass();
    HWND CreateNative(DWORD exStyle, DWORD style, HWND parent, int x, int y, int w, int h);
    // WM_WINDOWPOSCHANGED: marks a placement by code.
    void NotePlacement(LPARAM lParam);
    LRESULT CallBase(UINT msg, WPARAM wParam, LPARAM lParam);

    // Drawing helpers shared by the classes.
    RECT ClientRect() const;
    // Fills `dc` with the parent's lent background; false when none.
    bool BorrowParentBackground(HDC dc);
    // Draws a control double-buffered: a buffer the size of the client area
    // starts as the parent's lent background, drawOn(buffer, client) paints
    // over it, and the buffer is copied to `target`. False, with nothing
    // drawn, when no buffer can be made or when needBackground is set and
    // the parent lends none.
    bool DrawOverParent(HDC target, const std::function<void(HDC, const RECT&)>& drawOn,
                        bool needBackground = false);
    // Answers WM_PAINT: paint(dc) between BeginPaint and EndPaint.
    void PaintWith(const std::function<void(HDC)>& paint);
    // At WM_CREATE of panes, dialogs and frames: no caption, children and
    // siblings clipped.
    void DropCaptionAndClip();
    // The window's outline: width × height with corners rounded by ROUND.
    void SetRoundRegion(int width, int height, skinui::SkinPair round);

    HWND hwnd_ = nullptr;
    WNDPROC baseProc_ = nullptr;
    const CJOVSkinElement* element_ = nullptr;
    std::wstring name_;
    std::wstring title_;  // the window text
    std::wstring funcId_;
    skinui::SkinPair size_, maxSize_;
    skinui::SkinQuad position_;
    int width_ = 0, height_ = 0;  // the window's size, kept at WM_SIZE
    bool visible_ = true;
    // Interaction state and the drawing state index 0–7 made from it.
    bool disabled_ = false, hover_ = false, toggleable_ = false, pressed_ = false;
    bool selected_ = false;
    int stateIndex_ = 0;
    bool placedByCode_ = false;
    bool layoutMove_ = false;   // MoveByLayout is moving the window
    bool creating_ = false;     // inside CreateWindowEx
    bool hasRegion_ = false;    // SetRoundRegion gave the window a region
    bool startHidden_ = false;  // Create leaves out WS_VISIBLE
    CJOVFunctionControl* functionControl_ = nullptr;
    const CJOVControlFactory* factory_ = nullptr;
    std::uintptr_t tag_ = 0;
    std::wstring userData_;
    CJOVWnd* parent_ = nullptr;
    CJOVWnd* firstChild_ = nullptr;
    CJOVWnd* lastChild_ = nullptr;
    CJOVWnd* prevSibling_ = nullptr;
    CJOVWnd* nextSibling_ = nullptr;

private:
    CJOVWnd* MakeControl(const CJOVSkinElement* element, bool hidden);
};

// Whether a window of this class name lends its background to children.
bool IsBackgroundLender(HWND wnd);
