// Module 11: default web sites.
// Its work is added with that feature; the class exists now so that the
// module manager can create every id.
#pragma once

#include "modules/Module.h"

class CDefaultWebsites : public IRequestModule {
public:
    int GetModuleId() const override { return 11; }
    std::wstring GetRequestUrl() override;
    std::wstring GetRequestBody() override { return std::wstring(); }
};
