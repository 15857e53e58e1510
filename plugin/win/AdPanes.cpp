#include "AdPanes.h"

#include <cwctype>
#include <exception>

#include "FunctionControl.h"
#include "HostProtocol.h"
#include "media/JOVBrowserWnd.h"
#include "controls/JOVButton.h"
#include "media/JOVNetImg.h"
#include "document/JOVSkinElement.h"
#include "PaneUtil.h"
#include "PluginState.h"
#include "base/SkinText.h"

namespace {

constexpr int kCnzzRequestId = 1;
constexpr int kPlRequestId = 2;
constexpr int kStatRequestId = 1000;
constexpr int kSiteRequestId = 10;

// A page of the alternative strip; it adds nothing to the browser control.
class CJOVBrowser_SHHZ : public CJOVBrowserWnd {};

// Appends `control` to `parent` and creates its window; the object is freed
// when no window could be made.
template <typename T>
T* CreateIn(CJOVWnd* parent, std::unique_ptr<T> control, const CJOVSkinElement* element) {
    if (!parent || !element) {
        return nullptr;
    }
    control->SetControlFactory(parent->GetControlFactory());
    control->SetFunctionControl(parent->GetFunctionControl());
    T* raw = control.get();
    parent->AppendChild(control.release());
    if (!raw->Create(parent->GetHWND(), element)) {
        parent->RemoveChild(raw);
        delete raw;
        return nullptr;
    }
    return raw;
}

bool IsLinkButton(CJOVWnd* wnd) {
    auto* button = dynamic_cast<CJOVButton*>(wnd);
    if (!button || !button->GetElement() || button->userData.empty()) {
        return false;
    }
    std::wstring type = button->GetElement()->GetString(L"TYPE");
    for (wchar_t& c : type) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return type.find(L"button") != std::wstring::npos;
}

void OpenLink(const std::wstring& link) {
    if (plugin::CFastStateManager* manager = plugin::StateManager()) {
        manager->OpenLink(link);
    }
}

void GiveFunctionControl(CJOVWnd* pane) {
    if (!pane->GetFunctionControl()) {
        pane->SetFunctionControl(plugin::FunctionControl());
    }
}

}  // namespace

bool HandlePictureClick(CPluginPane* pane, LPARAM lParam, bool giveControl) {
    const auto* notify = reinterpret_cast<const JOVNetImgNotify*>(lParam);
    if (!notify || notify->hdr.code != 0 ||
        !dynamic_cast<CJOVNetImg*>(CJOVWnd::FromHandle(notify->hdr.hwndFrom))) {
        return false;
    }
    if (giveControl) {
        GiveFunctionControl(pane);
        CPluginPane::HideSystemBox();
    }
    // The host gets the link also when it is empty (an entry without one).
    OpenLink(notify->link ? notify->link : L"");
    return true;
}

CJOVNetImg* CreatePicture(CJOVWnd* parent, const CJOVSkinElement* element) {
    return CreateIn(parent, std::make_unique<CJOVNetImg>(), element);
}

// Service tiles: a grid of three columns of pictures.

LRESULT CPane_Right_NorvixService::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY && HandlePictureClick(this, lParam, true)) {
        return 0;
    }
    return CPluginPane::HandleMessage(msg, wParam, lParam);
}

bool CPane_Right_NorvixService::OnClick(HWND child) {
    CJOVWnd* clicked = FindChildByHandle(child);
    if (IsLinkButton(clicked)) {
        OpenLink(static_cast<CJOVButton*>(clicked)->userData);
        return true;
    }
    return CPluginPane::OnClick(child);
}

void CPane_Right_NorvixService::SetItems(const std::vector<plugin::ContentItem>& items) {
    const CJOVSkinElement* tile = element_ ? element_->FindPath(L"PANE_RIGHT_SERVICE/SERVICEITEM") : nullptr;
    for (std::size_t i = 0; i < items.size() && tile; ++i) {
        CJOVNetImg* picture = CreatePicture(this, tile);
        if (!picture) {
            return;
        }
        picture->SetPicture(items[i].picture, items[i].link);
        picture->SetTitle(items[i].title);
        const plugin::Point p = plugin::ServiceTilePosition(static_cast<int>(i));
        plugin::MoveWnd(picture, p.x, p.y);
        plugin::ShowWnd(picture, true);
    }
}

