/*
 * Implements the layout types used when a window is built from several skin files. LayoutControls
 * maps their type names to creators and falls back to the engine's builtin table. The tab layout
 * makes a page's windows only on demand, and FindControl in the lookup file uses
 * FindUnbuiltItemHolding and GetItemAt to build the page that holds a wanted name. Stack layouts
 * recompute every child's rectangle in Arrange whenever a child, the size or the scroll offset
 * changes. The controls at the end adjust the engine's button, static, edit and progress bar.
 */
#include "frame/JOVLayouts.h"

#include <algorithm>
#include <map>
#include <memory>

#include "document/JOVSkinElement.h"
#include "frame/JOVBuiltinControls.h"
#include "window/JOVDraw.h"
#include "window/JOVWndSkin.h"

namespace {

template <typename T>
CJOVControlFactory::Creator Make() {
    // Each call of the creator makes a new default-constructed T, owned by the returned pointer.
    return [] { return std::unique_ptr<CJOVWnd>(new T()); };
}

CJOVControlFactory::Creator MakeStack(skinui::StackMode mode) {
    // The three stack type names share one class, so the mode is captured and passed to its
    // constructor.
    return [mode] { return std::unique_ptr<CJOVWnd>(new CJOVStackLayout(mode)); };
}

}  // namespace

