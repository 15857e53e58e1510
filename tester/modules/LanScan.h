// Module 15: LAN device scan.
// Its work is added with that feature; the class exists now so that the
// module manager can create every id.
#pragma once

#include "modules/Module.h"

class CLanScan : public IThreadModule {
public:
    int GetModuleId() const override { return 15; }
};
