// Module 7: download nodes.
// Its work is added with that feature; the class exists now so that the
// module manager can create every id.
#pragma once

#include "modules/Module.h"

class CGetSpeedTestNodes : public IRequestModule {
public:
    int GetModuleId() const override { return 7; }
    int GetNextModuleId() const override;
    std::wstring GetRequestUrl() override;
    std::wstring GetRequestBody() override { return std::wstring(); }
};
