// The module of each id, 1-19; ids 3 and 4 (and any other) have none.
#pragma once

#include <memory>

#include "modules/Module.h"

std::unique_ptr<IModule> CreateModule(int id);
