// Module 16: programs using the network.
// Its work is added with that feature; the class exists now so that the
// module manager can create every id.
#pragma once

#include "modules/Module.h"

class CNetworkConnection : public IThreadModule {
public:
    int GetModuleId() const override { return 16; }
};
