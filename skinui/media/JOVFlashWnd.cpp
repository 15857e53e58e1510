/*
 * Hosts the Flash player object in a skin window and routes its events. Once the window exists,
 * OnAfterCreate creates the player together with its event interface. SiteInvoke turns FSCommand
 * and FlashCall into handler calls, and this window answers a FlashCall by invoking the player's
 * call-function method. PreTranslateMessage swallows right-button presses in the player's windows.
 */
#include "media/JOVFlashWnd.h"

namespace {

// {D27CDB6E-AE6D-11CF-96B8-444553540000}
constexpr CLSID kFlashClass = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// The player's event interface, {D27CDB6D-AE6D-11CF-96B8-444553540000}.
constexpr IID kFlashEvents = {
    0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

constexpr DISPID kFlashFSCommand = 150;
constexpr DISPID kFlashFlashCall = 197;
constexpr DISPID kFlashCallFunction = 198;

}  // namespace

// The default handlers do nothing, so a window that does not override them ignores these events.
void CJOVFlashHandler::OnFSCommand(const std::wstring&, const std::wstring&) {}

void CJOVFlashHandler::OnFlashCall(const std::wstring&) {}

void CJOVFlashWnd::OnAfterCreate() {
    CJOVWnd::OnAfterCreate();
    if (hwnd_) {
        CreateComponent(kFlashClass, kFlashEvents);
    }
}

bool CJOVFlashWnd::IsEventInterface(REFIID iid) {
    return iid == kFlashEvents;
}

HRESULT CJOVFlashWnd::SiteInvoke(DISPID id, DISPPARAMS* params, VARIANT*) {
    if (id == kFlashFSCommand) {
        // Arguments 0 and 1 are read as text. Any event id other than these two is reported as an
        // unknown member.
        OnFSCommand(skinui::TextOf(skinui::EventArg(params, 0)),
                    skinui::TextOf(skinui::EventArg(params, 1)));
        return S_OK;
    }
    if (id == kFlashFlashCall) {
        OnFlashCall(skinui::TextOf(skinui::EventArg(params, 0)));
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

// The request text is not used. Every FlashCall is answered with the same fixed invoke XML, passed
// as the single BSTR argument of the call-function method. Without a player or its IDispatch,
// nothing is called. VariantClear frees the BSTR and any returned value.
void CJOVFlashWnd::OnFlashCall(const std::wstring&) {
    win::ComPtr<IDispatch> player;
    if (!Component() || FAILED(Component()->QueryInterface(IID_IDispatch, player.PutVoid())) ||
        !player) {
        return;
    }
    VARIANT arg;
    ::VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = ::SysAllocString(
        L"<invoke name='CallFlexFun' returntype='xml'><arguments><string>从那时</string>"
        L"</arguments></invoke>");
    DISPPARAMS call{&arg, nullptr, 1, 0};
    VARIANT result;
    ::VariantInit(&result);
    player->Invoke(kFlashCallFunction, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &call,
                   &result, nullptr, nullptr);  // a movie without the function: ignored
    ::VariantClear(&result);
    ::VariantClear(&arg);
}

// Returning 1 consumes the press. IsChild counts only descendant windows, so a press on the
// control window itself passes through.
LRESULT CJOVFlashWnd::PreTranslateMessage(MSG* msg) {
    // The player's own context menu never opens.
    return msg && msg->message == WM_RBUTTONDOWN && hwnd_ && msg->hwnd &&
                   ::IsChild(hwnd_, msg->hwnd)
               ? 1
               : 0;
}
