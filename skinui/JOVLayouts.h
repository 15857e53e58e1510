// Layout containers and controls for windows built from several skin files:
// a tab layout showing one page at a time, child layouts read from another
// skin file, vertical/horizontal/tile stacks that double as list containers,
// options (check boxes), labels whose look the program changes, edits that
// limit every insertion, and notifications by type name to the top window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "JOVButton.h"
#include "JOVControlFactory.h"
#include "JOVEdit.h"
#include "JOVLayoutRules.h"
#include "JOVPane.h"
#include "JOVProgressBar.h"
#include "JOVStatic.h"

class CJOVSkinElement;

// Receives the notifications of the controls inside a window: "click",
// "selectchanged" (an option toggled), "textchanged" (an edit's text).
class IJOVNotifySink {
public:
    virtual void Notify(const std::wstring& type, CJOVWnd* sender) = 0;

protected:
    ~IJOVNotifySink() = default;
};

namespace skinui {

// The engine's types plus the layout types of this file: TabLayout,
// ChildLayout, VerticalLayout, HorizontalLayout, TileLayout, List, Container,
// option, label, textedit, progressbar. Falls back to BuiltinControls().
const CJOVControlFactory& LayoutControls();

// The root element of another skin file of the loaded skin, parsed once and
// kept for the life of the process; null when the file is missing or has no
// root.
const CJOVSkinElement* SkinFileRoot(const std::wstring& file);

// Creates the control tree of `file`'s root inside `parent` with the
// parent's factory (so an application's item types are made by it). The
// result is not yet in any list; null when the file or its type is unknown.
CJOVWnd* BuildFromFile(CJOVWnd* parent, const std::wstring& file);

// Control lookup by name anywhere below `root` (depth first, names ignore
// case); null when none. A control on a page of a tab layout that has not
// been built yet is found too: that page is built first (hidden).
CJOVWnd* FindControl(const CJOVWnd* root, const std::wstring& name);
// The same lookup among the windows that exist; builds nothing.
CJOVWnd* FindBuiltControl(const CJOVWnd* root, const std::wstring& name);
// Whether the skin subtree of `element` names a control `name`, child
// layouts' files included.
bool SkinSubtreeNames(const CJOVSkinElement* element, const std::wstring& name);

// The attached tooltip text of a control (one tooltip window per top-level
// window, created on first use).
void SetToolTip(CJOVWnd* control, const std::wstring& text);
std::wstring GetToolTip(const CJOVWnd* control);
// Keeps the tooltip area of a control that lets the pointer through (a
// label: its tool is its rectangle in the parent) where the control is.
void MoveToolTipArea(const CJOVWnd* control);

void SetVisible(CJOVWnd* control, bool visible);
bool IsVisible(const CJOVWnd* control);
void SetEnabled(CJOVWnd* control, bool enabled);
bool IsEnabled(const CJOVWnd* control);
// Replaces the skin's SIZE height of a control laid out by a stack.
void SetFixedHeight(CJOVWnd* control, int height);

}  // namespace skinui

// A pane that hands every control notification of its children on to its
// parent (plain panes keep everything but clicks), so that the top window
// sees them all.
class CJOVContainer : public CJOVPane {
public:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The height a stack gives this control when set (SetFixedHeight).
    int fixedHeight = 0;
};

// Shows exactly one of its child pages. A page's windows are made when it
// is first shown or first asked for (GetItemAt, FindControl), so a window of
// many pages starts with the windows of one.
class CJOVTabLayout : public CJOVContainer {
public:
    // Called once for each page when its windows have been made.
    using BuiltHandler = std::function<void(int index, CJOVWnd* page)>;

    void OnCreate() override;
    // False for an index outside the pages.
    bool SelectItem(int index);
    int GetCurSel() const { return current_; }
    int GetCount() const { return static_cast<int>(pages_.size()); }
    // The page, built (hidden unless current) when it was not yet; null for
    // an index outside the pages or a page that could not be made.
    CJOVWnd* GetItemAt(int index);
    bool IsItemBuilt(int index) const;
    // The index of a page not built yet whose skin names `name`; -1 if none.
    int FindUnbuiltItemHolding(const std::wstring& name) const;
    void SetBuiltHandler(BuiltHandler handler) { onBuilt_ = std::move(handler); }

private:
    struct Page {
        const CJOVSkinElement* element = nullptr;
        CJOVWnd* wnd = nullptr;
        bool built = false;
    };
    std::vector<Page> pages_;
    int current_ = -1;
    BuiltHandler onBuilt_;
};

// A container whose content comes from another skin file (attribute FILE):
// the file's root gives the look, the layout and the children; the element
// in the including file gives the name.
class CJOVChildLayout : public CJOVContainer {
public:
    void ParseAttributes(const CJOVSkinElement* element) override;
};

// Children placed one after another (vertical, horizontal) or in rows of
// COLUMNS cells (tile), with a vertical scroll bar when VSCROLL is set and
// the content is taller than the view. Also the list container: items are
// added, removed and found by index at run time.
class CJOVStackLayout : public CJOVContainer {
public:
    explicit CJOVStackLayout(skinui::StackMode mode) : mode_(mode) {}

    void ParseAttributes(const CJOVSkinElement* element) override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Takes ownership; the item must have been created inside this window.
    bool Add(CJOVWnd* item);
    bool Remove(CJOVWnd* item);
    void RemoveAll();
    int GetCount() const;
    CJOVWnd* GetItemAt(int index) const;
    void SetColumns(int columns);
    int GetColumns() const { return columns_; }
    void EnableScrollBar(bool vertical) { vScroll_ = vertical; }
    void Arrange();

private:
    void ScrollBy(int delta);

    skinui::StackMode mode_;
    int columns_ = 1;
    int padding_ = 0;
    bool vScroll_ = false;
    int offset_ = 0;
    int content_ = 0;
};

// A check box: a button that flips its selection on each click and answers
// BM_GETCHECK/BM_SETCHECK; its box is the icon, ICON_BGFILE unchecked and
// SELECTED_ICON checked. The top window gets "selectchanged".
class CJOVOption : public CJOVButton {
public:
    void ParseAttributes(const CJOVSkinElement* element) override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SetCheck(bool checked);
    bool GetCheck() const { return selected_; }

private:
    std::wstring normalIcon_, selectedIcon_;
};

// A static whose text colour and background picture the program changes.
class CJOVLabel : public CJOVStatic {
public:
    void SetTextColor(std::uint32_t argb);
    std::uint32_t GetTextColor() const { return titleLook_.colors[0]; }
    void SetBkImage(const std::wstring& file);
    const std::wstring& GetBkImage() const { return background_.file; }
    void SetShowHtml(bool on) { showHtml_ = on; }
};

// An edit whose MAXCOUNT limits pasted text too, and which shows its text
// (PASSWORD off unless the skin asks for it).
class CJOVTextEdit : public CJOVEdit {
public:
    void ParseAttributes(const CJOVSkinElement* element) override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnCreate() override;
};

// A progress bar whose fill colour the program sets (FORECOLOR).
class CJOVColorProgress : public CJOVProgressBar {
public:
    void ParseAttributes(const CJOVSkinElement* element) override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SetForeColor(std::uint32_t argb);
    std::uint32_t GetForeColor() const { return foreColor_; }
    int GetMinimum() const { return model_.Minimum(); }
    int GetMaximum() const { return model_.Maximum(); }

private:
    std::uint32_t foreColor_ = 0;
};
