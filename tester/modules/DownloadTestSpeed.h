// Module 8: download throughput test.
// Its work is added with that feature; the class exists now so that the
// module manager can create every id.
#pragma once

#include "modules/Module.h"

class CDownloadTestSpeed : public IThreadModule {
public:
    int GetModuleId() const override { return 8; }
    int GetNextModuleId() const override;
};
