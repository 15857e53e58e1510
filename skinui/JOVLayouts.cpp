/*
 * Builds and manages the skin's layout containers: a factory that adds tab, child, container and
 * stack layouts and a few controls to the built-in set, a process-wide cache of parsed skin files,
 * lookups by name that can build a tab page on demand, and one tooltip window per top-level window
 * with the texts kept beside it. Tab pages are listed at creation but only get windows when
 * selected or when a lookup needs a control inside them. Stack layouts rerun ArrangeStack on every
 * change, resize or scroll and move all their children in one deferred batch.
 */
#include "JOVLayouts.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <memory>

#include "JOVBuiltinControls.h"
#include "JOVDraw.h"
#include "JOVSkinDocument.h"
#include "JOVSkinElement.h"
#include "JOVSkinManager.h"
#include "JOVWndSkin.h"
#include "SkinText.h"

namespace {

// Window property under which a top-level window keeps its single tooltip window, so every control
// below it shares that tooltip.
constexpr wchar_t kToolTipProp[] = L"NorvixToolTip";

// The text last given to each control's tool, for readers that cannot ask the
// tooltip window. Keyed by handle: a handle reused by a later window starts
// with that window's first SetToolTip, which overwrites the entry.
std::map<HWND, std::wstring>& ToolTipTexts() {
    static std::map<HWND, std::wstring> texts;
    return texts;
}

template <typename T>
CJOVControlFactory::Creator Make() {
    // Each call of the creator allocates a new T and hands ownership out through the unique_ptr.
    return [] { return std::unique_ptr<CJOVWnd>(new T()); };
}

CJOVControlFactory::Creator MakeStack(skinui::StackMode mode) {
    // The mode is captured by value, so one class serves several skin type names with different
    // arrangements.
    return [mode] { return std::unique_ptr<CJOVWnd>(new CJOVStackLayout(mode)); };
}

HWND TopLevelOf(HWND wnd) {
    // GA_ROOT climbs the parent chain to the top-level window, so all controls of one window reach
    // the same tooltip property.
    return ::GetAncestor(wnd, GA_ROOT);
}

// A control that lets the pointer through to its parent (a label) never
// sees the mouse: its tool is then its rectangle in the parent, whose mouse
// messages the tooltip watches. Other controls are their own tool.
TOOLINFOW ToolOf(HWND wnd, HWND top) {
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.uId = reinterpret_cast<UINT_PTR>(wnd);
    const HWND parent = ::GetParent(wnd);
    // The control's own hit test decides: a control answering HTTRANSPARENT never gets mouse
    // messages, so it cannot be its own tool.
    if (parent && ::SendMessageW(wnd, WM_NCHITTEST, 0, 0) == HTTRANSPARENT) {
        // The control's screen rectangle is mapped into the parent's client coordinates (two
        // points, top-left and bottom-right) so the parent's tool covers exactly the control.
        info.uFlags = TTF_SUBCLASS;
        info.hwnd = parent;
        ::GetWindowRect(wnd, &info.rect);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&info.rect), 2);
    } else {
        // With TTF_IDISHWND the tool id is the control handle itself, so the tooltip tracks the
        // control's whole area wherever it moves.
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = top;
    }
    return info;
}

// Child layouts may include further files; a file that includes itself
// would otherwise be searched without end.
constexpr int kMaxSkinDepth = 32;

bool SubtreeNames(const CJOVSkinElement* element, const std::wstring& name, int depth) {
    // Past the depth limit the search answers false, so a file that includes itself counts as not
    // naming the control instead of recursing forever.
    if (!element || element->IsComment() || depth > kMaxSkinDepth) {
        return false;
    }
    if (skinui::EqualsIgnoringCase(element->GetName(), name)) {
        return true;
    }
    const CJOVSkinElement* content = element;
    // A ChildLayout is searched through the root of its referenced file rather than its own
    // children, matching how CJOVChildLayout takes its attributes from that file.
    if (skinui::EqualsIgnoringCase(element->GetString(L"TYPE"), L"ChildLayout")) {
        content = skinui::SkinFileRoot(element->GetString(L"FILE"));
    }
    // An unreadable or unparsable file holds no names.
    if (!content) {
        return false;
    }
    for (const CJOVSkinElement* c = content->GetFirstChild(); c; c = c->GetNextSibling()) {
        if (SubtreeNames(c, name, depth + 1)) {
            return true;
        }
    }
    return false;
}

