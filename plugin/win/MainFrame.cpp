/*
 * Runs the panel's main frame. HTTP completion and progress messages posted to its window are
 * routed to the HTTP client. After its children are created it binds the left and right columns,
 * then lays them and their named sub-panes out from the parent window's size. It also shows the
 * system box and hides the right column's one.
 */
#include "MainFrame.h"

#include "AdPanes.h"
#include "FrameLayout.h"
#include "JOVHttp.h"
#include "PaneUtil.h"
#include "PanesLeft.h"
#include "PageStrip.h"
#include "PanesRight.h"

LRESULT CMainFrame::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Stops here only for HTTP messages the client reports as handled. Any other message, or one
    // it declines, goes to the base pane.
    if (httpClient_ && (msg == skinui::kJOVHttpMsgComplete || msg == skinui::kJOVHttpMsgProgress)) {
        if (httpClient_->HandleHttpMessage(msg, wParam, lParam)) {
            return 0;
        }
    }
    return CPluginPane::HandleMessage(msg, wParam, lParam);
}

void CMainFrame::OnCreate() {
    CreateChildren();
    // Bound after CreateChildren, because the named children must exist first. Either may stay
    // null, which FitToParent checks.
    leftPane_ = BindChild<CPane_Left>(this, L"PANE_LEFT");
    rightPane_ = BindChild<CPane_Rigth>(this, L"PANE_RIGHT");
    CreateBeacon(this, Config().feeds);
}

void CMainFrame::FitToParent() {
    const HWND parent = hwnd_ ? ::GetParent(hwnd_) : nullptr;
    if (!parent) {
        return;
    }
    RECT rect{};
    ::GetWindowRect(parent, &rect);
    // The layout follows the size of the parent's window rect, e.g. a parent spanning 0..800 by
    // 0..600 gives ComputeFrameLayout(800, 600).
    const plugin::FrameLayout layout =
        plugin::ComputeFrameLayout(rect.right - rect.left, rect.bottom - rect.top);
    auto place = [](CJOVWnd* wnd, const plugin::PlaceRect& r) {
        if (wnd && wnd->GetHWND()) {
            ::SetWindowPos(wnd->GetHWND(), nullptr, r.x, r.y, r.width, r.height,
                           SWP_NOZORDER | SWP_SHOWWINDOW);
        }
    };
    place(this, layout.frame);
    // The frame is placed even when a column is missing; only the column layout is skipped.
    if (!leftPane_ || !rightPane_) {
        return;
    }
    place(leftPane_, layout.left);
    place(leftPane_->FindDescendant(L"PANE_LEFT_TOP"), layout.leftTop);
    if (auto* strip = dynamic_cast<CPluginPane*>(leftPane_->FindDescendant(L"PANE_LEFT_BOOTOM"))) {
        place(strip, layout.bottomAd);
        place(strip->FindDescendant(L"BUTTON_OPERATOR"), layout.adOperator);
    }
    // Called whatever the strip is; FollowStripLayout acts only on the alternative strip.
    FollowStripLayout(leftPane_->FindDescendant(L"PANE_LEFT_BOOTOM"));
    place(rightPane_, layout.right);
    place(rightPane_->FindDescendant(L"PANE_RIGHT_KF"), layout.rightKf);
}

void CMainFrame::ShowSystemBox() {
    if (CJOVWnd* box = FindDescendant(L"FAST_SYSTEMBOX_DLG")) {
        plugin::ShowWnd(box, true);
        ::SetFocus(box->GetHWND());
    }
}

void CMainFrame::HideSystemBox() {
    CJOVWnd* box = rightPane_ ? rightPane_->systemBox : nullptr;
    // Hides the box only when it is shown; with no right column there is nothing to hide.
    if (plugin::IsShown(box)) {
        plugin::ShowWnd(box, false);
    }
}
