// Module 14: background traffic monitor.
// Its work is added with that feature; the class exists now so that the
// module manager can create every id.
#pragma once

#include "modules/Module.h"

class CSpeedBackground : public IThreadModule {
public:
    int GetModuleId() const override { return 14; }
};
