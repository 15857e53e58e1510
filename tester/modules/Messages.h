// The tester's own registered window messages (numbers assigned by the
// system at run time; registered during static initialisation).
#pragma once

#include <windows.h>

namespace tester {

// WPARAM = the ticket of the module's run (PackModuleTicket), LPARAM =
// module-specific (usually 0). The one message from background work to the
// window: module results and the environment modules' notices alike.
UINT EventResponserDispathMsg();
UINT MessageTestHttpTimeMsg();

}  // namespace tester