// Collapsing a strip to a band and back.

void CStripCollapse::Toggle(CJOVWnd* strip) {
    const HWND parent = strip && strip->GetHWND() ? ::GetParent(strip->GetHWND()) : nullptr;
    if (!parent) {
        return;
    }
    RECT r{};
    ::GetClientRect(parent, &r);
    if (operatorButton_) {
        operatorButton_->SetToggleable(expanded_);
    }
    plugin::MoveWnd(strip, 0, plugin::StripTop(r.bottom, !expanded_));
    expanded_ = !expanded_;
}

// The rotator strip.

CPane_ScrollAD::CPane_ScrollAD() : BaseThread(L"JOVFast picture strip") {}

CPane_ScrollAD::~CPane_ScrollAD() {
    StopAndJoin();
}

CJOVWnd* CPane_ScrollAD::CreateControl(const CJOVSkinElement* element) {
    if (element && !element->IsComment() && element->GetName() == L"NETIMG") {
        auto picture = std::make_unique<CJOVNetImg>();
        picture->SetControlFactory(GetControlFactory());
        picture->SetFunctionControl(GetFunctionControl());
        picture->Create(hwnd_, element);
        rotator_ = picture.get();
        return picture.release();
    }
    return CPluginPane::CreateControl(element);
}

void CPane_ScrollAD::OnCreate() {
    CPluginPane::OnCreate();
    operatorButton_ = FindDescendant(L"BUTTON_OPERATOR");
    if (element_) {
        adId_ = element_->GetString(L"ADID");
    }
    extraHeaders_ = plugin::Config().feeds.cnzzHeaders;
    BaseThread::Start();
}

DWORD CPane_ScrollAD::Run() {
    const plugin::FeedConfig& feeds = plugin::Config().feeds;
    switch (plugin::ProviderFor(feeds.adModel)) {
        case plugin::AdProvider::None:
            break;
        case plugin::AdProvider::Cnzz:
            Request(kCnzzRequestId, plugin::CnzzInfoUrl(feeds.cnzzInfoUrl, adId_, CurrentScreenAndTime()),
                    extraHeaders_);
            break;
        case plugin::AdProvider::Pl:
            Request(kPlRequestId, plugin::PlAdUrl(feeds.plAdInfoUrl, adId_));
            break;
    }
    return 0;
}

LRESULT CPane_ScrollAD::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if ((msg == skinui::kJOVHttpMsgComplete || msg == skinui::kJOVHttpMsgProgress) &&
        HandleHttpMessage(msg, wParam, lParam)) {
        return 0;
    }
    if (msg == WM_NOTIFY && HandlePictureClick(this, lParam, true)) {
        return 0;
    }
    return CPluginPane::HandleMessage(msg, wParam, lParam);
}

bool CPane_ScrollAD::OnClick(HWND child) {
    if (operatorButton_ && operatorButton_->GetHWND() == child) {
        GiveFunctionControl(this);
        CPluginPane::HideSystemBox();
        Toggle(this);
        return true;
    }
    return CPluginPane::OnClick(child);
}

void CPane_ScrollAD::OnRequestComplete(int status, CJOVHttpRequest* request) {
    if (!request) {
        return;
    }
    const int id = request->GetId();
    const std::wstring text = request->GetResult();
    RemoveRequest(request);
    if (status != skinui::kJOVHttpOk) {
        return;
    }
    // Nothing a reply holds may end the host.
    try {
        if (id == kCnzzRequestId) {
            OnCnzzReply(text);
        } else if (id == kPlRequestId) {
            OnPlReply(text);
        }
    } catch (const std::exception&) {
        plugin::Trace(L"picture strip: reply dropped");
    }
}

