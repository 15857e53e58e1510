// Module 17: server-busy wait and retry (state only).
// Its work is added with that feature; the class exists now so that the
// module manager can create every id.
#pragma once

#include "modules/Module.h"

class CModServerBusy : public IThreadModule {
public:
    int GetModuleId() const override { return 17; }
};
