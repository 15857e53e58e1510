#include "PanesLeft.h"

#include "PaneUtil.h"

using plugin::IsWnd;
using plugin::SetWndText;
using plugin::ShowWnd;

void CPane_FastSpeed_Btn::OnCreate() {
    CPluginPane::OnCreate();
    startButton = FindChild(L"BUTTON_StartFast");
    speedTestButton = FindChild(L"BUTTON_StartSpeed");
}

// The regional panes.

void CPane_Fast_Regional::OnCreate() {
    CPluginPane::OnCreate();
    info = FindChild(L"STATIC_INFO");
    queryLinks[0] = FindChild(L"QUERY_ITEM1");
    queryLinks[1] = FindChild(L"QUERY_ITEM2");
}

void CPane_Fast_Regional::RefreshRegion(plugin::UserStatus& user) {
    SetWndText(info, plugin::RegionInfoText(user.realRateText));
}

void CPane_Fast_NotFast_CQ_KDXF::OnCreate() {
    CPluginPane::OnCreate();
    questionButton = BindChild<CButtonXFQuestion>(this, L"BUTTON_QUESTION");
    info = FindChild(L"STATIC_INFO");
    info1 = FindChild(L"STATIC_INFO1");
    renewButton = FindChild(L"BUTTON_LJXF");
}

void CPane_Fast_NotFast_CQ_KDXF::ShowExpiry(int toEndDays) {
    const plugin::ExpiryText text = plugin::ExpiryTextFor(toEndDays);
    SetWndText(info, text.text);
    if (!info || !info->GetHWND()) {
        return;
    }
    const RECT r = plugin::RectInParent(info);
    ::SetWindowPos(info->GetHWND(), nullptr, r.left, r.top, text.width, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    auto width = [](const CJOVWnd* wnd) {
        const RECT w = plugin::RectInParent(wnd);
        return static_cast<int>(w.right - w.left);
    };
    const plugin::RenewalRow row =
        plugin::RenewalRowFor(r.left, text.width, width(renewButton), width(info1));
    // Each keeps its own row (y); only x follows the text.
    plugin::MoveWnd(renewButton, row.buttonX, plugin::RectInParent(renewButton).top);
    plugin::MoveWnd(info1, row.secondTextX, plugin::RectInParent(info1).top);
    plugin::MoveWnd(questionButton, row.questionX, plugin::RectInParent(questionButton).top);
}

void CPane_Fast_NotFast_CQ::OnCreate() {
    CPane_Fast_Regional::OnCreate();
    renewalPane = BindChild<CPane_Fast_NotFast_CQ_KDXF>(this, L"PANE_KDXF");
    tooltip = FindChild(L"STATIC_TOOLTIP");
}

LRESULT CPane_Fast_NotFast_CQ::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == skinui::kJOVHttpMsgComplete || msg == skinui::kJOVHttpMsgProgress) {
        if (HandleHttpMessage(msg, wParam, lParam)) {
            return 0;
        }
    }
    return CPane_Fast_Regional::HandleMessage(msg, wParam, lParam);
}

void CPane_Fast_NotFast_CQ::HideRows() {
    ShowWnd(info, false);
    ShowWnd(queryLinks[0], false);
    ShowWnd(queryLinks[1], false);
    ShowWnd(renewalPane, false);
}

void CPane_Fast_NotFast_CQ::RefreshRegion(plugin::UserStatus& user) {
    HideRows();
    CPane_Fast_Regional::RefreshRegion(user);
    const plugin::FastConfig& config = Config();
    plugin::CFastStateManager* manager = StateManager();
    if (!config.hasLanExpireUrl || !manager) {
        // Without the query the rows would stay hidden: show the normal view.
        ShowView(plugin::ExpiryView::Normal);
        return;
    }
    const std::wstring url = plugin::LanExpireUrl(config.lanExpireUrl, manager->GetLan());
    if (!Request(kExpiryRequestId, url)) {
        ShowView(plugin::ExpiryView::Normal);
    }
}

void CPane_Fast_NotFast_CQ::OnRequestComplete(int status, CJOVHttpRequest* request) {
    if (!request) {
        return;
    }
    const int id = request->GetId();
    const std::wstring body = request->GetResult();
    RemoveRequest(request);
    if (id != kExpiryRequestId) {
        return;
    }
    const plugin::ExpiryAnswer answer = plugin::ReadExpiryReply(status == skinui::kJOVHttpOk, body);
    ShowView(answer.view);
    if (answer.view == plugin::ExpiryView::Renewal && renewalPane) {
        renewalPane->ShowExpiry(answer.toEndDays);
    }
}

void CPane_Fast_NotFast_CQ::ShowView(plugin::ExpiryView view) {
    HideRows();
    const int y = plugin::InfoRowY(view);
    for (CJOVWnd* row : {info, queryLinks[0], queryLinks[1]}) {
        plugin::MoveWnd(row, plugin::RectInParent(row).left, y);
        ShowWnd(row, true);
    }
    if (view == plugin::ExpiryView::Renewal) {
        ShowWnd(renewalPane, true);
    }
}

void CPane_Fast_NotFast_ProductInfo::OnCreate() {
    CPluginPane::OnCreate();
    statusOff = FindChild(L"STATIC_STATU_OFF");
    statusOn = FindChild(L"STATIC_STATU_ON");
    name = FindChild(L"STATIC_NAME");
    info = FindChild(L"STATIC_INFO");
}

