/*
 * Builds the tester's modules by id and gathers the facts that three of them send.
 * CreateTesterModule builds the Windows-specific modules itself and hands the website and
 * save-result modules the shared module services. The three Collect methods look up sibling
 * modules in the given manager by id and copy what each found module reports. They add system
 * facts from WinINet and the system probes. A module that is not found leaves its facts at their
 * defaults.
 */
#include "modules/TesterModules.h"

#include <windows.h>

#include <wininet.h>

#include "modules/AllNodesTestSpeed.h"
#include "modules/Authentication.h"
#include "modules/DownloadTestSpeed.h"
#include "modules/GetAllTestSpeedNodes.h"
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
            // The environment report owns the source that reads the running system, so its facts
            // come from this machine.
            return std::make_unique<CEnvironmentReport>(
                std::make_unique<CSystemEnvironmentSource>());
        case MODULE_SPEED_TEST_NODES:
            return std::make_unique<CGetSpeedTestNodes>(std::make_unique<CNodeRequestSource>());
        case MODULE_DOWNLOAD_TEST:
            return std::make_unique<CDownloadTestSpeed>();
        case MODULE_POST_RESULT:
            return std::make_unique<CPostSpeedTestResult>(std::make_unique<CSpeedResultSource>());
        case MODULE_ALL_NODES_TEST:
            return std::make_unique<CAllNodesTestSpeed>();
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
            // Every id not listed above is left to the portable factory.
            return CreateModule(id);
    }
}

EnvironmentFacts CSystemEnvironmentSource::Collect(CModuleManager* manager) {
    EnvironmentFacts facts;
    // Without a manager, only the system facts below are filled, and the module facts keep their
    // defaults.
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
            // The rates are copied only when the monitor gives a sample; otherwise both keep their
            // default values.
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
    // Only the total is kept. The used amount and the returned load are dropped, and the load is
    // read again through GetMemoryLoad.
    GetPhysicalMemory(used, total);
    facts.totalMemoryBytes = total;
    facts.memoryLoad = GetMemoryLoad();
    int firewall = 0;
    // A failed firewall query leaves the flag at 0, so an unknown state reports as off.
    IsFirewallEnabled(firewall);
    facts.firewall = firewall;
    AdapterDescription adapter;
    // When no adapter qualifies, the description stays default-constructed, so the MAC, DNS and
    // wireless facts keep their defaults.
    GetPrimaryAdapter(adapter);
    facts.mac = adapter.macAddress;
    facts.dns1 = adapter.dns1;
    facts.dns2 = adapter.dns2;
    facts.wireless = adapter.wireless;
    return facts;
}

NodeRequestFacts CNodeRequestSource::Collect(CModuleManager* manager) {
    NodeRequestFacts facts;
    // Unlike the environment source, a missing manager here gives empty facts without any system
    // probe.
    if (!manager) {
        return facts;
    }
    if (auto* auth = manager->FindModuleAs<CAuthentication>(MODULE_AUTHENTICATION)) {
        facts.regionId = auth->GetRegionId();
        facts.account = auth->GetAccount();
    }
    if (auto* nodes = manager->FindModuleAs<CGetAllTestSpeedNodes>(MODULE_ALL_SPEED_NODES)) {
        facts.rule = nodes->GetRule();
        facts.candidates = nodes->GetCandidates();
    }
    if (auto* probe = manager->FindModuleAs<CAllNodesTestSpeed>(MODULE_ALL_NODES_TEST)) {
        // Ping and TCP delay results come from the all-nodes test module; without it both keep
        // their defaults.
        facts.pingResults = probe->GetPingResults();
        facts.tcpDelayResults = probe->GetTcpResults();
    }
    return facts;
}

SpeedResultFacts CSpeedResultSource::Collect(CModuleManager* manager) {
    SpeedResultFacts facts;
    DWORD flags = 0;
    // The connection state is read before the manager check, so it is filled even when no manager
    // is given.
    facts.lanConnection =
        ::InternetGetConnectedState(&flags, 0) != FALSE && (flags & INTERNET_CONNECTION_LAN) != 0;
    if (!manager) {
        return facts;
    }
    if (auto* programs = manager->FindModuleAs<CNetworkConnection>(MODULE_NETWORK_CONNECTION)) {
        facts.processes = programs->GetProgramCount();
    }
    if (auto* scan = manager->FindModuleAs<CLanScan>(MODULE_LAN_SCAN)) {
        facts.devices = scan->GetDeviceCount();
    }
    if (auto* auth = manager->FindModuleAs<CAuthentication>(MODULE_AUTHENTICATION)) {
        // Only the guest result code sets isGuest; any other code counts as not guest.
        facts.isGuest = auth->GetResultCode() == RESULT_OK_GUEST;
        facts.account = auth->GetAccount();
    }
    if (auto* report = manager->FindModuleAs<CEnvironmentReport>(MODULE_ENVIRONMENT_REPORT)) {
        facts.envPredetectId = report->GetEnvironmentPreDetectId();
    }
    if (auto* nodes = manager->FindModuleAs<CGetSpeedTestNodes>(MODULE_SPEED_TEST_NODES)) {
        facts.nodes = nodes->GetNodes();
    }
    if (auto* download = manager->FindModuleAs<CDownloadTestSpeed>(MODULE_DOWNLOAD_TEST)) {
        // Connection and step data both come from the download module's meter.
        facts.connections = download->GetMeter().Connections();
        facts.steps = download->GetMeter().Steps();
    }
    return facts;
}
