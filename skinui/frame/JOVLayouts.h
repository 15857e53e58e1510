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

#include "controls/JOVButton.h"
#include "controls/JOVEdit.h"
#include "controls/JOVPane.h"
#include "controls/JOVProgressBar.h"
#include "controls/JOVStatic.h"
#include "frame/JOVControlLookup.h"
#include "window/JOVControlFactory.h"
#include "window/JOVLayoutRules.h"
#include "window/JOVToolTip.h"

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
