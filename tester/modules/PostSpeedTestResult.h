// Module 9: result submission.
// Its work is added with that feature; the class exists now so that the
// module manager can create every id.
#pragma once

#include "modules/Module.h"

class CPostSpeedTestResult : public IRequestModule {
public:
    int GetModuleId() const override { return 9; }
    std::wstring GetRequestUrl() override;
    std::wstring GetRequestBody() override { return std::wstring(); }
};
