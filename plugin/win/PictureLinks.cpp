/*
 * Holds helpers that the content and advertising panes share: making picture controls, recognising
 * link buttons, passing a picture's link to the host through the state manager, and reading the
 * screen size and local time.
 */
#include "PictureLinks.h"

#include <cwctype>

#include "JOVButton.h"
#include "JOVNetImg.h"
#include "JOVSkinElement.h"

namespace plugin {

CJOVNetImg* CreatePicture(CJOVWnd* parent, const CJOVSkinElement* element) {
    return CreateIn(parent, std::make_unique<CJOVNetImg>(), element);
}

bool IsLinkButton(const CJOVWnd* wnd) {
    const auto* button = dynamic_cast<const CJOVButton*>(wnd);
    if (!button || !button->GetElement() || button->userData.empty()) {
        return false;
    }
    std::wstring type = button->GetElement()->GetString(L"TYPE");
    // TYPE is lowercased first, so "Button" or "LINKBUTTON" match as well as "button".
    for (wchar_t& c : type) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return type.find(L"button") != std::wstring::npos;
}

void OpenLink(const PaneContext& context, const std::wstring& link) {
    if (CFastStateManager* manager = context.stateManager) {
        manager->OpenLink(link);
    }
}

bool HandlePictureClick(CPluginPane& pane, LPARAM lParam, bool giveControl) {
    const auto* notify = reinterpret_cast<const JOVNetImgNotify*>(lParam);
    // Only notifications with code 0 that come from a CJOVNetImg count. Anything else returns
    // false and is left for the pane's own handling.
    if (!notify || notify->hdr.code != 0 ||
        !dynamic_cast<CJOVNetImg*>(CJOVWnd::FromHandle(notify->hdr.hwndFrom))) {
        return false;
    }
    if (giveControl) {
        // A function control the pane already has is kept; the context's control is set only when
        // the pane has none.
        if (!pane.GetFunctionControl()) {
            pane.SetFunctionControl(pane.Context().functionControl);
        }
        pane.HideSystemBox();
    }
    // The host gets the link also when it is empty (an entry without one).
    OpenLink(pane.Context(), notify->link ? notify->link : L"");
    return true;
}

ScreenAndTime CurrentScreenAndTime() {
    ScreenAndTime now;
    now.width = ::GetSystemMetrics(SM_CXSCREEN);
    now.height = ::GetSystemMetrics(SM_CYSCREEN);
    FILETIME utc{};
    FILETIME local{};
    ::GetSystemTimeAsFileTime(&utc);
    ::FileTimeToLocalFileTime(&utc, &local);
    // The two 32-bit halves join into one count of 100-nanosecond intervals since 1601, in local
    // time. For example, high 1 and low 5 give 4294967301.
    now.fileTime = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime);
    return now;
}

}  // namespace plugin
