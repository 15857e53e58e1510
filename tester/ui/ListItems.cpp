/*
 * Two custom list items for the website pages. CWebsiteItem finds its URL label and delete button,
 * and stores its own address as the button's tag for a user site (0 for an operator site). It
 * shows the button while the pointer is inside the item, using Windows mouse-leave tracking. The
 * window's DeleteWebsite matches that tag against the items in the list, so the tag rule must
 * hold. CWebsiteTestSpeedItem caches its child controls once, and each of its setters skips a
 * control the skin did not provide. ResetItem puts a row back to its waiting look.
 */
#include "ListItems.h"

#include "ui/WindowRules.h"

void CWebsiteItem::OnCreate() {
    CJOVContainer::OnCreate();
    // The tag is applied here as well as in SetDefault, so whichever of creation and SetDefault
    // comes last finds the button and sets the right tag.
    deleteButton_ = skinui::FindControl(this, L"btnDelWebsite");
    urlLabel_ = skinui::FindControl(this, L"lbWebsiteUrl");
    UpdateDeleteTag();
}

void CWebsiteItem::SetUrl(const std::wstring& url) {
    // SetUrl can run before OnCreate has looked the label up, so it searches for the label itself.
    if (!urlLabel_) {
        urlLabel_ = skinui::FindControl(this, L"lbWebsiteUrl");
    }
    if (urlLabel_) {
        urlLabel_->SetTitle(url);
        skinui::SetToolTip(urlLabel_, url);
    }
}

std::wstring CWebsiteItem::GetUrl() const {
    // GetUrl returns empty when no label was found; RemovePendingWebsites compares items by this
    // text.
    return urlLabel_ ? urlLabel_->GetTitle() : std::wstring();
}

void CWebsiteItem::SetDefault(int flag) {
    default_ = flag;
    UpdateDeleteTag();
}

void CWebsiteItem::UpdateDeleteTag() {
    if (deleteButton_) {
        // Tag 0 marks an operator site, which DeleteWebsite ignores; any other tag is this item's
        // address. A user item's button is not shown here, only on hover.
        deleteButton_->SetTag(default_ ? 0 : reinterpret_cast<std::uintptr_t>(this));
        if (default_) {
            skinui::SetVisible(deleteButton_, false);
        }
    }
}

void CWebsiteItem::OnPointerLeft() {
    // Leaving the item for its own delete button is not leaving the item.
    POINT pt{};
    ::GetCursorPos(&pt);
    RECT r{};
    ::GetWindowRect(hwnd_, &r);
    // GetCursorPos and GetWindowRect both work in screen coordinates, so the test needs no
    // conversion; a pointer over the child button is still inside the rectangle.
    if (!::PtInRect(&r, pt)) {
        skinui::SetVisible(deleteButton_, false);
    }
}

LRESULT CWebsiteItem::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Operator items and items without a delete button pass every message straight to the
    // container.
    if (!default_ && deleteButton_) {
        switch (msg) {
            case WM_MOUSEMOVE:
                // One TME_LEAVE request per hover: tracking_ stays true until WM_MOUSELEAVE, so
                // later moves ask for nothing. If TrackMouseEvent fails, the next move tries
                // again.
                if (!tracking_) {
                    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd_, 0};
                    tracking_ = ::TrackMouseEvent(&tme) != FALSE;
                    skinui::SetVisible(deleteButton_, true);
                }
                break;
            case WM_MOUSELEAVE:
                // Windows ends tracking when it sends WM_MOUSELEAVE, which it also does when the
                // pointer enters a child, so the next move must ask again.
                tracking_ = false;
                OnPointerLeft();
                return 0;
            case WM_COMMAND:
                // After the pointer has gone onto the delete button, the item gets no leave notice
                // of its own, so the button's leave notice runs the same rectangle check.
                if (HIWORD(wParam) == JOV_BN_LEAVE) {
                    OnPointerLeft();
                    return 0;
                }
                break;
            default:
                break;
        }
    }
    return CJOVContainer::HandleMessage(msg, wParam, lParam);
}

void CWebsiteTestSpeedItem::OnCreate() {
    CJOVContainer::OnCreate();
    // dynamic_cast yields null when the skin's control has another type; every setter checks for
    // null.
    progressSpeed_ = dynamic_cast<CJOVColorProgress*>(skinui::FindControl(this, L"progressSpeed"));
    lblIcon_ = dynamic_cast<CJOVLabel*>(skinui::FindControl(this, L"lblIcon"));
    lblUrlText_ = skinui::FindControl(this, L"lblUrlText");
    lblTime_ = skinui::FindControl(this, L"lblTime");
    lblEffect_ = dynamic_cast<CJOVLabel*>(skinui::FindControl(this, L"lblEffect"));
}

void CWebsiteTestSpeedItem::SetUrl(const std::wstring& url) {
    if (lblUrlText_) {
        lblUrlText_->SetTitle(url);
        skinui::SetToolTip(lblUrlText_, url);
    }
}

void CWebsiteTestSpeedItem::SetStateIcon(int state) {
    if (!lblIcon_) {
        return;
    }
    // kFinished and kTiming each pick their own image; any other state, kWaiting included, uses
    // the third one.
    const wchar_t* icon = state == kFinished ? L"httpResult\\xtb_01.gif"
                          : state == kTiming ? L"httpResult\\xtb_02.gif"
                                             : L"httpResult\\xtb_03.gif";
    lblIcon_->SetBkImage(icon);
}

void CWebsiteTestSpeedItem::SetTime(int ms) {
    // A time that TimingTimeOffScale reports as off the scale fills the bar; a later SetProgress
    // call replaces that position.
    if (tester::TimingTimeOffScale(ms) && progressSpeed_) {
        progressSpeed_->SetPos(100, false);
    }
    if (lblTime_) {
        lblTime_->SetTitle(tester::TimingTimeText(ms));
    }
}

void CWebsiteTestSpeedItem::SetProgress(int value) {
    if (progressSpeed_) {
        progressSpeed_->SetPos(value, false);
    }
}

void CWebsiteTestSpeedItem::SetEffect(const std::wstring& text) {
    if (lblEffect_) {
        lblEffect_->SetTitle(text);
    }
}

void CWebsiteTestSpeedItem::SetLevelColor(std::uint32_t rgb) {
    // One opaque colour is shared by the bar and the level text so the two match.
    const std::uint32_t c = tester::OpaqueColor(rgb);
    if (progressSpeed_) {
        progressSpeed_->SetForeColor(c);
    }
    if (lblEffect_) {
        lblEffect_->SetTextColor(c);
    }
}

// ShowWebsiteTimingPage calls this after SetUrl on each new row: waiting icon, base colour, empty
// bar, placeholder time and effect text.
void CWebsiteTestSpeedItem::ResetItem() {
    SetStateIcon(kWaiting);
    SetLevelColor(0xFF000000);
    SetProgress(0);
    if (lblTime_) {
        lblTime_->SetTitle(L"----");
    }
    SetEffect(L"等待结果");
}
