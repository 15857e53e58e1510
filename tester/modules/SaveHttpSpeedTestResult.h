// Module 12: website timing submission.
// Its work is added with that feature; the class exists now so that the
// module manager can create every id.
#pragma once

#include "modules/Module.h"

class CSaveHttpSpeedTestResult : public IRequestModule {
public:
    int GetModuleId() const override { return 12; }
    std::wstring GetRequestUrl() override;
    std::wstring GetRequestBody() override { return std::wstring(); }
};
