/*
 * Builds and rotates the alternative strip of pictures and pages. The outer pane toggles on its
 * operator button and binds the show pane. The show pane creates its fixed children, then starts a
 * worker that requests the entry list when the provider is Cnzz. The reply comes back through the
 * pane's window, and BuildEntries turns the Cnzz pictures and the configured page addresses into
 * one view and one page button per entry, made from skin templates. A posted layout message then
 * places the buttons, shows the current entry and starts rotation; hovering a button holds its
 * entry until the pointer leaves.
 */
#include "PageStrip.h"

#include <exception>

#include "JOVBrowserWnd.h"
#include "JOVButton.h"
#include "JOVNetImg.h"
#include "JOVSkinElement.h"
#include "PaneUtil.h"
#include "PictureLinks.h"

namespace {

// Id of the one request the worker sends; replies with any other id are dropped.
constexpr int kCnzzRequestId = 1;

// A page of the alternative strip; it adds nothing to the browser control.
class CJOVBrowser_SHHZ : public CJOVBrowserWnd {};

}  // namespace

// The alternative strip.

void CPane_ScrollAD_SHHZ::OnCreate() {
    CPluginPane::OnCreate();
    // Bound after the base creation, which builds the children it looks up.
    showPane_ = BindChild<CPane_ScrollAD_SHHZ_ShowAD>(this, L"PANE_SHOWAD");
    operatorButton_ = FindDescendant(L"BUTTON_OPERATOR");
}

bool CPane_ScrollAD_SHHZ::OnClick(HWND child) {
    if (operatorButton_ && operatorButton_->GetHWND() == child) {
        // A click on the operator button is consumed here and goes no further.
        Toggle(this);
        return true;
    }
    return CPluginPane::OnClick(child);
}

CPane_ScrollAD_SHHZ_ShowAD::CPane_ScrollAD_SHHZ_ShowAD(const plugin::PaneContext& context)
    : CPluginPane(context), BaseThread(L"JOVFast page strip") {}

CPane_ScrollAD_SHHZ_ShowAD::~CPane_ScrollAD_SHHZ_ShowAD() {
    // Run reads adId_ and extraHeaders_, so the worker has to be finished before these fields are
    // destroyed.
    StopAndJoin();
}

void CPane_ScrollAD_SHHZ_ShowAD::OnCreate() {
    // Both fields are set before BaseThread::Start below, so the worker sees them filled.
    if (element_) {
        adId_ = element_->GetString(L"ADID");
    }
    extraHeaders_ = Config().feeds.cnzzHeaders;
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
    const plugin::FeedConfig& feeds = Config().feeds;
    // Other providers send no request, so no reply arrives and BuildEntries is not reached from
    // here.
    if (plugin::ProviderFor(feeds.adModel) == plugin::AdProvider::Cnzz) {
        Request(kCnzzRequestId,
                plugin::CnzzInfoUrl(feeds.cnzzInfoUrl, adId_, plugin::CurrentScreenAndTime()),
                extraHeaders_);
    }
    return 0;
}

void CPane_ScrollAD_SHHZ_ShowAD::OnRequestComplete(int status, CJOVHttpRequest* request) {
    if (!request) {
        return;
    }
    const int id = request->GetId();
    // The id and text are copied out before RemoveRequest, and the request is not read after it.
    const std::wstring text = request->GetResult();
    RemoveRequest(request);
    if (id != kCnzzRequestId) {
        return;
    }
    try {
        // A failed status still builds the strip without Cnzz pictures, so configured pages can
        // still show. If parsing throws, built_ is already set, so the strip stays empty.
        BuildEntries(status == skinui::kJOVHttpOk ? &text : nullptr);
    } catch (const std::exception&) {
        plugin::Trace(L"page strip: reply dropped");
    }
}

void CPane_ScrollAD_SHHZ_ShowAD::BuildEntries(const std::wstring* cnzzReply) {
    // Runs at most once, so a second reply is ignored. It needs the skin element for the
    // templates.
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
        const plugin::CnzzReply reply =
            plugin::ReadCnzzReply(*cnzzReply, adId_, plugin::CnzzCaption::Title);
        for (const plugin::CnzzEntry& e : reply.entries) {
            entries.push_back({false, e.picture, e.link});
        }
    }
    const plugin::FeedConfig& feeds = Config().feeds;
    if (feeds.hasPages) {
        for (std::wstring& address : plugin::PageAddresses(feeds.pageUrl, feeds.pageIds)) {
            entries.push_back({true, std::move(address), {}});
        }
    }
    // Pictures are added first, so trimming drops pages before pictures. If the limit were 6, five
    // pictures and three pages would keep all five pictures and only the first page.
    if (entries.size() > plugin::kMaxFeedItems) {
        entries.resize(plugin::kMaxFeedItems);
    }
    const CJOVSkinElement* pictureTemplate = element_->FindPath(L"PANE_SHOWAD/NETIMG");
    const CJOVSkinElement* pageTemplate = element_->FindPath(L"PANE_SHOWAD/BROWSER_AD");
    const CJOVSkinElement* buttonTemplate = element_->FindPath(L"PANE_SHOWAD/BUTTON_BTN");
    for (const Entry& entry : entries) {
        CJOVWnd* view = nullptr;
        if (!entry.page) {
            CJOVNetImg* picture = plugin::CreatePicture(this, pictureTemplate);
            if (picture) {
                picture->SetPicture(entry.address, entry.link);
                plugin::ShowWnd(picture, true);
            }
            view = picture;
        } else {
            CJOVBrowser_SHHZ* browser =
                plugin::CreateIn(this, std::make_unique<CJOVBrowser_SHHZ>(), pageTemplate);
            if (browser) {
                browser->Navigate(entry.address);
                // Pages start hidden; ShowEntry later shows only the current one.
                plugin::ShowWnd(browser, false);
            }
            view = browser;
        }
        // An entry whose view could not be created gets no button either.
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
        // Pushed even when null, so buttons_[j] always pairs with views_[j]. ShowEntry checks the
        // button for null.
        buttons_.push_back(button);
    }
    ::PostMessageW(hwnd_, kLayoutMessage, 0, 0);
}

// Positions depend on the parent's client width, so this reruns when the frame lays out again
// through FollowStripLayout.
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
        // current_ is the index shown. Every other view is hidden, and only the current button is
        // toggleable.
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
    // NextView gets the view count, so an empty strip passes 0.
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
        // Posted at the end of BuildEntries, so layout and the rotation timer start only once the
        // views exist.
        case kLayoutMessage:
            LayoutButtons();
            ShowEntry();
            ::SetTimer(hwnd_, kRotateTimer, kRotateMs, nullptr);
            return 0;
        case WM_NOTIFY:
            if (plugin::HandlePictureClick(*this, lParam, false)) {
                return 0;
            }
            break;
        case WM_COMMAND: {
            const WORD code = HIWORD(wParam);
            // Only hover and leave notifications from one of the page buttons are taken. Hover
            // shows that entry and stops rotation; leave restarts the timer from a full interval.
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

void FollowStripLayout(CJOVWnd* strip) {
    // Does nothing unless the strip is the alternative strip and has a show pane.
    if (auto* pages = dynamic_cast<CPane_ScrollAD_SHHZ*>(strip)) {
        if (CPane_ScrollAD_SHHZ_ShowAD* show = pages->GetShowPane()) {
            show->LayoutButtons();
        }
    }
}
