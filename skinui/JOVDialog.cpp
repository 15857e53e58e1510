/*
 * Implements the skinned popup dialog. The constructor attaches the default control factory and
 * adds the dialog to the skin message filters until destruction; Create reads the skin and makes
 * the native popup, and OnAfterCreate builds the children. Child WM_COMMAND notifications are
 * routed by code to the edit and click handlers, and the default click handler posts WM_CLOSE.
 * DoModal runs its own loop, giving each message to the skin filters before translation, and
 * returns the wParam of the WM_CLOSE that reached the dialog through the loop.
 */
#include "JOVDialog.h"

#include <algorithm>

#include "JOVBuiltinControls.h"
#include "JOVSkinElement.h"
#include "JOVWndSkin.h"

CJOVDialog::CJOVDialog() {
    factory_ = &skinui::DefaultControlFactory();
    skinui::AddSkinFilter(this);
}

CJOVDialog::~CJOVDialog() {
    skinui::RemoveSkinFilter(this);
}

void CJOVDialog::ParseAttributes(const CJOVSkinElement* element) {
    CJOVWnd::ParseAttributes(element);
    if (element) {
        look_.Read(*element);
    }
    // A null element or a missing ALPHA gives -1, which leaves the window opaque.
    alpha_ = element ? element->GetInt(L"ALPHA", -1) : -1;
}

HWND CJOVDialog::Create(HWND owner, const CJOVSkinElement* element) {
    element_ = element;
    ParseAttributes(element);
    // ALPHA 128 makes a layered window drawn at that constant alpha; -1 or 300 makes an ordinary
    // popup.
    const bool layered = alpha_ >= 0 && alpha_ <= 255;
    // Negative sizes become 0 and sizes beyond kMaxSkinCoordinate are cut to it.
    const int w = std::clamp(size_.first, 0, skinui::kMaxSkinCoordinate);
    const int h = std::clamp(size_.second, 0, skinui::kMaxSkinCoordinate);
    CreateNative(layered ? WS_EX_LAYERED : 0, WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, owner,
                 0, 0, w, h);
    if (hwnd_ && layered) {
        ::SetLayeredWindowAttributes(hwnd_, 0, static_cast<BYTE>(alpha_), LWA_ALPHA);
    }
    return hwnd_;
}

void CJOVDialog::OnAfterCreate() {
    if (!hwnd_) {
        return;
    }
    CreateChildren();
    // Looked up only after CreateChildren, since the button is one of the skin's children.
    closeButton_ = FindChild(L"BUTTON_CLOSE");
}

LRESULT CJOVDialog::OnClick(HWND) {
    ::PostMessageW(hwnd_, WM_CLOSE, 3, 0);
    return 1;
}

LRESULT CJOVDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A zero lParam is a menu or accelerator command with no child window, and is ignored.
    if (lParam == 0) {
        return 0;
    }
    const HWND child = reinterpret_cast<HWND>(lParam);
    switch (HIWORD(wParam)) {
        case EN_SETFOCUS:
            OnEditSetFocus(child);
            return 0;
        case EN_KILLFOCUS:
            OnEditKillFocus(child);
            return 0;
        case EN_UPDATE:
            OnEditUpdate(child);
            return 0;
        // Code 0 is BN_CLICKED, the click notification a button sends.
        case 0:
            return OnClick(child);
        default:
            return 0;
    }
}

void CJOVDialog::CenterWindow() {
    if (hwnd_) {
        skinui::CenterOverOwner(hwnd_);
    }
}

int CJOVDialog::DoModal() {
    if (!hwnd_) {
        return 0;
    }
    const HWND dialog = hwnd_;
    const HWND owner = ::GetWindow(dialog, GW_OWNER);
    CenterWindow();
    ::ShowWindow(dialog, SW_SHOWNORMAL);
    if (owner) {
        ::EnableWindow(owner, FALSE);
    }
    modalResult_ = 0;
    bool ownerRestored = false;
    bool quit = false;
    WPARAM quitCode = 0;
    MSG msg;
    while (::IsWindow(dialog)) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        // WM_QUIT ends the loop; its exit code is posted again after cleanup so the outer loop
        // also stops.
        if (got == 0) {
            quit = true;
            quitCode = msg.wParam;
            break;
        }
        // A GetMessageW error stops the loop as well.
        if (got < 0) {
            break;
        }
        // Only a posted WM_CLOSE passes through here; a sent one goes straight to the window
        // procedure and leaves the result at 0.
        if (msg.message == WM_CLOSE && msg.hwnd == dialog) {
            modalResult_ = static_cast<int>(msg.wParam);
            if (owner && !ownerRestored) {
                // Re-enable the owner before the dialog goes, so activation
                // returns to it.
                ::EnableWindow(owner, TRUE);
                ::SetFocus(owner);
                ownerRestored = true;
            }
        }
        // A message a filter consumes is neither translated nor dispatched.
        if (skinui::RunSkinFilters(&msg)) {
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    // Reached when the dialog ended without a posted WM_CLOSE, or the loop broke first.
    if (owner && !ownerRestored) {
        ::EnableWindow(owner, TRUE);
    }
    if (quit) {
        ::PostQuitMessage(static_cast<int>(quitCode));
    }
    return modalResult_;
}

void CJOVDialog::Paint() {
    look_.Paint(hwnd_, title_, stateIndex_, look_.title.align | skinui::kTitleLineFormat);
}

LRESULT CJOVDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages the shared top-level handling takes never reach the switch below.
    if (LRESULT result = 0;
        skinui::HandleTopLevelCommon(hwnd_, look_, msg, wParam, lParam, {200, 200}, &result)) {
        return result;
    }
    switch (msg) {
        case WM_CREATE: {
            DropCaptionAndClip();
            return 0;
        }
        case WM_SIZE:
            width_ = LOWORD(lParam);
            height_ = HIWORD(lParam);
            OnSize(static_cast<UINT>(wParam), width_, height_);
            // A minimized window reports a zero size, so the region is kept until it is restored.
            if (wParam != SIZE_MINIMIZED) {
                SetRoundRegion(width_, height_, look_.round);
            }
            return 0;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_LBUTTONDBLCLK:
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are used by the system, so they are masked
            // before the compare.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                OnClose();
                return 0;
            }
            break;
        case WM_COMMAND:
            return OnCommand(wParam, lParam);
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        default:
            break;
    }
    return CJOVWnd::HandleMessage(msg, wParam, lParam);
}
