/*
 * Drives the picture panes: a grid of service tiles, a rotator strip that fetches its picture list
 * on a worker thread, a collapsible strip, a hidden beacon picture and the hand-off of content.
 * The strip's Run issues one HTTP request, chosen by the configured provider. The reply comes back
 * as a window message and is parsed into picture and link pairs for the rotator; a Cnzz reply also
 * fires site and statistics requests.
 */
#include "AdPanes.h"

#include <exception>

#include "JOVButton.h"
#include "JOVLayouts.h"
#include "JOVNetImg.h"
#include "JOVSkinElement.h"
#include "PaneUtil.h"
#include "PictureLinks.h"

namespace {

// Request ids tell replies apart in OnRequestComplete. Only ids 1 and 2 are parsed, so statistics
// and site replies (1000, and 10 upward) are only removed.
constexpr int kCnzzRequestId = 1;
constexpr int kPlRequestId = 2;
constexpr int kStatRequestId = 1000;
constexpr int kSiteRequestId = 10;

}  // namespace

// Service tiles: a grid of three columns of pictures.

LRESULT CPane_Right_NorvixService::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Picture clicks arrive as WM_NOTIFY and are consumed here before the base pane sees them.
    if (msg == WM_NOTIFY && plugin::HandlePictureClick(*this, lParam, true)) {
        return 0;
    }
    return CPluginPane::HandleMessage(msg, wParam, lParam);
}

bool CPane_Right_NorvixService::OnClick(HWND child) {
    // A link button opens its userData text through the pane context; any other child goes to the
    // base pane.
    CJOVWnd* clicked = FindChildByHandle(child);
    if (plugin::IsLinkButton(clicked)) {
        plugin::OpenLink(context_, static_cast<CJOVButton*>(clicked)->userData);
        return true;
    }
    return CPluginPane::OnClick(child);
}

void CPane_Right_NorvixService::SetItems(const std::vector<plugin::ContentItem>& items) {
    const CJOVSkinElement* tile =
        element_ ? element_->FindPath(L"PANE_RIGHT_SERVICE/SERVICEITEM") : nullptr;
    // The tile element is looked up once, and without it nothing is created. A failed
    // CreatePicture stops the loop and keeps the tiles already placed. Each position depends only
    // on the index.
    for (std::size_t i = 0; i < items.size() && tile; ++i) {
        CJOVNetImg* picture = plugin::CreatePicture(this, tile);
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
    // The strip's position is worked out against its parent's client height; with no window or no
    // parent nothing moves.
    const HWND parent = strip && strip->GetHWND() ? ::GetParent(strip->GetHWND()) : nullptr;
    if (!parent) {
        return;
    }
    RECT r{};
    ::GetClientRect(parent, &r);
    if (operatorButton_) {
        // The operator button's toggle flag is set from the state before the flip, while StripTop
        // receives the state after it.
        operatorButton_->SetToggleable(expanded_);
    }
    plugin::MoveWnd(strip, 0, plugin::StripTop(r.bottom, !expanded_));
    expanded_ = !expanded_;
}

// The rotator strip.

CPane_ScrollAD::CPane_ScrollAD(const plugin::PaneContext& context)
    : CPluginPane(context), BaseThread(L"JOVFast picture strip") {}

// Joining the worker first keeps Run from using adId_ or extraHeaders_ after they are destroyed.
CPane_ScrollAD::~CPane_ScrollAD() {
    StopAndJoin();
}

void CPane_ScrollAD::OnCreate() {
    CPluginPane::OnCreate();
    rotator_ = BindChild<CJOVNetImg>(this, L"NETIMG");
    operatorButton_ = FindDescendant(L"BUTTON_OPERATOR");
    // adId_ and the headers are set before the thread starts, so Run reads them already filled.
    if (element_) {
        adId_ = element_->GetString(L"ADID");
    }
    extraHeaders_ = Config().feeds.cnzzHeaders;
    BaseThread::Start();
}

DWORD CPane_ScrollAD::Run() {
    const plugin::FeedConfig& feeds = Config().feeds;
    // Runs on the worker thread and issues at most one request; the None provider issues none.
    switch (plugin::ProviderFor(feeds.adModel)) {
        case plugin::AdProvider::None:
            break;
        case plugin::AdProvider::Cnzz:
            Request(kCnzzRequestId,
                    plugin::CnzzInfoUrl(feeds.cnzzInfoUrl, adId_, plugin::CurrentScreenAndTime()),
                    extraHeaders_);
            break;
        case plugin::AdProvider::Pl:
            Request(kPlRequestId, plugin::PlAdUrl(feeds.plAdInfoUrl, adId_));
            break;
    }
    return 0;
}

LRESULT CPane_ScrollAD::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // HTTP completion and progress messages go to HandleHttpMessage first, and fall through only
    // when it does not take them.
    if ((msg == skinui::kJOVHttpMsgComplete || msg == skinui::kJOVHttpMsgProgress) &&
        HandleHttpMessage(msg, wParam, lParam)) {
        return 0;
    }
    if (msg == WM_NOTIFY && plugin::HandlePictureClick(*this, lParam, true)) {
        return 0;
    }
    return CPluginPane::HandleMessage(msg, wParam, lParam);
}