void CPane_ScrollAD::OnCnzzReply(const std::wstring& text) {
    const plugin::CnzzReply reply = plugin::ReadCnzzReply(text, adId_, plugin::CnzzCaption::Title);
    if (!reply.usable) {
        return;
    }
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    for (std::size_t k = 0; k < reply.entries.size(); ++k) {
        const plugin::CnzzEntry& entry = reply.entries[k];
        if (!entry.siteAddress.empty()) {
            Request(kSiteRequestId + static_cast<int>(k), entry.siteAddress);
        }
        pairs.emplace_back(entry.picture, entry.link);
    }
    if (pairs.empty()) {
        return;
    }
    if (rotator_) {
        rotator_->SetList(plugin::BuildRotatorList(pairs));
    }
    const plugin::FeedConfig& feeds = plugin::Config().feeds;
    Request(kStatRequestId,
            plugin::CnzzStatUrl(feeds.cnzzStatUrl, adId_, reply, reply.JoinedIds(), CurrentScreenAndTime()),
            extraHeaders_);
}

void CPane_ScrollAD::OnPlReply(const std::wstring& text) {
    const plugin::FeedReply reply = plugin::ReadFeedReply(text);
    if (!reply.usable || reply.entries.empty() || !reply.entries.front().materialsUsable) {
        return;
    }
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    for (const plugin::FeedMaterial& m : reply.entries.front().materials) {
        pairs.emplace_back(m.picture, m.link);
    }
    if (rotator_) {
        rotator_->SetList(plugin::BuildRotatorList(pairs));
    }
}

// The alternative strip.

CJOVWnd* CPane_ScrollAD_SHHZ::CreateControl(const CJOVSkinElement* element) {
    if (element && !element->IsComment() && element->GetName() == L"PANE_SHOWAD") {
        auto pane = std::make_unique<CPane_ScrollAD_SHHZ_ShowAD>();
        pane->SetControlFactory(GetControlFactory());
        pane->SetFunctionControl(GetFunctionControl());
        pane->Create(hwnd_, element);
        showPane_ = pane.get();
        return pane.release();
    }
    return CPluginPane::CreateControl(element);
}

void CPane_ScrollAD_SHHZ::OnCreate() {
    CPluginPane::OnCreate();
    operatorButton_ = FindDescendant(L"BUTTON_OPERATOR");
}

bool CPane_ScrollAD_SHHZ::OnClick(HWND child) {
    if (operatorButton_ && operatorButton_->GetHWND() == child) {
        Toggle(this);
        return true;
    }
    return CPluginPane::OnClick(child);
}

CPane_ScrollAD_SHHZ_ShowAD::CPane_ScrollAD_SHHZ_ShowAD() : BaseThread(L"JOVFast page strip") {}

CPane_ScrollAD_SHHZ_ShowAD::~CPane_ScrollAD_SHHZ_ShowAD() {
    StopAndJoin();
}

void CPane_ScrollAD_SHHZ_ShowAD::OnCreate() {
    if (element_) {
        adId_ = element_->GetString(L"ADID");
    }
    extraHeaders_ = plugin::Config().feeds.cnzzHeaders;
    // The view and page-button templates are copied per entry, never shown
    // themselves; the other children are created as the skin describes them.
    for (const CJOVSkinElement* child = element_ ? element_->GetFirstChild() : nullptr; child;
         child = child->GetNextSibling()) {
        const std::wstring& name = child->GetName();
        if (name == L"NETIMG" || name == L"BROWSER_AD" || name == L"BUTTON_BTN") {
            continue;
        }
        if (CJOVWnd* control = CreateControl(child)) {
            AppendChild(control);
        }
    }
    BaseThread::Start();
}

