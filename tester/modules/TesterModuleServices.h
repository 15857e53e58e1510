// The tester's IModuleServices: modules of the CModuleManager, events as
// "EventResponserDispathMsg", the WinHTTP/WinINet timing transport and the
// system's connection state.
#pragma once

#include <memory>

#include "modules/ModuleServices.h"

class CTesterModuleServices : public IModuleServices {
public:
    IModule* FindModule(CModuleManager* manager, int id) override;
    bool PostModuleEvent(CModuleManager* manager, int id, std::intptr_t extra) override;
    std::unique_ptr<IHttpTimingTransport> CreateTimingTransport() override;
    bool IsLanConnection() override;
};

// One instance shared by the modules that use it.
std::shared_ptr<IModuleServices> TesterModuleServices();
