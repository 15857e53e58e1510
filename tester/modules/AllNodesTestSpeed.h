// Module 18: latency and stability test of all nodes.
// Its work is added with that feature; the class exists now so that the
// module manager can create every id.
#pragma once

#include "modules/Module.h"

class CAllNodesTestSpeed : public IThreadModule {
public:
    int GetModuleId() const override { return 18; }
    int GetNextModuleId() const override;
};
