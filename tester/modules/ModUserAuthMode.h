// Module 1: asks the server which way the customer is identified.
#pragma once

#include "modules/Module.h"

struct UserAuthModeReply : ModuleReply {
    bool accountRequired = false;
};

class CModUserAuthMode : public IRequestModule {
public:
    int GetModuleId() const override { return MODULE_USER_AUTH_MODE; }
    // 2 (reverse look-up by address) unless the account must be typed in.
    int GetNextModuleId() const override;
    void Reset() override;
    std::wstring GetRequestUrl() override;
    std::wstring GetRequestBody() override { return std::wstring(); }
    // "userAuthMode" is read when the code is 1.
    std::unique_ptr<ModuleReply> ReadReply(const char* reply) const override;
    void ApplyReply(const ModuleReply& reply) override;

    bool IsAccountRequired() const { return accountRequired_; }

private:
    bool accountRequired_ = false;
};
