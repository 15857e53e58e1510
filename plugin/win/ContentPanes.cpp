/*
 * Fills the content panes with controls copied from their skin template elements and runs the text
 * advertisement slots. ShowContent finds each pane below the root by name and hands it its lists,
 * and each SetItems creates buttons or pictures from templates, sets their caption and link, then
 * places and shows them. A text slot reads its ADID in OnCreate and starts its worker, whose Run
 * only issues the provider's request. The reply arrives as an HTTP message on the slot's own
 * window, passes through OnRequestComplete to the subclass's OnReply, and is shown by ShowAd.
 * Clicks on link buttons reach the host through CContentPane::OnClick.
 */
#include "ContentPanes.h"

#include <algorithm>
#include <cwctype>
#include <exception>

#include "JOVLayouts.h"
#include "JOVNetImg.h"
#include "JOVSkinElement.h"
#include "PaneUtil.h"
#include "PictureLinks.h"

namespace {

// Only a reply with this id goes on to OnReply; the stat and site requests are sent and their
// replies are dropped.
constexpr int kAdRequestId = 1;
constexpr int kStatRequestId = 1000;
constexpr int kSiteRequestId = 10;

// Acts only on buttons, so a null or non-button control is ignored; the link kept in userData is
// what OnClick later hands to the host.
void SetButton(CJOVWnd* wnd, const std::wstring& text, const std::wstring& link) {
    if (auto* button = dynamic_cast<CJOVButton*>(wnd)) {
        button->userData = link;
        button->SetTitle(text);
        ::InvalidateRect(button->GetHWND(), nullptr, FALSE);
    }
}

// The control's window size; zero by zero when the control or its window is missing.
SIZE TemplateSize(const CJOVWnd* wnd) {
    RECT r{};
    if (wnd && wnd->GetHWND()) {
        ::GetWindowRect(wnd->GetHWND(), &r);
    }
    return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

// Shared click handling.

bool CContentPane::OnClick(HWND child) {
    EnsureFunctionControl();
    HideSystemBox();
    CJOVWnd* clicked = FindChildByHandle(child);
    // A link button consumes the click by opening its link; any other control goes to the base
    // handling.
    if (plugin::IsLinkButton(clicked)) {
        plugin::OpenLink(context_, static_cast<CJOVButton*>(clicked)->userData);
        return true;
    }
    return CPluginPane::OnClick(child);
}

CJOVWnd* CContentPane::CreateFromTemplate(std::wstring_view path) {
    // Null when the pane has no element or the path is missing; callers skip that control.
    const CJOVSkinElement* element = element_ ? element_->FindPath(path) : nullptr;
    if (!element) {
        return nullptr;
    }
    // The templates are written hidden; the copies are shown when placed.
    CJOVWnd* control = CJOVWnd::CreateControl(element);
    if (control) {
        AppendChild(control);
    }
    return control;
}

// Activity links: a title button (narrowed for new items, with the new icon
// after it) and a second button with the same link, one row each.
void CPane_Right_JCHD::SetItems(const std::vector<plugin::ContentItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const plugin::ContentItem& item = items[i];
        CJOVWnd* title = CreateFromTemplate(L"PANE_RIGHT_JCHD/JCHD_ITEM");
        // Every row uses the same template, so a missing one ends all remaining rows, not just
        // this one.
        if (!title) {
            return;
        }
        SetButton(title, item.title, item.link);
        const SIZE size = TemplateSize(title);
        // The row index, the new flag and the template width give the row's y, the title's width
        // and the places of the icon and the second button.
        const plugin::ActivityRow row =
            plugin::ActivityRowFor(static_cast<int>(i), item.title, item.isNew, size.cx);
        if (row.showIcon) {
            if (CJOVWnd* icon = CreateFromTemplate(L"PANE_RIGHT_JCHD/STATIC_ICON")) {
                plugin::MoveWnd(icon, row.icon.x, row.icon.y);
                plugin::ShowWnd(icon, true);
            }
        }
        ::SetWindowPos(title->GetHWND(), nullptr, 1, row.y, row.width, size.cy,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        plugin::ShowWnd(title, true);
        // The second button shows no caption and repeats the title's link.
        if (CJOVWnd* second = CreateFromTemplate(L"PANE_RIGHT_JCHD/JCHD_ITEM1")) {
            SetButton(second, L"", item.link);
            plugin::MoveWnd(second, row.second.x, row.second.y);
            plugin::ShowWnd(second, true);
        }
    }
}

// Text links: at most two, where their templates stand.
void CPane_Right_AdText::SetItems(const std::vector<plugin::ContentItem>& items) {
    // The templates array has two entries, indexed by the same counter as the items.
    const wchar_t* templates[2] = {L"PANE_RIGHT_TEXT/BUTTON_ITEM", L"PANE_RIGHT_TEXT/BUTTON_ITEM1"};
    for (int i = 0; i < plugin::TextLinkCount(items.size()); ++i) {
        if (CJOVWnd* button = CreateFromTemplate(templates[i])) {
            // Each caption gets a middle dot prefixed to the item's title.
            SetButton(button, L"· " + items[i].title, items[i].link);
            plugin::ShowWnd(button, true);
        }
    }
}

// The boosted pane's movie links and game tiles (two at most of each).
void CPane_Fast_Fasted_ZXArea::SetItems(const std::vector<plugin::ContentItem>& movies,
                                        const std::vector<plugin::ContentItem>& games) {
    for (int i = 0; i < plugin::MovieCount(movies.size()); ++i) {
        if (CJOVWnd* button = CreateFromTemplate(L"PANE_FAST_ZXAREA/MOVIE_ITEM")) {
            SetButton(button, movies[i].title, movies[i].link);
            const plugin::Point p = plugin::MoviePosition(i);
            plugin::MoveWnd(button, p.x, p.y);
            plugin::ShowWnd(button, true);
        }
    }
    // Game tiles are pictures built by CreatePicture from this element, not copies from
    // CreateFromTemplate; without the element the game loop is skipped.
    const CJOVSkinElement* tile =
        element_ ? element_->FindPath(L"PANE_FAST_ZXAREA/GAMEITEM") : nullptr;
    for (int i = 0; tile && i < plugin::GameCount(games.size()); ++i) {
        if (CJOVNetImg* picture = plugin::CreatePicture(this, tile)) {
            picture->SetPicture(games[i].picture, games[i].link);
            const plugin::Point p = plugin::GamePosition(i);
            plugin::MoveWnd(picture, p.x, p.y);
            plugin::ShowWnd(picture, true);
        }
    }
}

LRESULT CPane_Fast_Fasted_ZXArea::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // A picture's click notification is consumed here when HandlePictureClick handles it;
    // everything else goes to the base pane.
    if (msg == WM_NOTIFY && plugin::HandlePictureClick(*this, lParam, true)) {
        return 0;
    }
    return CContentPane::HandleMessage(msg, wParam, lParam);
}

// The text slots.

std::unique_ptr<CJOVWnd> CreateTextAdSlot(const plugin::PaneContext& context) {
    // The configured adModel picks the slot class; with no provider the result is null and the
    // element stays a plain button.
    switch (plugin::ProviderFor(context.config.feeds.adModel)) {
        case plugin::AdProvider::Cnzz:
            return std::make_unique<CBaiDuTextAd>(context);
        case plugin::AdProvider::Pl:
            return std::make_unique<CJOVTextAd>(context);
        case plugin::AdProvider::None:
            break;
    }
    return nullptr;
}

CTextAdSlot::CTextAdSlot(const plugin::PaneContext& context)
    : BaseThread(L"JOVFast text advertisement"), context_(context) {}

CTextAdSlot::~CTextAdSlot() {
    // The worker only builds the address and starts the request; it ends
    // before the slot (and its request list) goes away.
    StopAndJoin();
}

void CTextAdSlot::OnCreate() {
    if (element_) {
        // Read before the worker starts, because Run builds its address from adId_; without an
        // element the id stays empty.
        adId_ = element_->GetString(L"ADID");
    }
    BaseThread::Start();
}

LRESULT CTextAdSlot::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The HTTP layer reports to this slot's own window (GetOwnerWindow), so completions are
    // handled here on the UI thread.
    if ((msg == skinui::kJOVHttpMsgComplete || msg == skinui::kJOVHttpMsgProgress) &&
        HandleHttpMessage(msg, wParam, lParam)) {
        return 0;
    }
    return CJOVButton::HandleMessage(msg, wParam, lParam);
}

