// What a portable module needs from the program around it: the other
// modules of its manager, the module event, the timing transport and a
// fact about the connection. The tester's implementation
// (CTesterModuleServices, Windows) goes through CModuleManager; tests pass
// their own.
#pragma once

#include <cstdint>
#include <memory>

#include "modules/HttpTestSpeed.h"
#include "modules/Module.h"

class CModuleManager;

class IModuleServices {
public:
    virtual ~IModuleServices() = default;
    // The live module of that id in `manager`, never created; null when none.
    virtual IModule* FindModule(CModuleManager* manager, int id) = 0;
    // Posts "EventResponserDispathMsg" for module `id` with LPARAM `extra`.
    virtual bool PostModuleEvent(CModuleManager* manager, int id, std::intptr_t extra) = 0;
    // A transport for a timing engine (null: the engine's targets fail).
    virtual std::unique_ptr<IHttpTimingTransport> CreateTimingTransport() = 0;
    // InternetGetConnectedState reports a LAN connection (flag 0x02).
    virtual bool IsLanConnection() = 0;
};
