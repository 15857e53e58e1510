// The tester program's module factory: the Windows modules 8 (download
// test), 14 (background monitor), 15 (LAN scan), 16 (programs using the
// network) and 18 (latency test), modules 5, 7 and 9 with the facts of the
// running system, and the portable modules for every other
// id. Handed to CModuleManager::SetModuleFactory by the main window.
#pragma once

#include <memory>

#include "modules/EnvironmentReport.h"
#include "modules/GetSpeedTestNodes.h"
#include "modules/Module.h"
#include "modules/PostSpeedTestResult.h"

class CModuleManager;

std::unique_ptr<IModule> CreateTesterModule(int id);

// The environment report's facts from modules 2, 14, 15 and 16 of the
// manager and from the system probes.
class CSystemEnvironmentSource : public IEnvironmentSource {
public:
    EnvironmentFacts Collect(CModuleManager* manager) override;
};

// The node request's facts from modules 2, 6 and 18 of the manager.
class CNodeRequestSource : public INodeRequestSource {
public:
    NodeRequestFacts Collect(CModuleManager* manager) override;
};

// The result document's facts from modules 2, 5, 7, 8, 15 and 16 and the
// connection state of the system.
class CSpeedResultSource : public ISpeedResultSource {
public:
    SpeedResultFacts Collect(CModuleManager* manager) override;
};
