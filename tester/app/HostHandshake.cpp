#include "HostHandshake.h"

#include <versionhelpers.h>

#include "Log.h"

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
    // Bounded: a hung host must not freeze the tester. Messages sent to the
    // tester meanwhile are still handled, as during a plain send.
    DWORD_PTR reply = 0;
    if (!::SendMessageTimeoutW(host, GetSpeedStatusMessage(),
                               reinterpret_cast<WPARAM>(testerWindow), 0,
                               SMTO_NORMAL | SMTO_ABORTIFHUNG, kHostReplyTimeoutMs, &reply)) {
        LogErrorTo(L"UI.MainWnd", L"客户端未响应GetSpeedStatus（系统错误 %lu），直接开始",
                   ::GetLastError());
        return true;
    }
    return static_cast<LRESULT>(reply) != kHostSaysWait;
}

}  // namespace tester
