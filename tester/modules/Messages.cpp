#include "modules/Messages.h"

namespace tester {

UINT EventResponserDispathMsg() {
    static const UINT message = ::RegisterWindowMessageW(L"EventResponserDispathMsg");
    return message;
}

UINT SpeedMonitorNotifyMsg() {
    static const UINT message = ::RegisterWindowMessageW(L"SpeedMonitorNotify");
    return message;
}

UINT FoundLanDeviceMsg() {
    static const UINT message = ::RegisterWindowMessageW(L"FoundLanDevice");
    return message;
}

UINT NetworkProgramUpdateMsg() {
    static const UINT message = ::RegisterWindowMessageW(L"NetworkProgramUpdate");
    return message;
}

UINT MessageTestHttpTimeMsg() {
    static const UINT message = ::RegisterWindowMessageW(L"MessageTestHttpTime");
    return message;
}

namespace {
[[maybe_unused]] const UINT g_registered[] = {
    EventResponserDispathMsg(), SpeedMonitorNotifyMsg(),  FoundLanDeviceMsg(),
    NetworkProgramUpdateMsg(),  MessageTestHttpTimeMsg(),
};
}  // namespace

}  // namespace tester