// Builds the first page not built yet, of any tab layout below `root`,
// whose skin names `name`; false when there is none.
bool BuildPageHolding(const CJOVWnd* root, const std::wstring& name) {
    // Depth-first over windows already built; a tab layout without a matching unbuilt page is
    // still descended into, so tabs nested in built pages are searched too.
    for (CJOVWnd* c = root ? root->GetFirstChildWnd() : nullptr; c; c = c->GetNextSiblingWnd()) {
        if (auto* tabs = dynamic_cast<CJOVTabLayout*>(c)) {
            if (const int index = tabs->FindUnbuiltItemHolding(name); index >= 0) {
                // The search stops at the first tab layout with such a page, whether or not
                // building succeeds; a page that failed is marked built and is never offered
                // again.
                return tabs->GetItemAt(index) != nullptr;
            }
        }
        if (BuildPageHolding(c, name)) {
            return true;
        }
    }
    return false;
}

}  // namespace

namespace skinui {

const CJOVControlFactory& LayoutControls() {
    // Built once, on the first call, and never freed, so the returned reference stays valid for
    // the whole process.
    static const CJOVControlFactory* factory = [] {
        auto* f = new CJOVControlFactory(&BuiltinControls());
        f->Register(L"TabLayout", Make<CJOVTabLayout>());
        f->Register(L"ChildLayout", Make<CJOVChildLayout>());
        f->Register(L"Container", Make<CJOVContainer>());
        f->Register(L"VerticalLayout", MakeStack(StackMode::kVertical));
        // "List" is a second name for a vertical stack.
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

const CJOVSkinElement* SkinFileRoot(const std::wstring& file) {
    // Parsed documents stay for the process: the elements of every window
    // built from them point into them.
    static std::map<std::wstring, std::unique_ptr<CJOVSkinDocument>> documents;
    // Keyed by the exact file string, so one file named with different case or separators is
    // parsed and kept twice.
    auto hit = documents.find(file);
    if (hit == documents.end()) {
        auto document = std::make_unique<CJOVSkinDocument>();
        std::vector<unsigned char> bytes;
        CJOVSkinManager* manager = CJOVSkinManager::Get();
        // Without a manager or on a failed read the document is never parsed, so its root stays
        // null and nothing is cached.
        if (manager && manager->ReadSkinFile(file, bytes)) {
            document->Parse(Utf8ToWide(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        }
        if (!document->GetRoot()) {
            return nullptr;  // not cached: a later skin may hold it
        }
        hit = documents.emplace(file, std::move(document)).first;
    }
    return hit->second->GetRoot();
}

CJOVWnd* BuildFromFile(CJOVWnd* parent, const std::wstring& file) {
    // A parent without a window cannot hold child windows, so nothing is built.
    if (!parent || !parent->GetHWND()) {
        return nullptr;
    }
    return parent->CreateControl(SkinFileRoot(file));
}

CJOVWnd* FindBuiltControl(const CJOVWnd* root, const std::wstring& name) {
    if (!root) {
        return nullptr;
    }
    // Preorder, case-insensitive, first match wins; pages of tab layouts that were never built are
    // not seen here.
    for (CJOVWnd* c = root->GetFirstChildWnd(); c; c = c->GetNextSiblingWnd()) {
        if (EqualsIgnoringCase(c->GetName(), name)) {
            return c;
        }
        if (CJOVWnd* found = FindBuiltControl(c, name)) {
            return found;
        }
    }
    return nullptr;
}

CJOVWnd* FindControl(const CJOVWnd* root, const std::wstring& name) {
    if (CJOVWnd* found = FindBuiltControl(root, name)) {
        return found;
    }
    // After building a page the whole tree is searched again, since the control may lie at any
    // depth inside the new page.
    return BuildPageHolding(root, name) ? FindBuiltControl(root, name) : nullptr;
}

bool SkinSubtreeNames(const CJOVSkinElement* element, const std::wstring& name) {
    return SubtreeNames(element, name, 0);
}

void SetToolTip(CJOVWnd* control, const std::wstring& text) {
    if (!control || !control->GetHWND()) {
        return;
    }
    const HWND wnd = control->GetHWND();
    const HWND top = TopLevelOf(wnd);
    // The tooltip is created lazily by the first SetToolTip in a top-level window and reused
    // through the property afterwards.
    auto tip = static_cast<HWND>(::GetPropW(top, kToolTipProp));
    if (!tip) {
        // Topmost so the tip shows above the window; TTS_ALWAYSTIP shows it even when the window
        // is not active; the top-level window is its owner.
        tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, top,
                                nullptr, SkinInstance(), nullptr);
        if (!tip) {
            return;
        }
        ::SetPropW(top, kToolTipProp, tip);  // owned by `top`, destroyed with it
        ::SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 400);
    }
    TOOLINFOW info = ToolOf(wnd, top);
    // Removed and added again: a handle reused by a later window, or a
    // control that now lets the pointer through, gets a tool of its own.
    ::SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    // The cast only satisfies the non-const field of TOOLINFOW; the text is not modified.
    info.lpszText = const_cast<wchar_t*>(text.c_str());
    ::SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    // Recorded after adding so GetToolTip and MoveToolTipArea know this control has a tool.
    ToolTipTexts()[wnd] = text;
}

void MoveToolTipArea(const CJOVWnd* control) {
    // Only controls given a tooltip are touched; a pass-through control's tool is a fixed
    // rectangle in its parent and must follow the control when it moves.
    if (!control || !control->GetHWND() || !ToolTipTexts().count(control->GetHWND())) {
        return;
    }
    const HWND top = TopLevelOf(control->GetHWND());
    if (const auto tip = static_cast<HWND>(::GetPropW(top, kToolTipProp))) {
        TOOLINFOW info = ToolOf(control->GetHWND(), top);
        ::SendMessageW(tip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
    }
}

std::wstring GetToolTip(const CJOVWnd* control) {
    if (!control || !control->GetHWND()) {
        return {};
    }
    const auto& texts = ToolTipTexts();
    const auto hit = texts.find(control->GetHWND());
    // A copy of the last text set, or empty when none was ever set for this handle.
    return hit == texts.end() ? std::wstring() : hit->second;
}

void SetVisible(CJOVWnd* control, bool visible) {
    // SW_SHOWNA shows the control without activating it, so focus and activation stay where they
    // were.
    if (control && control->GetHWND()) {
        ::ShowWindow(control->GetHWND(), visible ? SW_SHOWNA : SW_HIDE);
    }
}

bool IsVisible(const CJOVWnd* control) {
    // Only the control's own WS_VISIBLE bit is read, so a control inside a hidden parent still
    // reports visible.
    return control && control->GetHWND() &&
           (::GetWindowLongW(control->GetHWND(), GWL_STYLE) & WS_VISIBLE);
}

void SetEnabled(CJOVWnd* control, bool enabled) {
    // The control is invalidated without erasing so it repaints in its new enabled state.
    if (control && control->GetHWND()) {
        ::EnableWindow(control->GetHWND(), enabled ? TRUE : FALSE);
        ::InvalidateRect(control->GetHWND(), nullptr, FALSE);
    }
}

bool IsEnabled(const CJOVWnd* control) {
    return control && control->GetHWND() && ::IsWindowEnabled(control->GetHWND());
}

void SetFixedHeight(CJOVWnd* control, int height) {
    // Only containers keep the height; a stack's Arrange then uses it instead of the container's
    // own size.
    if (auto* container = dynamic_cast<CJOVContainer*>(control)) {
        container->fixedHeight = height;
    }
    // The window keeps its position and width; only the height changes.
    if (control && control->GetHWND()) {
        RECT r{};
        ::GetWindowRect(control->GetHWND(), &r);
        ::SetWindowPos(control->GetHWND(), nullptr, 0, 0, r.right - r.left, height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace skinui

LRESULT CJOVContainer::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // A nonzero lParam means the command came from a child control, not a menu or accelerator.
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
        return 0;
    }
    return CJOVPane::HandleMessage(msg, wParam, lParam);
}

void CJOVTabLayout::OnCreate() {
    // One page per child element that names a known type, as CreateChildren
    // would make them; their windows come later.
    pages_.clear();
    // Only children whose TYPE the factory knows become pages, so page indices match the controls
    // CreateChildren would make.
    for (const CJOVSkinElement* child = element_ ? element_->GetFirstChild() : nullptr; child;
         child = child->GetNextSibling()) {
        if (!child->IsComment() && factory_ && factory_->Find(child->GetString(L"TYPE"))) {
            pages_.push_back(Page{child});
        }
    }
    // The skin's SELECTEDID picks the first page, 0 by default; an out-of-range value is ignored
    // by SelectItem and nothing is shown.
    SelectItem(element_ ? element_->GetInt(L"SELECTEDID", 0) : 0);
}

bool CJOVTabLayout::IsItemBuilt(int index) const {
    // An index out of range counts as not built.
    return index >= 0 && index < GetCount() && pages_[static_cast<std::size_t>(index)].built;
}

CJOVWnd* CJOVTabLayout::GetItemAt(int index) {
    // Pages are child windows, so nothing is built before the layout has its own window.
    if (index < 0 || index >= GetCount() || !hwnd_) {
        return nullptr;
    }
    Page& page = pages_[static_cast<std::size_t>(index)];
    if (!page.built) {
        // A failed page keeps a null window, and later calls return that null without trying
        // again.
        page.built = true;  // once, even when the page cannot be made
        page.wnd = CreateHiddenControl(page.element);
        if (page.wnd) {
            AppendChild(page.wnd);
            if (onBuilt_) {
                // The callback runs after the page is attached, so it can look up controls inside
                // it.
                onBuilt_(index, page.wnd);
            }
        }
    }
    return page.wnd;
}

int CJOVTabLayout::FindUnbuiltItemHolding(const std::wstring& name) const {
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        // Built pages are skipped: their controls are already reachable through FindBuiltControl.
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
    // Only the selected page is built here; others without windows are skipped by the show loop
    // below.
    current_ = index;
    GetItemAt(index);
    for (int i = 0; i < GetCount(); ++i) {
        const CJOVWnd* page = pages_[static_cast<std::size_t>(i)].wnd;
        if (page && page->GetHWND()) {
            ::ShowWindow(page->GetHWND(), i == index ? SW_SHOWNA : SW_HIDE);
        }
    }
    // RDW_ALLCHILDREN repaints the pages too, not just the layout's own area.
    if (hwnd_) {
        ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
    return true;
}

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
        // A column count below 1 becomes 1, as ArrangeStack would treat it.
        columns_ = std::max(1, element->GetInt(L"COLUMNS", 1));
        padding_ = element->GetInt(L"PADDING", 0);
        vScroll_ = element->GetBool(L"VSCROLL", false);
    }
}

bool CJOVStackLayout::Add(CJOVWnd* item) {
    // The item must already be a child window of this layout; otherwise it is deleted, so the
    // caller gives up ownership either way.
    if (!item || !item->GetHWND() || ::GetParent(item->GetHWND()) != hwnd_) {
        delete item;
        return false;
    }
    // Appended last, so the item takes the final place in the stack.
    AppendChild(item);
    Arrange();
    return true;
}

bool CJOVStackLayout::Remove(CJOVWnd* item) {
    const bool removed = RemoveChild(item);
    if (removed) {
        Arrange();
    }
    return removed;
}

void CJOVStackLayout::RemoveAll() {
    // Removes the head until none is left; the scroll offset goes back to the top.
    while (firstChild_) {
        RemoveChild(firstChild_);
    }
    offset_ = 0;
    Arrange();
}

// Counted by walking the list on each call; children without a window count here although Arrange
// skips them.
int CJOVStackLayout::GetCount() const {
    int n = 0;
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
    // An index past the end gives null.
    for (int i = 0; c && i < index; ++i) {
        c = c->GetNextSiblingWnd();
    }
    return c;
}

void CJOVStackLayout::SetColumns(int columns) {
    columns_ = std::max(1, columns);
    Arrange();
}

void CJOVStackLayout::Arrange() {
    if (!hwnd_) {
        return;
    }
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    std::vector<skinui::StackItem> items;
    std::vector<CJOVWnd*> windows;
    // Children without a window are skipped; items and windows grow together so rects[i] belongs
    // to windows[i].
    for (CJOVWnd* c = firstChild_; c; c = c->GetNextSiblingWnd()) {
        if (!c->GetHWND()) {
            continue;
        }
        skinui::StackItem item{c->GetSize().first, c->GetSize().second};
        // A nonzero fixed height overrides the container's own height.
        if (auto* container = dynamic_cast<CJOVContainer*>(c); container && container->fixedHeight) {
            item.height = container->fixedHeight;
        }
        items.push_back(item);
        windows.push_back(c);
    }
    const skinui::StackLayout layout =
        skinui::ArrangeStack(mode_, client.right, client.bottom, items, columns_, padding_);
    // Content is measured along the stacking direction; tile layouts scroll vertically like
    // vertical ones.
    content_ = mode_ == skinui::StackMode::kHorizontal ? layout.contentWidth : layout.contentHeight;
    // A bar appears only when scrolling is on, the layout is not horizontal and the content is
    // taller than the client area.
    const bool bar = vScroll_ && mode_ != skinui::StackMode::kHorizontal && content_ > client.bottom;
    // Content 500 in a client 200 high keeps the offset within 0..300; without a bar it returns to
    // 0.
    offset_ = bar ? skinui::ClampScroll(offset_, content_, client.bottom) : 0;
    if (vScroll_) {
        // Range 0..content-1 with a page of the client height: 500 and 200 give thumb positions
        // 0..300, matching the clamped offset.
        SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                        bar ? content_ - 1 : 0, static_cast<UINT>(bar ? client.bottom : 0),
                        offset_, 0};
        ::SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
        ::ShowScrollBar(hwnd_, SB_VERT, bar ? TRUE : FALSE);
        ::ShowScrollBar(hwnd_, SB_HORZ, FALSE);
    }
    // All moves go in one batch; if a DeferWindowPos fails the handle becomes null, the remaining
    // moves are skipped and EndDeferWindowPos is not called.
    HDWP defer = ::BeginDeferWindowPos(static_cast<int>(windows.size()));
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const skinui::SkinRect& r = layout.rects[i];
        if (defer) {
            // Each item is moved up by the scroll offset, so the content scrolls under the client
            // area.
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
    // The offset may leave its range here; Arrange clamps it back.
    offset_ += delta;
    Arrange();
}

LRESULT CJOVStackLayout::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SIZE:
            // The size is stored before arranging so it reflects the new client area.
            width_ = LOWORD(lParam);
            height_ = HIWORD(lParam);
            Arrange();
            return 0;
        case WM_MOUSEWHEEL:
            if (vScroll_) {
                // One notch away from the user (delta 120) gives -30, scrolling up 30 pixels;
                // integer division drops partial deltas, so 60 scrolls nothing.
                ScrollBy(-GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 30);
            }
            return 0;
        case WM_VSCROLL: {
            RECT client{};
            ::GetClientRect(hwnd_, &client);
            switch (LOWORD(wParam)) {
                case SB_LINEUP: ScrollBy(-30); break;
                case SB_LINEDOWN: ScrollBy(30); break;
                // A page is the client height.
                case SB_PAGEUP: ScrollBy(-client.bottom); break;
                case SB_PAGEDOWN: ScrollBy(client.bottom); break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: {
                    SCROLLINFO info{sizeof(info), SIF_TRACKPOS, 0, 0, 0, 0, 0};
                    ::GetScrollInfo(hwnd_, SB_VERT, &info);
                    // The absolute thumb position becomes a relative step from the current offset.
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
    // Called even without an element, so the icon always matches the current state.
    SetCheck(selected_);
}

void CJOVOption::SetCheck(bool checked) {
    // The look is the icon, not a selected frame strip: the state index
    // stays that of a plain button.
    selected_ = checked;
    // Without a selected icon the normal one is shown in both states.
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
            // Only BST_CHECKED checks; BST_INDETERMINATE unchecks.
            SetCheck(wParam == BST_CHECKED);
            return 0;
        case WM_LBUTTONUP: {
            // The system button sends BN_CLICKED from this message when it was
            // pressed here and released inside: flip first, so the click's
            // receiver reads the new state.
            const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            RECT client{};
            ::GetClientRect(hwnd_, &client);
            // Capture means the press started here; release inside the enabled control flips the
            // state before the base class reacts.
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
    // Every state colour gets the same value, so the label looks the same in every state.
    std::fill(std::begin(titleLook_.colors), std::end(titleLook_.colors), argb);
    if (hwnd_) {
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

void CJOVLabel::SetBkImage(const std::wstring& file) {
    background_.file = file;
    background_.image = file.empty() ? nullptr : skinui::SkinImage(file);
    if (hwnd_) {
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

void CJOVTextEdit::ParseAttributes(const CJOVSkinElement* element) {
    CJOVEdit::ParseAttributes(element);
    // No element means no password mode.
    password_ = element && element->GetBool(L"PASSWORD", false);
}

LRESULT CJOVTextEdit::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The system limit leaves WM_SETTEXT alone: a text set from outside is
    // cut like a typed or pasted one.
    if (msg == WM_SETTEXT && lParam && maxCount_ > 0) {
        const auto* text = reinterpret_cast<const wchar_t*>(lParam);
        const std::size_t length = std::wcslen(text);
        if (length > static_cast<std::size_t>(maxCount_)) {
            // The shortened copy lives until the base handler returns, so the pointer passed on
            // stays valid.
            const std::wstring cut(text, static_cast<std::size_t>(maxCount_));
            return CJOVEdit::HandleMessage(msg, wParam, reinterpret_cast<LPARAM>(cut.c_str()));
        }
    }
    return CJOVEdit::HandleMessage(msg, wParam, lParam);
}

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
        // A colour of 0 means no colour of its own: painting then stays with the base progress
        // bar.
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
    // Fully transparent black cannot be chosen, since 0 falls back to the base painting.
    if (msg == WM_PAINT && foreColor_) {
        PaintWith([this](HDC dc) {
            DrawOverParent(dc, [this](HDC mem, const RECT& client) {
                const skinui::SkinQuad& grid = background_.grid;
                skinui::DrawImageGrid(mem, background_.image, 0, 1, client, grid);
                // The fill area is the client minus the background grid's margins.
                const skinui::SkinRect inner{grid.left, grid.top, client.right - grid.right,
                                             client.bottom - grid.bottom};
                const skinui::SkinRect fill = skinui::ProgressFill(
                    inner, model_.Displayed(), model_.Minimum(), model_.Maximum(), vertical_);
                // Nothing is filled at the minimum or when the fill rectangle is empty.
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
