#include "modules/TesterModules.h"

#include <windows.h>

#include <wininet.h>

#include "modules/Authentication.h"
#include "modules/LanScan.h"
#include "modules/ModuleFactory.h"
#include "modules/ModuleManager.h"
#include "modules/NetworkConnection.h"
#include "modules/SpeedBackground.h"
#include "modules/SystemProbes.h"
#include "modules/SaveHttpSpeedTestResult.h"
#include "modules/TesterModuleServices.h"
#include "modules/WebsiteTestSpeed.h"

std::unique_ptr<IModule> CreateTesterModule(int id) {
    switch (id) {
        case MODULE_ENVIRONMENT_REPORT:
            return std::make_unique<CEnvironmentReport>(
                std::make_unique<CSystemEnvironmentSource>());
        case MODULE_SPEED_BACKGROUND:
            return std::make_unique<CSpeedBackground>();
        case MODULE_LAN_SCAN:
            return std::make_unique<CLanScan>();
        case MODULE_NETWORK_CONNECTION:
            return std::make_unique<CNetworkConnection>();
        case MODULE_SAVE_HTTP_RESULT:
            return std::make_unique<CSaveHttpSpeedTestResult>(TesterModuleServices());
        case MODULE_WEBSITE_TEST:
            return std::make_unique<CWebsiteTestSpeed>(TesterModuleServices());
        default:
            return CreateModule(id);
    }
}

EnvironmentFacts CSystemEnvironmentSource::Collect(CModuleManager* manager) {
    EnvironmentFacts facts;
    if (manager) {
        if (auto* auth = manager->FindModuleAs<CAuthentication>(MODULE_AUTHENTICATION)) {
            facts.account = auth->GetAccount();
        }
        if (auto* programs = manager->FindModuleAs<CNetworkConnection>(MODULE_NETWORK_CONNECTION)) {
            facts.processes = programs->GetProgramCount();
        }
        if (auto* scan = manager->FindModuleAs<CLanScan>(MODULE_LAN_SCAN)) {
            facts.devices = scan->GetDeviceCount();
        }
        if (auto* monitor = manager->FindModuleAs<CSpeedBackground>(MODULE_SPEED_BACKGROUND)) {
            double received = 0;
            double sent = 0;
            if (monitor->SampleRates(received, sent)) {
                facts.backDownRate = received;
                facts.backUpRate = sent;
            }
        }
    }
    DWORD flags = 0;
    facts.lanConnection =
        ::InternetGetConnectedState(&flags, 0) != FALSE && (flags & INTERNET_CONNECTION_LAN) != 0;
    facts.os = GetOsDescription();
    facts.cpu = GetCpuName();
    facts.cpuMhz = GetCpuMhz();
    std::uint64_t used = 0;
    std::uint64_t total = 0;
    GetPhysicalMemory(used, total);
    facts.totalMemoryBytes = total;
    facts.memoryLoad = GetMemoryLoad();
    int firewall = 0;
    IsFirewallEnabled(firewall);
    facts.firewall = firewall;
    AdapterDescription adapter;
    GetPrimaryAdapter(adapter);
    facts.mac = adapter.macAddress;
    facts.dns1 = adapter.dns1;
    facts.dns2 = adapter.dns2;
    facts.wireless = adapter.wireless;
    return facts;
}
