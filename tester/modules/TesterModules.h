// The tester program's module factory: the Windows modules 14 (background
// monitor), 15 (LAN scan) and 16 (programs using the network), module 5 with
// the facts of the running system, and the portable modules for every other
// id. Handed to CModuleManager::SetModuleFactory by the main window.
#pragma once

#include <memory>

#include "modules/EnvironmentReport.h"
#include "modules/Module.h"

class CModuleManager;

std::unique_ptr<IModule> CreateTesterModule(int id);

// The environment report's facts from modules 2, 14, 15 and 16 of the
// manager and from the system probes.
class CSystemEnvironmentSource : public IEnvironmentSource {
public:
    EnvironmentFacts Collect(CModuleManager* manager) override;
};
