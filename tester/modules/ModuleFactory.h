// The module of each id, 1-19; ids 3 and 4 (and any other) have none.
// Modules 8, 14-16 and 18 are placeholders here; TarvoTest creates its modules through
// CreateTesterModule (modules/TesterModules.h), which supplies the real ones.
#pragma once

#include <memory>

#include "modules/Module.h"

std::unique_ptr<IModule> CreateModule(int id);

using ModuleCreator = std::unique_ptr<IModule> (*)(int id);