bool CPane_ScrollAD::OnClick(HWND child) {
    // Before the collapse, the function control is ensured and the system box hidden, in that
    // order.
    if (operatorButton_ && operatorButton_->GetHWND() == child) {
        EnsureFunctionControl();
        HideSystemBox();
        Toggle(this);
        return true;
    }
    return CPluginPane::OnClick(child);
}

void CPane_ScrollAD::OnRequestComplete(int status, CJOVHttpRequest* request) {
    if (!request) {
        return;
    }
    // The id and text are copied before RemoveRequest, so nothing of the request is used after it.
    // A non-OK status still removes the request and changes nothing shown.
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
    // Site ids follow the entry index: entries 0 and 2 with addresses give ids 10 and 12 even when
    // entry 1 has none. Every entry still adds its pair.
    for (std::size_t k = 0; k < reply.entries.size(); ++k) {
        const plugin::CnzzEntry& entry = reply.entries[k];
        if (!entry.siteAddress.empty()) {
            Request(kSiteRequestId + static_cast<int>(k), entry.siteAddress);
        }
        pairs.emplace_back(entry.picture, entry.link);
    }
    // With no entries the rotator keeps its list and no statistics request is sent.
    if (pairs.empty()) {
        return;
    }
    if (rotator_) {
        rotator_->SetList(plugin::BuildRotatorList(pairs));
    }
    const plugin::FeedConfig& feeds = Config().feeds;
    Request(kStatRequestId,
            plugin::CnzzStatUrl(feeds.cnzzStatUrl, adId_, reply, reply.JoinedIds(),
                                plugin::CurrentScreenAndTime()),
            extraHeaders_);
}

void CPane_ScrollAD::OnPlReply(const std::wstring& text) {
    const plugin::FeedReply reply = plugin::ReadFeedReply(text);
    // Only the first entry's materials are used, and only when that entry marks them usable.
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

// The beacon and the content.

void CreateBeacon(CJOVWnd* frame, const plugin::FeedConfig& feeds) {
    const CJOVSkinElement* element = frame && frame->GetElement()
                                         ? frame->GetElement()->FindPath(L"MAIN/LINEZINGITEM")
                                         : nullptr;
    // Without the frame's element, the beacon flag or a URL, no beacon is created.
    if (!element || !feeds.hasBeacon || feeds.beaconUrl.empty()) {
        return;
    }
    if (CJOVNetImg* beacon = plugin::CreatePicture(frame, element)) {
        // The picture gets the beacon URL and no link, but it is placed at (1, 1), sized 1 by 1
        // and hidden, so it never shows.
        beacon->SetPicture(feeds.beaconUrl, L"");
        ::SetWindowPos(beacon->GetHWND(), nullptr, 1, 1, 1, 1,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    }
}

void ShowPictureContent(CJOVWnd* root, const plugin::ContentLists& lists) {
    // The cast yields null when the control is missing or of another type, and then the tiles are
    // skipped.
    if (auto* pane = dynamic_cast<CPane_Right_NorvixService*>(
            skinui::FindBuiltControl(root, L"PANE_RIGHT_SERVICE"))) {
        pane->SetItems(lists.serviceTiles);
    }
}
