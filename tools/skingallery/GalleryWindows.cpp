#include "GalleryWindows.h"

#include <commctrl.h>

#include "JOVButton.h"
#include "JOVPane.h"
#include "JOVProgressBar.h"
#include "JOVProgressModel.h"
#include "JOVSkinManager.h"

namespace gallery {

namespace {

constexpr UINT_PTR kProgressTimer = 7;
// Timers come after every pending paint: when this one fires, the whole
// window has been drawn once.
constexpr UINT_PTR kReadyTimer = 8;

}  // namespace

std::wstring MarkupSample() {
    return L"<c #FFFF0000>红色 red</c> 普通文字 <f 1>大字 big</f>\n"
           L"第二行 <c #FF0060C0>蓝色<f 2>斜体</f>又回蓝色</c> 默认";
}

int CGalleryFunctions::Execute(const std::wstring& name) {
    if (!FindFunction(name)) {
        return 0;
    }
    lastExecuted = name;
    return 1;
}

LRESULT CGalleryDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT && !painted_) {
        painted_ = true;
        ::SetTimer(hwnd_, kReadyTimer, 10, nullptr);
    } else if (msg == WM_TIMER && wParam == kReadyTimer) {
        ::KillTimer(hwnd_, kReadyTimer);
        if (CJOVWnd* edit = FindChild(L"EDIT_DLG")) {
            edit->SetTitle(kDialogReadyText);
        }
        return 0;
    }
    return CJOVDialog::HandleMessage(msg, wParam, lParam);
}

void CGalleryFrame::SetStatus(const std::wstring& text) {
    if (CJOVWnd* status = FindChild(L"STATIC_STATUS")) {
        status->SetTitle(text);
    }
}

void CGalleryFrame::OnCreate() {
    CreateChildren();
    if (CJOVWnd* disabled = FindChild(L"BTN_DISABLED")) {
        ::EnableWindow(disabled->GetHWND(), FALSE);
    }
    if (CJOVWnd* toggle = FindChild(L"BTN_TOGGLE")) {
        toggle->SetToggleable(true);
    }
    if (CJOVWnd* markup = FindChild(L"STATIC_MARKUP")) {
        markup->SetTitle(MarkupSample());
    }
    if (CJOVWnd* list = FindChild(L"LIST_NODES")) {
        const wchar_t* rows[][3] = {{L"北京 电信", L"12 ms", L"98.6 Mbps"},
                                    {L"上海 联通", L"25 ms", L"87.1 Mbps"},
                                    {L"广州 移动", L"41 ms", L"63.4 Mbps"}};
        for (int i = 0; i < 3; ++i) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = const_cast<wchar_t*>(rows[i][0]);
            ::SendMessageW(list->GetHWND(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            for (int c = 1; c < 3; ++c) {
                item.iSubItem = c;
                item.pszText = const_cast<wchar_t*>(rows[i][c]);
                ::SendMessageW(list->GetHWND(), LVM_SETITEMTEXTW, i,
                               reinterpret_cast<LPARAM>(&item));
            }
        }
    }
    if (CJOVWnd* combo = FindChild(L"COMBO_CITY")) {
        for (const wchar_t* city : {L"北京", L"上海", L"广州", L"深圳"}) {
            ::SendMessageW(combo->GetHWND(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(city));
        }
        ::SendMessageW(combo->GetHWND(), CB_SETCURSEL, 1, 0);
    }
    if (auto* bar = dynamic_cast<CJOVProgressBar*>(FindChild(L"PROGRESS_MAIN"))) {
        bar->SetTitle(L"下载进度 75%");
        bar->SetPos(75, true);
    }
    ::SetTimer(hwnd_, kProgressTimer, 2500, nullptr);
}

int CGalleryFrame::OpenDialog() {
    CGalleryDialog dialog;
    if (!dialog.Create(hwnd_, CJOVSkinManager::Get()->FindElement(L"ROOT/DLG_ALPHA"))) {
        return -1;
    }
    const int result = dialog.DoModal();
    lastDialogResult = result;
    SetStatus(L"对话框已关闭，DoModal 返回 " + std::to_wstring(result));
    return result;
}

void CGalleryFrame::OnClick(HWND child) {
    CJOVWnd* clicked = FindChildByHandle(child);
    if (!clicked) {
        return;
    }
    const std::wstring& name = clicked->GetName();
    if (name == L"BUTTON_CLOSE") {
        ::DestroyWindow(hwnd_);
    } else if (name == L"BTN_DIALOG") {
        OpenDialog();
    } else if (name == L"BTN_TOGGLE") {
        clicked->SetSelected(!clicked->IsSelected());
        SetStatus(clicked->IsSelected() ? L"开关：选中" : L"开关：未选中");
    } else {
        SetStatus(L"点击了 " + name);
    }
}

void CGalleryFrame::OnFinalMessage(HWND) {
    if (quitOnClose_) {
        ::PostQuitMessage(0);
    }
}

LRESULT CGalleryFrame::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            if (!painted_) {
                painted_ = true;
                ::SetTimer(hwnd_, kReadyTimer, 10, nullptr);
            }
            break;
        case WM_TIMER:
            if (wParam == kReadyTimer) {
                ::KillTimer(hwnd_, kReadyTimer);
                SetStatus(L"就绪");
                return 0;
            }
            if (wParam == kProgressTimer) {
                if (auto* bar = dynamic_cast<CJOVProgressBar*>(FindChild(L"PROGRESS_MAIN"))) {
                    progressUp_ = !progressUp_;
                    const int value = progressUp_ ? 100 : 0;
                    bar->SetTitle(L"下载进度 " + std::to_wstring(value) + L"%");
                    bar->SetPos(value, true);
                }
                return 0;
            }
            break;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header && header->code == skinui::kProgressNotifyMaximum) {
                ++notifications[0];
                SetStatus(L"进度条到达最大值");
            } else if (header && header->code == skinui::kProgressNotifyMinimum) {
                ++notifications[1];
                SetStatus(L"进度条回到最小值");
            }
            return 0;
        }
        case WM_GALLERY_OPEN_DIALOG:
            return OpenDialog();
        case WM_GALLERY_SCROLL:
            if (CJOVWnd* pane = FindChild(L"PANE_SCROLL")) {
                for (WPARAM i = 0; i < wParam; ++i) {
                    ::SendMessageW(pane->GetHWND(), WM_MOUSEWHEEL,
                                   MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
                }
            }
            return 0;
        default:
            break;
    }
    return CJOVFrameWnd::HandleMessage(msg, wParam, lParam);
}

}  // namespace gallery
