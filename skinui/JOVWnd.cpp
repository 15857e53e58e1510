#include "JOVWnd.h"

#include <objidl.h>

#include <gdiplus.h>

#include <map>

#include "JOVButton.h"
#include "JOVDraw.h"
#include "JOVEdit.h"
#include "JOVGif.h"
#include "JOVListControls.h"
#include "JOVPane.h"
#include "JOVProgressBar.h"
#include "JOVSkinElement.h"
#include "JOVStatic.h"
#include "JOVWndSkin.h"
#include "SkinText.h"
#include "win/SkinNameProp.h"

namespace {

constexpr wchar_t kObjectProp[] = L"WndX";

// The system procedure behind each superclass, by engine class name.
std::map<std::wstring, WNDPROC>& BaseProcs() {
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
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::RemovePropW(hwnd_, kObjectProp);
        ::DestroyWindow(hwnd_);
    }
    hwnd_ = nullptr;
    ReleaseBackground();
    if (brush_) {
        ::DeleteObject(brush_);
    }
}

DWORD CJOVWnd::GetStyle() {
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
    maxSize_ = e->GetPair(L"MAXSIZE", size_);
    position_ = e->GetQuad(L"POSITION");
    if (position_ == skinui::SkinQuad{}) {
        position_ = e->GetQuad(L"POS");
    }
    padding_ = e->GetQuad(L"PADDING");
    grid_ = e->GetQuad(L"GRID");
    bgFile_ = e->GetString(L"BGFILE");
    bgCount_ = e->GetInt(L"BGCOUNT", bgCount_);
    selected_ = e->GetBool(L"SELECT", false);
    bgColor_ = e->GetColor(L"BGCOLOR", 0);
    round_ = e->GetPair(L"ROUND");
    movable_ = e->GetBool(L"MOVE", false);
    resizable_ = e->GetBool(L"RESIZE", false);
    title_ = e->GetString(L"TITLE");
    titleSize_ = e->GetPair(L"TITLE_SIZE");
    titlePosition_ = e->GetQuad(L"TITLE_POSITION");
    const int font = e->GetInt(L"TITLE_FONT", 0);
    titleFonts_[0] = font;
    titleFonts_[1] = e->GetInt(L"TITLE_FONT_H", font);
    titleFonts_[2] = e->GetInt(L"TITLE_FONT_P", font);
    titleFonts_[3] = e->GetInt(L"TITLE_FONT_D", font);
    const int fontSn = e->GetInt(L"TITLE_FONT_SN", font);
    titleFonts_[4] = fontSn;
    titleFonts_[5] = e->GetInt(L"TITLE_FONT_SH", fontSn);
    titleFonts_[6] = e->GetInt(L"TITLE_FONT_SP", fontSn);
    titleFonts_[7] = e->GetInt(L"TITLE_FONT_SD", fontSn);
    const std::uint32_t color = e->GetColor(L"TITLE_COLOR", 0);
    titleColors_[0] = color;
    titleColors_[1] = e->GetColor(L"TITLE_COLOR_H", color);
    titleColors_[2] = e->GetColor(L"TITLE_COLOR_P", color);
    titleColors_[3] = e->GetColor(L"TITLE_COLOR_D", color);
    const std::uint32_t colorSn = e->GetColor(L"TITLE_COLOR_SN", color);
    titleColors_[4] = colorSn;
    titleColors_[5] = e->GetColor(L"TITLE_COLOR_SH", colorSn);
    titleColors_[6] = e->GetColor(L"TITLE_COLOR_SP", colorSn);
    titleColors_[7] = e->GetColor(L"TITLE_COLOR_SD", colorSn);
    lineSpacing_ = e->GetInt(L"TITLE_LINESPACING", 0);
    charSpacing_ = e->GetInt(L"TITLE_CHARSPACING", 0);
    const std::wstring align = e->GetString(L"TITLE_ALIGN");
    align_ = align == L"LEFT" ? 0 : align == L"CENTER" ? 1 : align == L"RIGHT" ? 2 : defaultAlign_;
    multiLine_ = e->GetBool(L"TITLE_MULTLINE", false);
    iconFile_ = e->GetString(L"ICON_BGFILE");
    iconPosition_ = e->GetQuad(L"ICON_POSITION");
    iconSize_ = e->GetPair(L"ICON_SIZE");
    funcId_ = e->GetString(L"FUNC_ID");
    visible_ = e->GetBool(L"VISIBLE", true);
    password_ = e->GetBool(L"PASSWORD", true);
    if (!bgImage_ && !bgFile_.empty()) {
        bgImage_ = skinui::SkinImage(bgFile_);
    }
    if (!iconImage_ && !iconFile_.empty()) {
        iconImage_ = skinui::SkinImage(iconFile_);
    }
}