DWORD CPane_ScrollAD_SHHZ_ShowAD::Run() {
    const plugin::FeedConfig& feeds = plugin::Config().feeds;
    if (plugin::ProviderFor(feeds.adModel) == plugin::AdProvider::Cnzz) {
        Request(kCnzzRequestId, plugin::CnzzInfoUrl(feeds.cnzzInfoUrl, adId_, CurrentScreenAndTime()),
                extraHeaders_);
    }
    return 0;
}

void CPane_ScrollAD_SHHZ_ShowAD::OnRequestComplete(int status, CJOVHttpRequest* request) {
    if (!request) {
        return;
    }
    const int id = request->GetId();
    const std::wstring text = request->GetResult();
    RemoveRequest(request);
    if (id != kCnzzRequestId) {
        return;
    }
    try {
        BuildEntries(status == skinui::kJOVHttpOk ? &text : nullptr);
    } catch (const std::exception&) {
        plugin::Trace(L"page strip: reply dropped");
    }
}

void CPane_ScrollAD_SHHZ_ShowAD::BuildEntries(const std::wstring* cnzzReply) {
    if (built_ || !element_) {
        return;
    }
    built_ = true;
    struct Entry {
        bool page;
        std::wstring address;
        std::wstring link;
    };
    std::vector<Entry> entries;
    if (cnzzReply) {
        const plugin::CnzzReply reply = plugin::ReadCnzzReply(*cnzzReply, adId_, plugin::CnzzCaption::Title);
        for (const plugin::CnzzEntry& e : reply.entries) {
            entries.push_back({false, e.picture, e.link});
        }
    }
    const plugin::FeedConfig& feeds = plugin::Config().feeds;
    if (feeds.hasPages) {
        for (std::wstring& address : plugin::PageAddresses(feeds.pageUrl, feeds.pageIds)) {
            entries.push_back({true, std::move(address), {}});
        }
    }
    if (entries.size() > plugin::kMaxFeedItems) {
        entries.resize(plugin::kMaxFeedItems);
    }
    const CJOVSkinElement* pictureTemplate = element_->FindPath(L"PANE_SHOWAD/NETIMG");
    const CJOVSkinElement* pageTemplate = element_->FindPath(L"PANE_SHOWAD/BROWSER_AD");
    const CJOVSkinElement* buttonTemplate = element_->FindPath(L"PANE_SHOWAD/BUTTON_BTN");
    for (const Entry& entry : entries) {
        CJOVWnd* view = nullptr;
        if (!entry.page) {
            CJOVNetImg* picture = CreatePicture(this, pictureTemplate);
            if (picture) {
                picture->SetPicture(entry.address, entry.link);
                plugin::ShowWnd(picture, true);
            }
            view = picture;
        } else {
            CJOVBrowser_SHHZ* browser = CreateIn(this, std::make_unique<CJOVBrowser_SHHZ>(), pageTemplate);
            if (browser) {
                browser->Navigate(entry.address);
                plugin::ShowWnd(browser, false);
            }
            view = browser;
        }
        if (!view) {
            continue;
        }
        plugin::MoveWnd(view, 0, 0);
        views_.push_back(view);
        CJOVWnd* button = buttonTemplate ? CJOVWnd::CreateControl(buttonTemplate) : nullptr;
        if (button) {
            AppendChild(button);
            // Above the views, which clip their siblings: new children start
            // at the bottom of the z-order.
            ::SetWindowPos(button->GetHWND(), HWND_TOP, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        }
        buttons_.push_back(button);
    }
    ::PostMessageW(hwnd_, kLayoutMessage, 0, 0);
}

void CPane_ScrollAD_SHHZ_ShowAD::LayoutButtons() {
    const HWND parent = hwnd_ ? ::GetParent(hwnd_) : nullptr;
    if (!parent) {
        return;
    }
    RECT r{};
    ::GetClientRect(parent, &r);
    const int n = static_cast<int>(buttons_.size());
    for (int i = 0; i < n; ++i) {
        const plugin::Point p = plugin::PageButtonPosition(i, n, r.right);
        plugin::MoveWnd(buttons_[static_cast<std::size_t>(i)], p.x, p.y);
    }
}

void CPane_ScrollAD_SHHZ_ShowAD::ShowEntry() {
    for (std::size_t j = 0; j < views_.size(); ++j) {
        const bool current = static_cast<int>(j) == current_;
        plugin::ShowWnd(views_[j], current);
        if (CJOVWnd* button = buttons_[j]) {
            button->SetToggleable(current);
        }
    }
}

bool CPane_ScrollAD_SHHZ_ShowAD::OnTimer(UINT_PTR id) {
    if (id != kRotateTimer) {
        return CPluginPane::OnTimer(id);
    }
    current_ = plugin::NextView(current_, static_cast<int>(views_.size()));
    ShowEntry();
    return true;
}

LRESULT CPane_ScrollAD_SHHZ_ShowAD::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if ((msg == skinui::kJOVHttpMsgComplete || msg == skinui::kJOVHttpMsgProgress) &&
        HandleHttpMessage(msg, wParam, lParam)) {
        return 0;
    }
    switch (msg) {
        case kLayoutMessage:
            LayoutButtons();
            ShowEntry();
            ::SetTimer(hwnd_, kRotateTimer, kRotateMs, nullptr);
            return 0;
        case WM_NOTIFY:
            if (HandlePictureClick(this, lParam, false)) {
                return 0;
            }
            break;
        case WM_COMMAND: {
            const WORD code = HIWORD(wParam);
            if (lParam != 0 && (code == JOV_BN_HOVER || code == JOV_BN_LEAVE)) {
                for (std::size_t i = 0; i < buttons_.size(); ++i) {
                    if (buttons_[i] && buttons_[i]->GetHWND() == reinterpret_cast<HWND>(lParam)) {
                        if (code == JOV_BN_HOVER) {
                            current_ = static_cast<int>(i);
                            ShowEntry();
                            ::KillTimer(hwnd_, kRotateTimer);
                        } else {
                            ::SetTimer(hwnd_, kRotateTimer, kRotateMs, nullptr);
                        }
                        return 0;
                    }
                }
            }
            break;
        }
        default:
            break;
    }
    return CPluginPane::HandleMessage(msg, wParam, lParam);
}

