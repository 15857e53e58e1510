/*
 * Forwards the module-service calls to the CModuleManager and to WinINet. Each call that takes a
 * manager gives null or false when none is given. One shared instance is built on the first call
 * to TesterModuleServices.
 */
#include "modules/TesterModuleServices.h"

#include <windows.h>

#include <wininet.h>

#include "modules/HttpTimingTransport.h"
#include "modules/ModuleManager.h"

IModule* CTesterModuleServices::FindModule(CModuleManager* manager, int id) {
    return manager ? manager->FindModuleAs<IModule>(id) : nullptr;
}

bool CTesterModuleServices::PostModuleEvent(CModuleManager* manager, int id, std::intptr_t extra) {
    return manager && manager->PostModuleEvent(id, static_cast<LPARAM>(extra));
}

std::unique_ptr<IHttpTimingTransport> CTesterModuleServices::CreateTimingTransport() {
    return CreateHttpTimingTransport();
}

bool CTesterModuleServices::IsLanConnection() {
    DWORD flags = 0;
    // Counts as LAN only when WinINet reports a connection and its flags include the LAN bit.
    return ::InternetGetConnectedState(&flags, 0) != FALSE && (flags & INTERNET_CONNECTION_LAN) != 0;
}

std::shared_ptr<IModuleServices> TesterModuleServices() {
    // A function-local static is built once, even with concurrent first callers, and every caller
    // gets the same pointer.
    static const std::shared_ptr<IModuleServices> services =
        std::make_shared<CTesterModuleServices>();
    return services;
}