CJOVWnd* CJOVWnd::CreateControl(const CJOVSkinElement* e) {
    if (!e || e->IsComment()) {
        return nullptr;
    }
    const std::wstring type = e->GetString(L"TYPE");
    using skinui::EqualsIgnoringCase;
    CJOVWnd* control = nullptr;
    if (EqualsIgnoringCase(type, L"static")) {
        control = new CJOVStatic();
    } else if (EqualsIgnoringCase(type, L"button")) {
        control = new CJOVButton();
    } else if (EqualsIgnoringCase(type, L"child")) {
        auto* pane = new CJOVPane();
        pane->SetFunctionControl(functionControl_);
        control = pane;
    } else if (EqualsIgnoringCase(type, L"edit")) {
        control = new CJOVEdit();
    } else if (EqualsIgnoringCase(type, L"combobox")) {
        control = new CJOVComboBox();
    } else if (EqualsIgnoringCase(type, L"STATICGIF")) {
        control = new CJOVGif();
    } else if (EqualsIgnoringCase(type, L"LISTVIEW")) {
        control = new CJOVListView();
    } else if (EqualsIgnoringCase(type, L"PROGRESS")) {
        control = new CJOVProgressBar();
    }
    if (!control) {
        return nullptr;
    }
    control->parent_ = this;  // panes find their function control through it
    control->Create(hwnd_, e);
    return control;
}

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
            return false;
        }
        baseProc_ = wc.lpfnWndProc;
        wc.lpfnWndProc = ControlProc;
        wc.hInstance = instance;
        wc.lpszClassName = className;
        wc.style = GetClassStyle();
        if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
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
    return ::RegisterClassExW(&wc) || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CJOVWnd::CreateNative(DWORD exStyle, DWORD style, HWND parent, int x, int y, int w, int h) {
    if (!RegisterWindowClass()) {
        return nullptr;
    }
    width_ = w;
    height_ = h;
    const HMENU id =
        (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(0)) : nullptr;
    ::CreateWindowExW(exStyle, GetWindowClassName(), title_.c_str(), style, x, y, w, h, parent, id,
                      skinui::SkinInstance(), this);
    OnAfterCreate();
    return hwnd_;
}

HWND CJOVWnd::Create(HWND parent, const CJOVSkinElement* element) {
    element_ = element;
    ParseAttributes(element);
    RECT container{};
    if (parent) {
        ::GetClientRect(parent, &container);
    }
    const skinui::SkinRect r = skinui::LayoutRect(skinui::ToSkinRect(container), size_, position_);
    return CreateNative(0, GetStyle() | extraStyle_, parent, r.left, r.top, r.Width(), r.Height());
}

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

LRESULT CALLBACK CJOVWnd::WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CJOVWnd* obj = nullptr;
    if (msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        obj = static_cast<CJOVWnd*>(cs->lpCreateParams);
        if (obj) {
            ::SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(obj));
            obj->hwnd_ = wnd;
            win::SetSkinNameProp(wnd, obj->name_.c_str());
        }
    } else {
        obj = reinterpret_cast<CJOVWnd*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
    }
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
    LRESULT routed = 0;
    if (RouteToChild(msg, wParam, lParam, routed)) {
        return routed;
    }
    return obj->HandleMessage(msg, wParam, lParam);
}

