// Module 5: the environment pre-detection report. Tells the server what the
// tester found on the PC (account, connection, other devices and programs,
// background traffic, hardware, network settings) and keeps the identifier
// the server gives that record. The facts come through IEnvironmentSource,
// which the Windows program backs with the modules and the system probes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "modules/Module.h"

// What the report reads at the moment its body is built. A module value is
// absent when that module does not exist.
struct EnvironmentFacts {
    std::optional<std::wstring> account;  // module 2's account
    std::optional<int> processes;         // module 16's program count
    std::optional<int> devices;           // module 15's device count
    // Module 14's rates in bytes per second; absent when module 14 does not
    // exist or cannot measure.
    std::optional<double> backDownRate;
    std::optional<double> backUpRate;
    bool lanConnection = false;  // InternetGetConnectedState succeeded with 0x02
    std::wstring os;
    std::wstring cpu;
    int cpuMhz = 0;
    std::uint64_t totalMemoryBytes = 0;
    int memoryLoad = 0;
    int firewall = 0;
    std::wstring mac;
    std::wstring dns1;
    std::wstring dns2;
    int wireless = 0;
};

class IEnvironmentSource {
public:
    virtual ~IEnvironmentSource() = default;
    // Called on the thread that builds the body (the UI thread).
    virtual EnvironmentFacts Collect(CModuleManager* manager) = 0;
};

struct EnvironmentReportReply : ModuleReply {
    std::wstring preDetectId;
};

class CEnvironmentReport : public IRequestModule {
public:
    CEnvironmentReport() = default;
    explicit CEnvironmentReport(std::unique_ptr<IEnvironmentSource> source)
        : source_(std::move(source)) {}

    int GetModuleId() const override { return MODULE_ENVIRONMENT_REPORT; }
    int GetNextModuleId() const override;
    void Reset() override;
    std::wstring GetRequestUrl() override;
    // Collects the facts (without a source the fields keep their values)
    // and composes the sixteen form fields.
    std::wstring GetRequestBody() override;
    // Stores "environmentPreDetectId" when the code is 1.
    std::unique_ptr<ModuleReply> ReadReply(const char* reply) const override;
    void ApplyReply(const ModuleReply& reply) override;

    // Takes the facts into the fields, as GetRequestBody does.
    void Apply(const EnvironmentFacts& facts);
    // The form text of the current fields.
    std::wstring ComposeBody() const;

    const std::wstring& GetBroadbandAccount() const { return broadbandAccount_; }
    const std::wstring& GetDialType() const { return dialType_; }
    int GetDetectResult() const { return detectResult_; }
    int GetProcesses() const { return processes_; }
    int GetDevices() const { return devices_; }
    int GetBackDownRate() const { return backDownRate_; }
    int GetBackUpRate() const { return backUpRate_; }
    const std::wstring& GetEnvironmentPreDetectId() const { return preDetectId_; }

private:
    std::unique_ptr<IEnvironmentSource> source_;
    std::wstring broadbandAccount_;
    std::wstring dialType_;
    int detectResult_ = 0;
    int processes_ = 0;
    int devices_ = 0;
    int backDownRate_ = 0;
    int backUpRate_ = 0;
    int wireless_ = 0;
    std::wstring os_;
    std::wstring cpu_;
    int cpuFrequency_ = 0;
    int memory_ = 0;
    int memoryUsedRatio_ = 0;
    std::wstring dns_;
    int firewall_ = 0;
    std::wstring mac_;
    std::wstring preDetectId_;
};
