// Module 14: background traffic monitor. Tells at any moment how many bytes
// per second the PC receives and sends, as the largest rate among the
// monitored network interfaces (and the RAS totals) per direction. Reads the
// "Network Interface" performance counters; where they cannot be enumerated
// (Wine, stripped systems) it samples the interfaces' byte counters of the IP
// Helper interface table once per second instead, under the same name filter.
#pragma once

#include <windows.h>

#include <pdh.h>

#include <string>
#include <vector>

#include "modules/EnvironmentRules.h"
#include "modules/Module.h"
#include "base/PeriodicThread.h"
#include "win/SystemLibrary.h"
#include "base/ThreadLock.h"

class CSpeedBackground : public IThreadModule {
public:
    // Prepares the counters: enables the TCP/IP performance counters when it
    // may, enumerates and filters the interfaces, opens the query.
    CSpeedBackground();
    // Stops the monitor thread (waiting until it has ended), then frees the
    // counters.
    ~CSpeedBackground() override;

    int GetModuleId() const override { return MODULE_SPEED_BACKGROUND; }
    // Starts the monitor thread (once) and returns "".
    std::wstring GetRequestUrl() override;

    // Current rates in bytes per second; callable from any thread. False
    // (both 0) when nothing is monitored or nothing could be read.
    // Virtual so that tests can hold a download step between its wait and
    // its post.
    virtual bool SampleRates(double& received, double& sent);

    // Where the rates come from.
    enum class Source { None, PerformanceCounters, InterfaceTable };
    Source GetSource() const { return source_; }
    const std::vector<std::wstring>& GetMonitoredAdapters() const { return adapters_; }

private:
    // One sample, announced through the module manager's hand-off
    // (CModuleManager::Announce) once per second.
    void AnnounceRates();
    void EnablePerformanceCounters();
    bool EnumerateCounterAdapters();
    void OpenCounterQuery();
    bool OpenInterfaceTable();
    bool ReadInterfaceTable(std::vector<envrules::InterfaceCounters>& out);

    PDH_HQUERY query_ = nullptr;
    Utils::CPeriodicThread monitor_;
    std::vector<PDH_HCOUNTER> receivedCounters_;
    std::vector<PDH_HCOUNTER> sentCounters_;
    std::vector<std::wstring> adapters_;

    Source source_ = Source::None;
    win::SystemLibrary iphlpapi_;
    void* getIfTable2_ = nullptr;
    void* freeMibTable_ = nullptr;
    envrules::InterfaceRateMeter meter_;
    // Serialises sampling (several threads sample).
    Utils::ThreadLock sampleLock_;
};