LRESULT CALLBACK CJOVWnd::ControlProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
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
    return obj->HandleMessage(msg, wParam, lParam);
}

LRESULT CJOVWnd::CallBase(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::CallWindowProcW(baseProc_ ? baseProc_ : ::DefWindowProcW, hwnd_, msg, wParam, lParam);
}

LRESULT CJOVWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_JOV_PARENT_BACKGROUND) {
        const HDC target = reinterpret_cast<HDC>(wParam);
        const HWND child = reinterpret_cast<HWND>(lParam);
        if (!backgroundDC_ || !target || !child) {
            return 0;
        }
        RECT r{};
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
        ::BitBlt(target, 0, 0, r.right - r.left, r.bottom - r.top, backgroundDC_, r.left, r.top,
                 SRCCOPY);
        return 1;
    }
    if (msg == WM_ENABLE) {
        disabled_ = wParam == FALSE;
        UpdateState();
    }
    return CallBase(msg, wParam, lParam);
}

CJOVWnd* CJOVWnd::FindChild(std::wstring_view path) const {
    const std::size_t slash = path.size() > 1 ? path.find(L'/', 1) : std::wstring_view::npos;
    if (slash != std::wstring_view::npos) {
        const std::wstring_view head = path.substr(0, slash);
        const std::wstring_view rest = path.substr(slash + 1);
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

void CJOVWnd::UpdateState() {
    stateIndex_ = skinui::StateIndex({disabled_, pressed_, hover_, toggleable_, selected_});
}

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

RECT CJOVWnd::ClientRect() const {
    RECT r{};
    if (hwnd_) {
        ::GetClientRect(hwnd_, &r);
    }
    return r;
}

bool CJOVWnd::BorrowParentBackground(HDC dc) {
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
    skinui::PaintBuffer buffer(target, client.right, client.bottom);
    if (!buffer.Valid()) {
        return false;
    }
    const HDC mem = buffer.Get();
    if (!BorrowParentBackground(mem) && needBackground) {
        return false;
    }
    drawOn(mem, client);
    ::BitBlt(target, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    return true;
}

void CJOVWnd::PaintWith(const std::function<void(HDC)>& paint) {
    PAINTSTRUCT ps;
    const HDC dc = ::BeginPaint(hwnd_, &ps);
    paint(dc);
    ::EndPaint(hwnd_, &ps);
}

void CJOVWnd::DropCaptionAndClip() {
    LONG_PTR style = ::GetWindowLongPtrW(hwnd_, GWL_STYLE);
    style = (style & ~static_cast<LONG_PTR>(WS_CAPTION)) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    ::SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
}

void skinui::StartCaptionDrag(HWND wnd, LPARAM clientPoint) {
    POINT pt{static_cast<short>(LOWORD(clientPoint)), static_cast<short>(HIWORD(clientPoint))};
    ::ClientToScreen(wnd, &pt);
    ::PostMessageW(wnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pt.x, pt.y));
}

bool CJOVWnd::HandleTopLevelCommon(UINT msg, WPARAM wParam, LPARAM lParam, SIZE minTrack,
                                   LRESULT* result) {
    switch (msg) {
        case WM_ERASEBKGND:
        case WM_NCCALCSIZE:
            *result = 1;
            return true;
        case WM_NCPAINT:
        case WM_DESTROY:
            *result = 0;
            return true;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMaxSize = {
                ::GetSystemMetrics(SM_CXFULLSCREEN),
                ::GetSystemMetrics(SM_CYFULLSCREEN) + ::GetSystemMetrics(SM_CYCAPTION)};
            info->ptMaxPosition = {0, 0};
            info->ptMinTrackSize = {minTrack.cx, minTrack.cy};
            *result = 0;
            return true;
        }
        case WM_NCACTIVATE:
            if (::IsIconic(hwnd_)) {
                return false;  // default processing
            }
            *result = wParam ? FALSE : TRUE;
            return true;
        case WM_LBUTTONDOWN:
            skinui::StartCaptionDrag(hwnd_, lParam);
            *result = 0;
            return true;
        default:
            return false;
    }
}

void CJOVWnd::ReleaseBackground() {
    if (backgroundDC_) {
        ::SelectObject(backgroundDC_, backgroundOldBitmap_);
        ::DeleteDC(backgroundDC_);
        backgroundDC_ = nullptr;
    }
    if (backgroundBitmap_) {
        ::DeleteObject(backgroundBitmap_);
        backgroundBitmap_ = nullptr;
    }
    backgroundWidth_ = backgroundHeight_ = 0;
}

void CJOVWnd::StoreBackground(HDC dc, int width, int height) {
    if (!backgroundDC_ || width != backgroundWidth_ || height != backgroundHeight_) {
        ReleaseBackground();
        backgroundDC_ = ::CreateCompatibleDC(dc);
        backgroundBitmap_ = ::CreateCompatibleBitmap(dc, width, height);
        if (!backgroundDC_ || !backgroundBitmap_) {
            ReleaseBackground();
            return;
        }
        backgroundOldBitmap_ = ::SelectObject(backgroundDC_, backgroundBitmap_);
        backgroundWidth_ = width;
        backgroundHeight_ = height;
    }
    ::BitBlt(backgroundDC_, 0, 0, width, height, dc, 0, 0, SRCCOPY);
}

HFONT CJOVWnd::StateFont() const {
    return skinui::SkinFont(titleFonts_[stateIndex_ & 7]);
}

std::uint32_t CJOVWnd::StateColor() const {
    return titleColors_[stateIndex_ & 7];
}

void CJOVWnd::DrawIcon(HDC dc, const RECT& client) {
    if (!iconImage_) {
        return;
    }
    const auto box = skinui::LayoutRect(skinui::ToSkinRect(client), iconSize_, iconPosition_);
    skinui::DrawImageGrid(dc, iconImage_, 0, 1, skinui::ToRect(box), {});
}

void CJOVWnd::DrawTitle(HDC dc, const RECT& client, UINT format) {
    if (title_.empty()) {
        return;
    }
    const RECT box =
        skinui::ToRect(skinui::LayoutRect(skinui::ToSkinRect(client), titleSize_, titlePosition_));
    if (multiLine_) {
        skinui::DrawMultiLine(dc, title_, box, StateFont(), StateColor(), lineSpacing_,
                              charSpacing_);
    } else {
        skinui::DrawSingleLine(dc, title_, box, StateFont(), StateColor(),
                               static_cast<UINT>(align_) | format);
    }
}

void CJOVWnd::SetRoundRegion(int width, int height) {
    if (!hwnd_) {
        return;
    }
    const auto pieces =
        skinui::WindowRegionPieces(width, height, round_, ::IsZoomed(hwnd_) != FALSE);
    const auto& a = pieces.top;
    const auto& b = pieces.bottom;
    const HRGN top = ::CreateRoundRectRgn(a.rect.left, a.rect.top, a.rect.right, a.rect.bottom,
                                          a.corner, a.corner);
    const HRGN bottom = ::CreateRoundRectRgn(b.rect.left, b.rect.top, b.rect.right, b.rect.bottom,
                                             b.corner, b.corner);
    ::CombineRgn(top, top, bottom, RGN_OR);
    ::DeleteObject(bottom);
    if (!::SetWindowRgn(hwnd_, top, TRUE)) {  // the system owns the region on success
        ::DeleteObject(top);
    }
}