void CPane_Fast_NotFast_ProductInfo::ShowProduct(const plugin::FastProduct& product, bool on) {
    SetWndText(name, product.productName);
    SetWndText(info, plugin::ProductInfoText(product));
    const bool shownOn = std::wstring(plugin::ProductStatusText(on)) == L"已开启";
    ShowWnd(statusOn, shownOn);
    ShowWnd(statusOff, !shownOn);
}

void CPane_Fast_NotFast_TJ::OnCreate() {
    CPane_Fast_Regional::OnCreate();
    productInfo = BindChild<CPane_Fast_NotFast_ProductInfo>(this, L"PANE_ProductInfo");
    const wchar_t* names[3] = {L"PRODUCT_ITEM1", L"PRODUCT_ITEM2", L"PRODUCT_ITEM3"};
    for (int i = 0; i < 3; ++i) {
        productButtons[i] = FindChild(names[i]);
    }
}

void CPane_Fast_NotFast_TJ::RefreshRegion(plugin::UserStatus& user) {
    plugin::DropSpentProducts(user.products);
    for (int i = 0; i < 3; ++i) {
        ShowWnd(productButtons[i], false);
        buttonToggleable_[i] = true;
        if (productButtons[i]) {
            productButtons[i]->SetToggleable(true);
        }
    }
    const int shown = plugin::ShownProductButtons(user.products.size());
    for (int i = 0; i < shown; ++i) {
        ShowWnd(productButtons[i], true);
    }
    ShowWnd(productInfo, shown > 0);
    if (shown > 0) {
        Select(0);
    } else {
        user.selectedProduct = -1;
    }
}

void CPane_Fast_NotFast_TJ::Select(int index) {
    plugin::UserStatus* user = context_.user;
    // A click before the products exist, or on a button without a product,
    // selects nothing.
    if (!user || index < 0 || index >= plugin::ShownProductButtons(user->products.size())) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        buttonToggleable_[i] = i != index;
        if (productButtons[i]) {
            productButtons[i]->SetToggleable(i != index);
            if (productButtons[i]->GetHWND()) {
                ::InvalidateRect(productButtons[i]->GetHWND(), nullptr, FALSE);
            }
        }
    }
    user->selectedProduct = index;
    if (productInfo && productInfo->GetHWND()) {
        const plugin::PanePoint at = plugin::ProductInfoPosition(index);
        plugin::MoveWnd(productInfo, at.x, at.y);
        const bool on = !buttonToggleable_[index];
        productInfo->ShowProduct(user->products[static_cast<std::size_t>(index)], on);
    }
}

bool CPane_Fast_NotFast_TJ::OnClick(HWND child) {
    for (int i = 0; i < 3; ++i) {
        if (IsWnd(productButtons[i], child)) {
            HideSystemBox();
            Select(i);
            return true;
        }
    }
    return CPane_Fast_Regional::OnClick(child);
}

CPane_Fast_Regional* CPane_Fast_NotFast::RegionPane() const {
    switch (plugin::RegionFromName(Config().region)) {
        case plugin::Region::CQ:
            return cqPane;
        case plugin::Region::TJ:
            return tjPane;
        case plugin::Region::SC:
            return scPane;
        case plugin::Region::YN:
            return ynPane;
        case plugin::Region::NMG:
            return nmgPane;
        case plugin::Region::None:
            break;
    }
    return nullptr;
}

void CPane_Fast_NotFast::OnCreate() {
    CPluginPane::OnCreate();
    cqPane = BindChild<CPane_Fast_NotFast_CQ>(this, L"PANE_LEFT_TOP_FAST_NOTFAST_CQ");
    tjPane = BindChild<CPane_Fast_NotFast_TJ>(this, L"PANE_LEFT_TOP_FAST_NOTFAST_TJ");
    scPane = BindChild<CPane_Fast_NotFast_SC>(this, L"PANE_LEFT_TOP_FAST_NOTFAST_SC");
    ynPane = BindChild<CPane_Fast_NotFast_YN>(this, L"PANE_LEFT_TOP_FAST_NOTFAST_YN");
    nmgPane = BindChild<CPane_Fast_NotFast_NMG>(this, L"PANE_LEFT_TOP_FAST_NOTFAST_NMG");
    // Only the region's own pane is shown; another region shows none.
    CPane_Fast_Regional* own = RegionPane();
    for (CPane_Fast_Regional* pane :
         std::initializer_list<CPane_Fast_Regional*>{cqPane, tjPane, scPane, ynPane, nmgPane}) {
        ShowWnd(pane, pane == own);
    }
}

void CPane_Fast_NotFast::RefreshProducts() {
    plugin::UserStatus* user = context_.user;
    if (!user) {
        return;
    }
    user->selectedProduct = user->products.empty() ? -1 : 0;
    if (CPane_Fast_Regional* pane = RegionPane()) {
        pane->RefreshRegion(*user);
    }
}

// The renewal row's question mark.

CJOVWnd* CButtonXFQuestion::Tooltip() const {
    for (CJOVWnd* up = GetParentWnd(); up; up = up->GetParentWnd()) {
        if (auto* cq = dynamic_cast<CPane_Fast_NotFast_CQ*>(up)) {
            return cq->tooltip;
        }
    }
    return nullptr;
}

void CButtonXFQuestion::OnMouseHover() {
    CJOVButton::OnMouseHover();
    if (CJOVWnd* tip = Tooltip(); tip && tip->GetHWND()) {
        ::SetWindowPos(tip->GetHWND(), HWND_TOP, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

void CButtonXFQuestion::OnMouseLeave() {
    CJOVButton::OnMouseLeave();
    ShowWnd(Tooltip(), false);
}