// Creation and the beacon.

std::unique_ptr<CJOVWnd> CreateAdPane(const CJOVSkinElement* element) {
    const std::wstring& name = element->GetName();
    if (name == L"PANE_LEFT_BOOTOM") {
        std::wstring type = element->GetString(L"ADTYPE");
        if (type.empty()) {
            type = L"1";
        }
        if (type == L"1") {
            return std::make_unique<CPane_ScrollAD>();
        }
        if (type == L"2") {
            return std::make_unique<CPane_ScrollAD_SHHZ>();
        }
        return nullptr;
    }
    if (skinui::EqualsIgnoringCase(name, L"PANE_RIGHT_SERVICE")) {
        return std::make_unique<CPane_Right_NorvixService>();
    }
    return nullptr;
}

void CreateBeacon(CMainFrame* frame) {
    const plugin::FeedConfig& feeds = plugin::Config().feeds;
    const CJOVSkinElement* element = frame && frame->GetElement()
                                         ? frame->GetElement()->FindPath(L"MAIN/LINEZINGITEM")
                                         : nullptr;
    if (!element || !feeds.hasBeacon || feeds.beaconUrl.empty()) {
        return;
    }
    if (CJOVNetImg* beacon = CreatePicture(frame, element)) {
        beacon->SetPicture(feeds.beaconUrl, L"");
        ::SetWindowPos(beacon->GetHWND(), nullptr, 1, 1, 1, 1, SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    }
}

void ShowPictureContent(const plugin::ContentLists& lists) {
    if (auto* pane = dynamic_cast<CPane_Right_NorvixService*>(
            plugin::MainFrame() ? plugin::MainFrame()->FindDescendant(L"PANE_RIGHT_SERVICE") : nullptr)) {
        pane->SetItems(lists.serviceTiles);
    }
}
