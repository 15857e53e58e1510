// The tester's own registered window messages (numbers assigned by the
// system at run time; registered during static initialisation).
#pragma once

#include <windows.h>

namespace tester {

// WPARAM = the ticket of the module's run (PackModuleTicket), LPARAM =
// module-specific (usually 0).
UINT EventResponserDispathMsg();
UINT SpeedMonitorNotifyMsg();
UINT FoundLanDeviceMsg();
UINT NetworkProgramUpdateMsg();
UINT MessageTestHttpTimeMsg();

}  // namespace tester
