// Module 16: programs using the network. Every three seconds lists the
// processes that own a UDP endpoint or a TCP connection (being set up, or
// also established where the system's newer table is used), once each, in
// ascending process-id order, and announces each new list's size through the
// module manager's hand-off (CModuleManager::Announce).
// Also ends programs by executable name for the window's close button.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "modules/EnvironmentRules.h"
#include "modules/Module.h"
#include "base/PeriodicThread.h"
#include "win/SystemLibrary.h"
#include "base/ReadWriteSpinLock.h"

struct NetworkProgram {
    std::wstring name;  // executable file name; empty when the process is gone
    DWORD processId = 0;
};

class CNetworkConnection : public IThreadModule {
public:
    // Starts WinSock and looks up the table entry points.
    CNetworkConnection();
    // Stops the worker (waiting until it has ended), frees the library and
    // releases WinSock.
    ~CNetworkConnection() override;

    int GetModuleId() const override { return MODULE_NETWORK_CONNECTION; }
    // Starts the worker (once) and returns "". The first pass comes one
    // refresh interval later.
    std::wstring GetRequestUrl() override;

    std::vector<NetworkProgram> GetPrograms();
    int GetProgramCount();

    // Terminates every process whose executable name equals name (any
    // letter case), except the tester itself. Returns the result of the last
    // attempt; false when none matched.
    bool CloseProgramsByName(const std::wstring& name);

    // Which tables a pass reads, for diagnosis and tests.
    envrules::TcpTableSource GetTcpSource() const { return tcpSource_; }
    bool HasTcpTable() const;
    bool HasUdpTable() const;

    static constexpr DWORD kRefreshIntervalMs = 3000;

private:
    using AllocateTableFn = DWORD(WINAPI*)(PVOID*, BOOL, HANDLE, DWORD, DWORD);
    using InternalTableFn = DWORD(WINAPI*)(PVOID*, HANDLE, DWORD);
    using ExtendedTableFn = DWORD(WINAPI*)(PVOID, PDWORD, BOOL, ULONG, int, ULONG);

    void Pass();
    void TcpPass(std::set<std::uint32_t>& pids);
    void UdpPass(std::set<std::uint32_t>& pids);

    ReadWriteSpinLock programsLock_;
    DWORD refreshMs_ = kRefreshIntervalMs;
    Utils::CPeriodicThread worker_;
    std::set<std::uint32_t> processIds_;
    std::vector<NetworkProgram> programs_;

    win::SystemLibrary iphlpapi_;
    AllocateTableFn allocateTcpEx_ = nullptr;
    AllocateTableFn allocateUdpEx_ = nullptr;
    InternalTableFn internalTcp2_ = nullptr;
    InternalTableFn internalUdpOwnerPid_ = nullptr;
    ExtendedTableFn extendedTcp_ = nullptr;
    ExtendedTableFn extendedUdp_ = nullptr;
    envrules::TcpTableSource tcpSource_ = envrules::TcpTableSource::Extended;
    bool winsock_ = false;
};
