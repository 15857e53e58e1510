// Module 1: asks the server which way the customer is identified.
#pragma once

#include "modules/Module.h"

class CModUserAuthMode : public IRequestModule {
public:
    int GetModuleId() const override { return MODULE_USER_AUTH_MODE; }
    // 2 (reverse look-up by address) unless the account must be typed in.
    int GetNextModuleId() const override;
    void Reset() override;
    std::wstring GetRequestUrl() override;
    std::wstring GetRequestBody() override { return std::wstring(); }
    bool ParseReply(const char* reply) override;

    bool IsAccountRequired() const { return accountRequired_; }

private:
    bool accountRequired_ = false;
};
