// Start-up handshake with the host client: the host can hold the tester back
// while it is busy and release it later with "SpeedStatus".
#pragma once

#include <windows.h>

namespace tester {

inline constexpr wchar_t kHostWindowTitle[] = L"Norvix自助宽带客户端";
inline constexpr LRESULT kHostSaysWait = 0x1234;
// How long the host may take to answer "GetSpeedStatus"; a host that does
// not answer in time (or is hung) counts as one that lets the tester go.
inline constexpr UINT kHostReplyTimeoutMs = 3000;

// Numbers of the messages shared with the host, registered by name.
UINT GetSpeedStatusMessage();
UINT SpeedStatusMessage();

// Lets "SpeedStatus" through the user-interface privilege filter on Vista
// and later, asks the host (waiting at most kHostReplyTimeoutMs), and tells
// whether the tester may start now.
bool HostAllowsStart(HWND testerWindow);

}  // namespace tester
