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

namespace Gdiplus {
class Image;
}
class CJOVSkinElement;
class CJOVFunctionControl;

namespace skinui {
// The top-level background of dialogs and frames: `image` rendered once at
// its own size into a bitmap compatible with `like`.
bool RenderBackgroundCache(HDC like, Gdiplus::Image* image, HDC& cacheDC, HBITMAP& bitmap,
                           HGDIOBJ& old, int& width, int& height);
void FreeBackgroundCache(HDC& cacheDC, HBITMAP& bitmap, HGDIOBJ& old);

// Owner of a rendered top-level background.
struct BackgroundCache {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    int width = 0, height = 0;
    bool tried = false;

    BackgroundCache() = default;
    BackgroundCache(const BackgroundCache&) = delete;
    BackgroundCache& operator=(const BackgroundCache&) = delete;
    ~BackgroundCache() { FreeBackgroundCache(dc, bitmap, old); }
};

// Lets the window manager move `wnd` as if its caption had been pressed at
// the client point.
void StartCaptionDrag(HWND wnd, LPARAM clientPoint);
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

    // Virtual operations in slot order.
    virtual ~CJOVWnd();                                                     // 0
    virtual DWORD GetStyle();                                               // 1
    virtual int Reserved2() { return 0; }                                   // 2
    virtual const wchar_t* GetWindowClassName() const = 0;                  // 3
    virtual const wchar_t* GetSuperClassName() const { return nullptr; }    // 4
    virtual UINT GetClassStyle() const { return 0; }                        // 5
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);  // 6
    virtual void OnFinalMessage(HWND) {}                                    // 7
    virtual HBRUSH OnCtlColor(HDC) { return nullptr; }                      // 8
    virtual int Reserved9() { return 0; }                                   // 9
    virtual void OnAfterCreate() {}                                         // 10
    virtual void ParseAttributes(const CJOVSkinElement* element);           // 11
    virtual void CreateChildren();                                          // 12
    virtual CJOVWnd* CreateControl(const CJOVSkinElement* element);         // 13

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

    void SetTitle(const std::wstring& text);
    std::wstring GetText() const;
    const std::wstring& GetTitle() const { return title_; }

    // Interaction state set by application code.
    void SetPressed(bool pressed);
    void SetToggleable(bool toggleable);
    void SetSelected(bool selected);
    bool IsSelected() const { return selected_; }
    int GetStateIndex() const { return stateIndex_; }
    void SetFunctionControl(CJOVFunctionControl* control) { functionControl_ = control; }
    CJOVFunctionControl* GetFunctionControl() const { return functionControl_; }
    const std::wstring& GetFuncId() const { return funcId_; }
    skinui::SkinPair GetSize() const { return size_; }
    skinui::SkinPair GetMaxSize() const { return maxSize_; }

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
    // The messages dialogs and frames answer alike: no background erasing, no
    // non-client area, activation drawn by the window itself, dragging by the
    // client area, maximised to the full screen and tracked no smaller than
    // minTrack. True when msg was one of them, with the answer in *result.
    bool HandleTopLevelCommon(UINT msg, WPARAM wParam, LPARAM lParam, SIZE minTrack,
                              LRESULT* result);
    // Stores a copy of `dc` (width × height) as the background lent to children.
    void StoreBackground(HDC dc, int width, int height);
    // Paints a dialog's or frame's client area (colour, background picture
    // rendered once into `cache`, icon, title drawn with `titleFormat`) and
    // keeps it as the background lent to children.
    void PaintTopLevel(skinui::BackgroundCache& cache, UINT titleFormat);
    HFONT StateFont() const;
    std::uint32_t StateColor() const;
    void DrawIcon(HDC dc, const RECT& client);
    void DrawTitle(HDC dc, const RECT& client, UINT format);
    void ReleaseBackground();
    void SetRoundRegion(int width, int height);

    HWND hwnd_ = nullptr;
    WNDPROC baseProc_ = nullptr;
    bool subclassed_ = false;
    std::wstring name_;
    skinui::SkinPair round_;
    skinui::SkinPair size_, maxSize_;
    skinui::SkinQuad position_, padding_;
    std::wstring bgFile_;
    skinui::SkinQuad grid_;
    bool selected_ = false;
    std::uint32_t bgColor_ = 0;
    std::wstring iconFile_;
    skinui::SkinQuad iconPosition_;
    skinui::SkinPair iconSize_;
    std::wstring title_;
    skinui::SkinQuad titlePosition_;
    skinui::SkinPair titleSize_;
    int titleFonts_[8] = {};
    std::uint32_t titleColors_[8] = {};
    int lineSpacing_ = 0, charSpacing_ = 0;
    int align_ = 0;
    bool multiLine_ = false;
    bool movable_ = false, resizable_ = false, visible_ = true, password_ = true;
    std::wstring funcId_;
    HDC backgroundDC_ = nullptr;
    HGDIOBJ backgroundOldBitmap_ = nullptr;
    HBITMAP backgroundBitmap_ = nullptr;
    int backgroundWidth_ = 0, backgroundHeight_ = 0;
    Gdiplus::Image* bgImage_ = nullptr;
    Gdiplus::Image* iconImage_ = nullptr;
    HBRUSH brush_ = nullptr;
    bool focused_ = false, disabled_ = false, hover_ = false, toggleable_ = false, pressed_ = false;
    bool trackArmed_ = true;
    int stateIndex_ = 0;
    int width_ = 0, height_ = 0;
    DWORD extraStyle_ = 0;
    CJOVFunctionControl* functionControl_ = nullptr;
    const CJOVSkinElement* element_ = nullptr;
    int bgCount_ = 1;
    CJOVWnd* parent_ = nullptr;
    CJOVWnd* firstChild_ = nullptr;
    CJOVWnd* lastChild_ = nullptr;
    CJOVWnd* prevSibling_ = nullptr;
    CJOVWnd* nextSibling_ = nullptr;
    // Default text alignment of the class (LEFT for windows and statics).
    int defaultAlign_ = 0;
};

// Whether a window of this class name lends its background to children.
bool IsBackgroundLender(HWND wnd);
