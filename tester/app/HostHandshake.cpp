#include "HostHandshake.h"

#include <versionhelpers.h>

namespace tester {

UINT GetSpeedStatusMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"GetSpeedStatus");
    return message;
}

UINT SpeedStatusMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"SpeedStatus");
    return message;
}

namespace {

// The host may run at another integrity level; its post must still arrive.
void AllowSpeedStatusThroughFilter() {
    if (!::IsWindowsVistaOrGreater()) {
        return;
    }
    using ChangeFilterFn = BOOL(WINAPI*)(UINT, DWORD);
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    auto change = reinterpret_cast<ChangeFilterFn>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "ChangeWindowMessageFilter")));
    if (change) {
        constexpr DWORD kMsgFltAdd = 1;
        change(SpeedStatusMessage(), kMsgFltAdd);
    }
}

}  // namespace

bool HostAllowsStart(HWND testerWindow) {
    AllowSpeedStatusThroughFilter();
    HWND host = ::FindWindowW(nullptr, kHostWindowTitle);
    if (!host) {
        return true;
    }
    LRESULT reply = ::SendMessageW(host, GetSpeedStatusMessage(),
                                   reinterpret_cast<WPARAM>(testerWindow), 0);
    return reply != kHostSaysWait;
}

}  // namespace tester