void CTextAdSlot::OnRequestComplete(int status, CJOVHttpRequest* request) {
    if (!request) {
        return;
    }
    // Id and result are copied before RemoveRequest, so nothing of the request is used once it
    // leaves the list.
    const int id = request->GetId();
    const std::wstring text = request->GetResult();
    RemoveRequest(request);
    // Failed advertisement requests and every stat or site reply end here.
    if (id != kAdRequestId || status != skinui::kJOVHttpOk) {
        return;
    }
    // Nothing a reply holds may end the host.
    try {
        OnReply(text);
    } catch (const std::exception&) {
        plugin::Trace(L"text advertisement: reply dropped");
    }
}

void CTextAdSlot::ShowAd(const std::wstring& caption, const std::wstring& link) {
    userData = link;
    SetTitle(caption);
    // The height stays the template's; the width comes from TextAdWidth of the caption and the
    // template width, and SWP_SHOWWINDOW shows the slot.
    const skinui::SkinPair size = GetSize();
    const RECT at = plugin::RectInParent(this);
    ::SetWindowPos(hwnd_, nullptr, at.left, at.top, plugin::TextAdWidth(caption, size.first),
                   size.second, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

DWORD CBaiDuTextAd::Run() {
    const plugin::FeedConfig& feeds = Feeds();
    Request(kAdRequestId,
            plugin::CnzzInfoUrl(feeds.cnzzInfoUrl, adId_, plugin::CurrentScreenAndTime()),
            feeds.cnzzHeaders);
    return 0;
}

void CBaiDuTextAd::OnReply(const std::wstring& text) {
    const plugin::CnzzReply reply = plugin::ReadCnzzReply(text, adId_, plugin::CnzzCaption::Text);
    // Null when the reply holds no entry for this slot, which then stays as it was.
    const plugin::CnzzEntry* slot = plugin::TextSlotEntry(reply);
    if (!slot) {
        return;
    }
    const plugin::CnzzEntry& entry = *slot;
    ShowAd(entry.caption, entry.link);
    const plugin::FeedConfig& feeds = Feeds();
    // The site address is requested only when the entry gives one; its reply is dropped by
    // OnRequestComplete.
    if (!entry.siteAddress.empty()) {
        Request(kSiteRequestId, entry.siteAddress);
    }
    // The stat request follows each shown entry, with the reply's data, the entry id and the
    // current screen and time.
    Request(kStatRequestId,
            plugin::CnzzStatUrl(feeds.cnzzStatUrl, adId_, reply, entry.id,
                                plugin::CurrentScreenAndTime()),
            feeds.cnzzHeaders);
}

DWORD CJOVTextAd::Run() {
    Request(kAdRequestId, plugin::PlAdUrl(Feeds().plAdInfoUrl, adId_));
    return 0;
}

void CJOVTextAd::OnReply(const std::wstring& text) {
    const plugin::FeedReply reply = plugin::ReadFeedReply(text);
    if (!reply.usable) {
        return;
    }
    const plugin::TextSlotView view = plugin::TextSlotFor(reply, GetSize().first);
    // A reply the slot should not show leaves it untouched.
    if (!view.shown) {
        return;
    }
    ShowAd(view.text, view.link);
    if (!view.newIcon) {
        return;
    }
    // The new icon right after the slot, in the slot's own pane.
    auto* pane = dynamic_cast<CContentPane*>(GetParentWnd());
    // The icon is created on the first reply that needs it and reused afterwards, so repeated
    // replies never add a second one.
    if (!newIcon_) {
        const CJOVSkinElement* icon =
            pane && pane->GetElement()
                ? pane->GetElement()->FindPath(L"PANE_LEFT_TOP_AD/STATIC_ICON")
                : nullptr;
        if (CJOVWnd* made = icon ? pane->CJOVWnd::CreateControl(icon) : nullptr) {
            pane->AppendChild(made);
            newIcon_ = made;
        }
    }
    if (newIcon_) {
        const RECT at = plugin::RectInParent(this);
        // Placed newIconX pixels right of the slot's left edge and 2 pixels above its top, in the
        // pane's coordinates.
        plugin::MoveWnd(newIcon_, at.left + view.newIconX, at.top - 2);
        plugin::ShowWnd(newIcon_, true);
    }
}

void ShowContent(CJOVWnd* root, const plugin::ContentLists& lists) {
    if (!root) {
        return;
    }
    // A pane that is missing or of another class gives a null cast and is skipped.
    auto find = [root](const wchar_t* name) { return skinui::FindBuiltControl(root, name); };
    if (auto* pane = dynamic_cast<CPane_Right_JCHD*>(find(L"PANE_RIGHT_JCHD"))) {
        pane->SetItems(lists.activities);
    }
    if (auto* pane = dynamic_cast<CPane_Right_AdText*>(find(L"PANE_RIGHT_TEXT"))) {
        pane->SetItems(lists.textLinks);
    }
    if (auto* pane = dynamic_cast<CPane_Fast_Fasted_ZXArea*>(find(L"PANE_FAST_ZXAREA"))) {
        pane->SetItems(lists.movies, lists.games);
    }
}
