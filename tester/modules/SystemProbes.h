// Small, stateless probes that describe the PC: Windows edition and bitness,
// processor, memory, how the PC reaches the Internet, the adapter in use, the
// firewall, and the program behind a process. Each returns an empty string,
// 0 or false when the system does not answer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "modules/SystemProbeRules.h"

using probes::AdapterDescription;

int GetOsBitness();
std::wstring GetOsDescription();
std::wstring GetCpuName();
int GetCpuMhz();
int GetMemoryLoad();
// Used and total physical memory in bytes; returns the load in percent.
int GetPhysicalMemory(std::uint64_t& used, std::uint64_t& total);
// True when InternetGetConnectedState says connected; type is the lowest
// flag it reported (0 when it failed).
bool GetConnectionType(DWORD& type);
// Fills description from the adapter the PC uses; leaves it unchanged when
// no adapter qualifies or the list cannot be read.
void GetPrimaryAdapter(AdapterDescription& description);
// flag = 1 when the Windows firewall is on. Returns false when the firewall
// policy could not be asked (flag then stays 0).
bool IsFirewallEnabled(int& flag);
std::wstring GetProcessDescription(DWORD processId);

// Process-wide facts read once, on first use.
struct SystemRecord {
    HINSTANCE module = nullptr;
    DWORD majorVersion = 0;
    DWORD minorVersion = 0;
    DWORD buildNumber = 0;
    DWORD platformId = 0;
    bool is64BitOs = false;
    bool isWow64 = false;
    std::wstring exePath;
    std::wstring exeDirectory;
    std::wstring programFilesDirectory;
    std::wstring systemDirectory;
    std::wstring windowsDirectory;
    std::wstring commonAppDataDirectory;
    std::wstring appDataDirectory;
};

const SystemRecord& GetSystemRecord();
