// Module 19: website timing test.
// Its work is added with that feature; the class exists now so that the
// module manager can create every id.
#pragma once

#include "modules/Module.h"

class CWebsiteTestSpeed : public IThreadModule {
public:
    int GetModuleId() const override { return 19; }
    int GetNextModuleId() const override;
};
