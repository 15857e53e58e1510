// Module 2: authenticates the customer and returns the account's data. The
// account the customer typed survives every Reset.
#pragma once

#include <cstdint>

#include "modules/Module.h"

struct AuthenticationReply : ModuleReply {
    std::wstring serverTime;
    std::wstring clientIp;
    std::wstring clientPort;
    std::wstring account;
    std::wstring regionId;
    std::wstring regionName;
    std::wstring downRateText;
    std::int64_t downRate = 0;
};

class CAuthentication : public IRequestModule {
public:
    int GetModuleId() const override { return MODULE_AUTHENTICATION; }
    void Reset() override;
    std::wstring GetRequestUrl() override;
    // "broadbandAccount=<typed account>", or empty for the reverse look-up.
    std::wstring GetRequestBody() override;
    // Reads the user fields for every non-zero code.
    std::unique_ptr<ModuleReply> ReadReply(const char* reply) const override;
    void ApplyReply(const ModuleReply& reply) override;

    const std::wstring& GetServerTime() const { return serverTime_; }
    const std::wstring& GetClientIp() const { return clientIp_; }
    const std::wstring& GetClientPort() const { return clientPort_; }
    const std::wstring& GetAccount() const { return account_; }
    const std::wstring& GetRegionId() const { return regionId_; }
    const std::wstring& GetRegionName() const { return regionName_; }
    const std::wstring& GetDownRateText() const { return downRateText_; }
    // Contracted down rate in bits per second.
    std::int64_t GetDownRate() const { return downRate_; }

    const std::wstring& GetTypedAccount() const { return typedAccount_; }
    void SetTypedAccount(const std::wstring& account) { typedAccount_ = account; }

private:
    std::wstring serverTime_;
    std::wstring clientIp_;
    std::wstring clientPort_;
    std::wstring account_;
    std::wstring regionId_;
    std::wstring regionName_;
    std::wstring downRateText_;
    std::int64_t downRate_ = 0;
    std::wstring typedAccount_;
};
