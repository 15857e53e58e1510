// Module 10: standard rates of the products.
// Its work is added with that feature; the class exists now so that the
// module manager can create every id.
#pragma once

#include "modules/Module.h"

class CProductStandardRate : public IRequestModule {
public:
    int GetModuleId() const override { return 10; }
    std::wstring GetRequestUrl() override;
    std::wstring GetRequestBody() override { return std::wstring(); }
};