namespace skinui {

const CJOVControlFactory& LayoutControls() {
    // The lambda runs once, on the first call; the factory is allocated then and never freed.
    // "VerticalLayout" and "List" map to the same vertical stack.
    static const CJOVControlFactory* factory = [] {
        auto* f = new CJOVControlFactory(&BuiltinControls());
        f->Register(L"TabLayout", Make<CJOVTabLayout>());
        f->Register(L"ChildLayout", Make<CJOVChildLayout>());
        f->Register(L"Container", Make<CJOVContainer>());
        f->Register(L"VerticalLayout", MakeStack(StackMode::kVertical));
        f->Register(L"List", MakeStack(StackMode::kVertical));
        f->Register(L"HorizontalLayout", MakeStack(StackMode::kHorizontal));
        f->Register(L"TileLayout", MakeStack(StackMode::kTile));
        f->Register(L"option", Make<CJOVOption>());
        f->Register(L"label", Make<CJOVLabel>());
        f->Register(L"textedit", Make<CJOVTextEdit>());
        f->Register(L"progressbar", Make<CJOVColorProgress>());
        return f;
    }();
    return *factory;
}

// SW_SHOWNA shows the window without activating it; a null control or one without a window is left
// alone.
void SetVisible(CJOVWnd* control, bool visible) {
    if (control && control->GetHWND()) {
        ::ShowWindow(control->GetHWND(), visible ? SW_SHOWNA : SW_HIDE);
    }
}

// Reads only the control's own WS_VISIBLE style, so a control inside a hidden parent still counts
// as visible.
bool IsVisible(const CJOVWnd* control) {
    return control && control->GetHWND() &&
           (::GetWindowLongW(control->GetHWND(), GWL_STYLE) & WS_VISIBLE);
}

// The invalidation makes the control repaint in its new enabled or disabled look.
void SetEnabled(CJOVWnd* control, bool enabled) {
    if (control && control->GetHWND()) {
        ::EnableWindow(control->GetHWND(), enabled ? TRUE : FALSE);
        ::InvalidateRect(control->GetHWND(), nullptr, FALSE);
    }
}

bool IsEnabled(const CJOVWnd* control) {
    return control && control->GetHWND() && ::IsWindowEnabled(control->GetHWND());
}

// Only a container keeps the height for later stack layouts; for any other control, only the
// window is resized here, keeping its current width.
void SetFixedHeight(CJOVWnd* control, int height) {
    if (auto* container = dynamic_cast<CJOVContainer*>(control)) {
        container->fixedHeight = height;
    }
    if (control && control->GetHWND()) {
        RECT r{};
        ::GetWindowRect(control->GetHWND(), &r);
        ::SetWindowPos(control->GetHWND(), nullptr, 0, 0, r.right - r.left, height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace skinui

// Notifications from child controls (lParam holds the sender's window) are handled here; other
// WM_COMMANDs and all other messages go to the pane.
LRESULT CJOVContainer::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && lParam != 0) {
        const WORD code = HIWORD(wParam);
        // Hover and leave notifications stop here and never reach the parent.
        if (code == JOV_BN_HOVER || code == JOV_BN_LEAVE) {
            return 0;
        }
        // Posted like the engine's panes do, so the sender may be gone by
        // the time the top window looks (it then ignores the notification).
        if (code != 0 || !OnClick(reinterpret_cast<HWND>(lParam))) {
            ::PostMessageW(::GetParent(hwnd_), WM_COMMAND, wParam, lParam);
        }
        // A click (code 0) that OnClick handles is not forwarded.
        return 0;
    }
    return CJOVPane::HandleMessage(msg, wParam, lParam);
}

// Lists the pages from the skin element; SELECTEDID (default 0) picks the first page shown. With
// no pages, SelectItem fails and current_ stays -1.
void CJOVTabLayout::OnCreate() {
    // One page per child element that names a known type, as CreateChildren
    // would make them; their windows come later.
    pages_.clear();
    // Only children whose TYPE the factory knows get a page, so page indexes count only those
    // elements.
    for (const CJOVSkinElement* child = element_ ? element_->GetFirstChild() : nullptr; child;
         child = child->GetNextSibling()) {
        if (!child->IsComment() && factory_ && factory_->Find(child->GetString(L"TYPE"))) {
            pages_.push_back(Page{child});
        }
    }
    SelectItem(element_ ? element_->GetInt(L"SELECTEDID", 0) : 0);
}

bool CJOVTabLayout::IsItemBuilt(int index) const {
    return index >= 0 && index < GetCount() && pages_[static_cast<std::size_t>(index)].built;
}

// The page is made inside this window, so nothing is built before the window exists.
CJOVWnd* CJOVTabLayout::GetItemAt(int index) {
    if (index < 0 || index >= GetCount() || !hwnd_) {
        return nullptr;
    }
    Page& page = pages_[static_cast<std::size_t>(index)];
    if (!page.built) {
        page.built = true;  // once, even when the page cannot be made
        // The page is created hidden; SelectItem or the caller decides when it shows.
        page.wnd = CreateHiddenControl(page.element);
        if (page.wnd) {
            AppendChild(page.wnd);
            if (onBuilt_) {
                // The handler hears of each page once, because built is set only here.
                onBuilt_(index, page.wnd);
            }
        }
    }
    return page.wnd;
}

// Built pages are skipped because FindBuiltControl already searches their windows.
int CJOVTabLayout::FindUnbuiltItemHolding(const std::wstring& name) const {
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (!pages_[i].built && skinui::SkinSubtreeNames(pages_[i].element, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool CJOVTabLayout::SelectItem(int index) {
    if (index < 0 || index >= GetCount()) {
        return false;
    }
    current_ = index;
    // Building the selected page first lets the loop below show it; pages never built have no
    // window and are skipped.
    GetItemAt(index);
    for (int i = 0; i < GetCount(); ++i) {
        const CJOVWnd* page = pages_[static_cast<std::size_t>(i)].wnd;
        if (page && page->GetHWND()) {
            ::ShowWindow(page->GetHWND(), i == index ? SW_SHOWNA : SW_HIDE);
        }
    }
    if (hwnd_) {
        ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
    return true;
}

// For example, with FILE naming a readable skin file, the attributes come from that file's root;
// otherwise the element's own attributes are used. The name always comes from the including
// element, so two ChildLayouts over the same file keep distinct names.
void CJOVChildLayout::ParseAttributes(const CJOVSkinElement* element) {
    const CJOVSkinElement* root =
        element ? skinui::SkinFileRoot(element->GetString(L"FILE")) : nullptr;
    CJOVContainer::ParseAttributes(root ? root : element);
    if (element) {
        name_ = element->GetName();
    }
}

void CJOVStackLayout::ParseAttributes(const CJOVSkinElement* element) {
    CJOVContainer::ParseAttributes(element);
    if (element) {
        // A COLUMNS of 0 or below becomes 1, so tile rows always hold at least one cell.
        columns_ = std::max(1, element->GetInt(L"COLUMNS", 1));
        padding_ = element->GetInt(L"PADDING", 0);
        vScroll_ = element->GetBool(L"VSCROLL", false);
    }
}

bool CJOVStackLayout::Add(CJOVWnd* item) {
    // On any failure the item is deleted, so the caller must not use it after a false result.
    if (!item || !item->GetHWND() || ::GetParent(item->GetHWND()) != hwnd_) {
        delete item;
        return false;
    }
    AppendChild(item);
    Arrange();
    return true;
}

bool CJOVStackLayout::Remove(CJOVWnd* item) {
    // The layout is redone only when the item was really a child here.
    const bool removed = RemoveChild(item);
    if (removed) {
        Arrange();
    }
    return removed;
}

void CJOVStackLayout::RemoveAll() {
    while (firstChild_) {
        RemoveChild(firstChild_);
    }
    // An emptied list starts again at the top.
    offset_ = 0;
    Arrange();
}

int CJOVStackLayout::GetCount() const {
    int n = 0;
    // Counts by walking the child list on each call, so the cost grows with the number of items.
    for (CJOVWnd* c = firstChild_; c; c = c->GetNextSiblingWnd()) {
        ++n;
    }
    return n;
}

CJOVWnd* CJOVStackLayout::GetItemAt(int index) const {
    if (index < 0) {
        return nullptr;
    }
    CJOVWnd* c = firstChild_;
    // An index past the end runs c to null, so the result is null.
    for (int i = 0; c && i < index; ++i) {
        c = c->GetNextSiblingWnd();
    }
    return c;
}

void CJOVStackLayout::SetColumns(int columns) {
    columns_ = std::max(1, columns);
    Arrange();
}

// Places every child that has a window with ArrangeStack, then sets the vertical scroll bar and
// moves all the windows in one deferred batch.
void CJOVStackLayout::Arrange() {
    if (!hwnd_) {
        return;
    }
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    std::vector<skinui::StackItem> items;
    std::vector<CJOVWnd*> windows;
    // Children without a window are left out, so items and windows stay parallel and
    // layout.rects[i] belongs to windows[i].
    for (CJOVWnd* c = firstChild_; c; c = c->GetNextSiblingWnd()) {
        if (!c->GetHWND()) {
            continue;
        }
        skinui::StackItem item{c->GetSize().first, c->GetSize().second};
        // A container's fixedHeight, when set, replaces its own height.
        if (auto* container = dynamic_cast<CJOVContainer*>(c); container && container->fixedHeight) {
            item.height = container->fixedHeight;
        }
        items.push_back(item);
        windows.push_back(c);
    }
    const skinui::StackLayout layout =
        skinui::ArrangeStack(mode_, client.right, client.bottom, items, columns_, padding_);
    content_ = mode_ == skinui::StackMode::kHorizontal ? layout.contentWidth : layout.contentHeight;
    // Only vertical and tile stacks get a bar, and only when the content is taller than the view.
    // Example: content 500 and client height 300 give a range of 0 to 499 with a page of 300.
    const bool bar = vScroll_ && mode_ != skinui::StackMode::kHorizontal && content_ > client.bottom;
    // Without a bar the offset returns to 0; with one it is clamped to the scroll range, which
    // also bounds the offsets that ScrollBy adds.
    offset_ = bar ? skinui::ClampScroll(offset_, content_, client.bottom) : 0;
    if (vScroll_) {
        SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                        bar ? content_ - 1 : 0, static_cast<UINT>(bar ? client.bottom : 0),
                        offset_, 0};
        ::SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
        ::ShowScrollBar(hwnd_, SB_VERT, bar ? TRUE : FALSE);
        ::ShowScrollBar(hwnd_, SB_HORZ, FALSE);
    }
    HDWP defer = ::BeginDeferWindowPos(static_cast<int>(windows.size()));
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const skinui::SkinRect& r = layout.rects[i];
        if (defer) {
            // Each child is shifted up by the scroll offset. If DeferWindowPos fails, it returns
            // null and the remaining children keep their old positions.
            defer = ::DeferWindowPos(defer, windows[i]->GetHWND(), nullptr, r.left,
                                     r.top - offset_, r.Width(), r.Height(),
                                     SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (defer) {
        ::EndDeferWindowPos(defer);
    }
    ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void CJOVStackLayout::ScrollBy(int delta) {
    // The offset may leave the range here; Arrange brings it back.
    offset_ += delta;
    Arrange();
}

LRESULT CJOVStackLayout::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SIZE:
            width_ = LOWORD(lParam);
            height_ = HIWORD(lParam);
            Arrange();
            return 0;
        case WM_MOUSEWHEEL:
            if (vScroll_) {
                // One wheel notch (120) scrolls 30 pixels the other way. Because of integer
                // division, a delta below 120 scrolls nothing.
                ScrollBy(-GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 30);
            }
            return 0;
        case WM_VSCROLL: {
            RECT client{};
            ::GetClientRect(hwnd_, &client);
            switch (LOWORD(wParam)) {
                case SB_LINEUP: ScrollBy(-30); break;
                case SB_LINEDOWN: ScrollBy(30); break;
                // A page moves by the client height.
                case SB_PAGEUP: ScrollBy(-client.bottom); break;
                case SB_PAGEDOWN: ScrollBy(client.bottom); break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: {
                    SCROLLINFO info{sizeof(info), SIF_TRACKPOS, 0, 0, 0, 0, 0};
                    ::GetScrollInfo(hwnd_, SB_VERT, &info);
                    // Scrolling by the difference lands the offset exactly on the thumb's track
                    // position.
                    ScrollBy(info.nTrackPos - offset_);
                    break;
                }
                default: break;
            }
            return 0;
        }
        default:
            break;
    }
    return CJOVContainer::HandleMessage(msg, wParam, lParam);
}

void CJOVOption::ParseAttributes(const CJOVSkinElement* element) {
    CJOVButton::ParseAttributes(element);
    if (element) {
        normalIcon_ = element->GetString(L"ICON_BGFILE");
        selectedIcon_ = element->GetString(L"SELECTED_ICON");
    }
    // Reapplies the current state now that the icon names are known, so the right icon is loaded.
    SetCheck(selected_);
}

void CJOVOption::SetCheck(bool checked) {
    // The look is the icon, not a selected frame strip: the state index
    // stays that of a plain button.
    selected_ = checked;
    // A checked option without SELECTED_ICON keeps the normal icon; an empty file name leaves no
    // image.
    icon_.file = checked && !selectedIcon_.empty() ? selectedIcon_ : normalIcon_;
    icon_.image = icon_.file.empty() ? nullptr : skinui::SkinImage(icon_.file);
    if (hwnd_) {
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

LRESULT CJOVOption::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case BM_GETCHECK:
            return selected_ ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            // Any value other than BST_CHECKED, BST_INDETERMINATE included, unchecks.
            SetCheck(wParam == BST_CHECKED);
            return 0;
        case WM_LBUTTONUP: {
            // The system button sends BN_CLICKED from this message when it was
            // pressed here and released inside: flip first, so the click's
            // receiver reads the new state.
            const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            RECT client{};
            ::GetClientRect(hwnd_, &client);
            // Flips only when the press started on this window (it holds the capture), the release
            // is inside it and the control is enabled. The short casts keep negative coordinates
            // outside the client area.
            if (::GetCapture() == hwnd_ && ::PtInRect(&client, pt) && ::IsWindowEnabled(hwnd_)) {
                SetCheck(!selected_);
            }
            break;
        }
        default:
            break;
    }
    return CJOVButton::HandleMessage(msg, wParam, lParam);
}

void CJOVLabel::SetTextColor(std::uint32_t argb) {
    // Every state's colour becomes the same, so GetTextColor can read the first one.
    std::fill(std::begin(titleLook_.colors), std::end(titleLook_.colors), argb);
    if (hwnd_) {
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

void CJOVLabel::SetBkImage(const std::wstring& file) {
    background_.file = file;
    // An empty file clears the background picture.
    background_.image = file.empty() ? nullptr : skinui::SkinImage(file);
    if (hwnd_) {
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

void CJOVTextEdit::ParseAttributes(const CJOVSkinElement* element) {
    CJOVEdit::ParseAttributes(element);
    // PASSWORD is off when there is no element or the attribute is missing.
    password_ = element && element->GetBool(L"PASSWORD", false);
}

LRESULT CJOVTextEdit::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The system limit leaves WM_SETTEXT alone: a text set from outside is
    // cut like a typed or pasted one.
    if (msg == WM_SETTEXT && lParam && maxCount_ > 0) {
        const auto* text = reinterpret_cast<const wchar_t*>(lParam);
        const std::size_t length = std::wcslen(text);
        if (length > static_cast<std::size_t>(maxCount_)) {
            const std::wstring cut(text, static_cast<std::size_t>(maxCount_));
            return CJOVEdit::HandleMessage(msg, wParam, reinterpret_cast<LPARAM>(cut.c_str()));
        }
    }
    return CJOVEdit::HandleMessage(msg, wParam, lParam);
}

// The window exists here, so the limit can be sent to it.
void CJOVTextEdit::OnCreate() {
    // The system limit covers typing, pasting and WM_SETTEXT alike; the
    // engine's own check sees typed characters only.
    if (maxCount_ > 0) {
        ::SendMessageW(hwnd_, EM_SETLIMITTEXT, static_cast<WPARAM>(maxCount_), 0);
    }
}

void CJOVColorProgress::ParseAttributes(const CJOVSkinElement* element) {
    CJOVProgressBar::ParseAttributes(element);
    if (element) {
        // A FORECOLOR of 0 leaves the painting to the base progress bar (see HandleMessage).
        foreColor_ = element->GetColor(L"FORECOLOR", 0);
    }
}

void CJOVColorProgress::SetForeColor(std::uint32_t argb) {
    foreColor_ = argb;
    if (hwnd_) {
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

LRESULT CJOVColorProgress::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only a non-zero fill colour takes over WM_PAINT.
    if (msg == WM_PAINT && foreColor_) {
        PaintWith([this](HDC dc) {
            DrawOverParent(dc, [this](HDC mem, const RECT& client) {
                const skinui::SkinQuad& grid = background_.grid;
                skinui::DrawImageGrid(mem, background_.image, 0, 1, client, grid);
                // The fill area is the client inset by the grid margins. Example: a 200x20 client
                // with margins 4, 2, 4, 2 gives left 4, top 2, right 196, bottom 18.
                const skinui::SkinRect inner{grid.left, grid.top, client.right - grid.right,
                                             client.bottom - grid.bottom};
                const skinui::SkinRect fill = skinui::ProgressFill(
                    inner, model_.Displayed(), model_.Minimum(), model_.Maximum(), vertical_);
                // Nothing is filled at the minimum value or when the fill rectangle is empty.
                if (model_.Displayed() > model_.Minimum() && fill.Width() > 0 &&
                    fill.Height() > 0) {
                    skinui::FillColor(mem, skinui::ToRect(fill), foreColor_);
                }
            });
        });
        return 0;
    }
    return CJOVProgressBar::HandleMessage(msg, wParam, lParam);
}
