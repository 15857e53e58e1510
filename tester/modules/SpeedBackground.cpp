/*
 * Measures how fast the PC receives and sends data, in the background. The constructor picks one
 * source: the PDH "Network Interface" counters when that object can be enumerated, otherwise the
 * IP Helper interface table from iphlpapi.dll; with neither, the source stays None and every
 * sample is zero. GetRequestUrl starts a periodic thread that calls AnnounceRates once a second.
 * AnnounceRates samples through SampleRates, which holds sampleLock_, and hands the rates to the
 * module manager. The destructor stops that thread before it frees the counters the thread reads.
 */
#include "modules/SpeedBackground.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <pdhmsg.h>

#include <memory>
#include <new>

#include "app/Log.h"
#include "modules/ModuleManager.h"
#include "modules/RegistryKey.h"

namespace {

constexpr wchar_t kLogger[] = L"SpeedBackground";
constexpr DWORD kSampleIntervalMs = 1000;

using GetIfTable2Fn = DWORD(WINAPI*)(PMIB_IF_TABLE2*);
using FreeMibTableFn = void(WINAPI*)(PVOID);

// Only these statuses are logged; any other failure returns null and leaves no log line.
const wchar_t* EnumerationErrorText(PDH_STATUS status) {
    switch (static_cast<DWORD>(status)) {
        case PDH_CSTATUS_NO_MACHINE:
            return L"PDH_CSTATUS_NO_MACHINE";
        case PDH_CSTATUS_NO_OBJECT:
            return L"PDH_CSTATUS_NO_OBJECT";
        case PDH_MEMORY_ALLOCATION_FAILURE:
            return L"PDH_MEMORY_ALLOCATION_FAILURE";
        case PDH_INVALID_ARGUMENT:
            return L"PDH_INVALID_ARGUMENT";
        default:
            return nullptr;
    }
}

// Kept and skipped names are both logged, so the log lists every interface that was seen.
void FilterAndLog(const std::wstring& name, std::vector<std::wstring>& adapters) {
    if (envrules::IsMonitoredAdapterName(name)) {
        LogInfoTo(kLogger, L"Add：%s", name.c_str());
        adapters.push_back(name);
    } else {
        LogInfoTo(kLogger, L"Skip：%s", name.c_str());
    }
}

}  // namespace

CSpeedBackground::CSpeedBackground() {
    EnablePerformanceCounters();
    // A successful enumeration alone picks the counter source, even when no adapter passes the
    // filter; OpenCounterQuery then leaves query_ null, and SampleRates returns false.
    if (EnumerateCounterAdapters()) {
        source_ = Source::PerformanceCounters;
        LogInfoTo(kLogger, L"Monitor Adapter Count：%d", static_cast<int>(adapters_.size()));
        OpenCounterQuery();
    } else if (OpenInterfaceTable()) {
        source_ = Source::InterfaceTable;
        LogInfoTo(kLogger, L"Monitor Adapter Count：%d", static_cast<int>(adapters_.size()));
    }
}

CSpeedBackground::~CSpeedBackground() {
    // The thread samples through the counters freed below, so it must be
    // gone first; one sample is short.
    monitor_.Stop();
    // Counters are removed before their query is closed.
    for (PDH_HCOUNTER counter : receivedCounters_) {
        ::PdhRemoveCounter(counter);
    }
    for (PDH_HCOUNTER counter : sentCounters_) {
        ::PdhRemoveCounter(counter);
    }
    if (query_) {
        ::PdhCloseQuery(query_);
    }
    iphlpapi_ = win::SystemLibrary();
}

void CSpeedBackground::EnablePerformanceCounters() {
    // A standard user usually may not change this; failures are ignored.
    Utils::CRegistryKey key(HKEY_LOCAL_MACHINE);
    // An existing key is opened first; only when that fails is it created, as a volatile key.
    if (!key.Open(L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Performance", KEY_ALL_ACCESS) &&
        !key.CreatePerformanceKey()) {
        return;
    }
    // The value 0 leaves the counters enabled; the result of the write is ignored.
    key.SetDword(L"Disable Performance Counters", 0);
}

bool CSpeedBackground::EnumerateCounterAdapters() {
    DWORD counterChars = 0;
    DWORD instanceChars = 0;
    // This first call passes null buffers only to learn the sizes, so PDH_MORE_DATA is the
    // expected answer; any other status means the object cannot be enumerated.
    PDH_STATUS status =
        ::PdhEnumObjectItemsW(nullptr, nullptr, L"Network Interface", nullptr, &counterChars,
                              nullptr, &instanceChars, PERF_DETAIL_WIZARD, 0);
    if (status != static_cast<PDH_STATUS>(PDH_MORE_DATA)) {
        if (const wchar_t* text = EnumerationErrorText(status)) {
            LogErrorTo(kLogger, L"%s", text);
        }
        return false;
    }
    // Each buffer has one extra character so that there is room for a terminator.
    std::unique_ptr<wchar_t[]> counters(new (std::nothrow) wchar_t[counterChars + 1]);
    std::unique_ptr<wchar_t[]> instances(new (std::nothrow) wchar_t[instanceChars + 1]);
    if (!counters || !instances) {
        LogErrorTo(kLogger, L"添加计数器出错");
        return false;
    }
    status =
        ::PdhEnumObjectItemsW(nullptr, nullptr, L"Network Interface", counters.get(), &counterChars,
                              instances.get(), &instanceChars, PERF_DETAIL_WIZARD, 0);
    if (status != ERROR_SUCCESS) {
        if (const wchar_t* text = EnumerationErrorText(status)) {
            LogErrorTo(kLogger, L"%s", text);
        }
        return false;
    }
    // Ending the list explicitly means the walk below stops inside the buffer, even if the
    // returned list lacks its final null.
    instances[instanceChars] = L'\0';
    // Instance names are back-to-back null-terminated strings followed by an empty one; each step
    // moves past one name and its null.
    for (const wchar_t* p = instances.get(); p < instances.get() + instanceChars && *p;
         p += wcslen(p) + 1) {
        FilterAndLog(p, adapters_);
    }
    return true;
}

void CSpeedBackground::OpenCounterQuery() {
    // With no adapters, no query is opened, so SampleRates reports false.
    if (adapters_.empty() || ::PdhOpenQueryW(nullptr, 0, &query_) != ERROR_SUCCESS) {
        query_ = nullptr;
        return;
    }
    auto add = [&](const std::wstring& path, std::vector<PDH_HCOUNTER>& into) {
        PDH_HCOUNTER counter = nullptr;
        // A counter that cannot be added is skipped, and the rest still count.
        if (::PdhAddCounterW(query_, path.c_str(), 0, &counter) == ERROR_SUCCESS) {
            into.push_back(counter);
        }
    };
    for (const std::wstring& name : adapters_) {
        add(L"\\Network Interface(" + name + L")\\Bytes Received/Sec", receivedCounters_);
        add(L"\\Network Interface(" + name + L")\\Bytes Sent/Sec", sentCounters_);
    }
    // The RAS totals join the same lists, so dial-up traffic competes for the largest rate in each
    // direction.
    add(L"\\Ras Total\\Bytes Received/Sec", receivedCounters_);
    add(L"\\Ras Total\\Bytes Transmitted/Sec", sentCounters_);
    // Rate counters need two collections; the first one sets the base.
    ::PdhCollectQueryData(query_);
}

bool CSpeedBackground::OpenInterfaceTable() {
    // From the system directory only, never a planted copy beside the program.
    if (!iphlpapi_.Load(L"iphlpapi.dll")) {
        return false;
    }
    // Both entry points are stored as void* and cast back at the call sites to GetIfTable2Fn and
    // FreeMibTableFn.
    getIfTable2_ = reinterpret_cast<void*>(::GetProcAddress(iphlpapi_.Get(), "GetIfTable2"));
    freeMibTable_ = reinterpret_cast<void*>(::GetProcAddress(iphlpapi_.Get(), "FreeMibTable"));
    std::vector<envrules::InterfaceCounters> snapshot;
    if (!getIfTable2_ || !freeMibTable_ || !ReadInterfaceTable(snapshot)) {
        return false;
    }
    for (const auto& entry : snapshot) {
        // Loopback interfaces are skipped before the name filter is applied.
        if (entry.type == envrules::InterfaceRateMeter::kSoftwareLoopback) {
            LogInfoTo(kLogger, L"Skip：%s", entry.name.c_str());
        } else {
            FilterAndLog(entry.name, adapters_);
        }
    }
    // The meter receives every row of the snapshot, unfiltered, stamped with the current tick
    // count.
    meter_.Add(::GetTickCount64(), snapshot);
    return true;
}

bool CSpeedBackground::ReadInterfaceTable(std::vector<envrules::InterfaceCounters>& out) {
    PMIB_IF_TABLE2 table = nullptr;
    // A success status that comes with a null table also counts as a failure.
    if (reinterpret_cast<GetIfTable2Fn>(getIfTable2_)(&table) != NO_ERROR || !table) {
        return false;
    }
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IF_ROW2& row = table->Table[i];
        envrules::InterfaceCounters entry;
        entry.id = row.InterfaceLuid.Value;
        entry.name = row.Description;
        entry.type = row.Type;
        entry.bytesIn = row.InOctets;
        entry.bytesOut = row.OutOctets;
        out.push_back(std::move(entry));
    }
    // The table is allocated by GetIfTable2 and is released with FreeMibTable.
    reinterpret_cast<FreeMibTableFn>(freeMibTable_)(table);
    return true;
}

bool CSpeedBackground::SampleRates(double& received, double& sent) {
    received = 0;
    sent = 0;
    // The monitor thread and other callers share the meter and the PDH query, so each sample holds
    // the lock for its whole duration.
    Utils::ScopedLock lock(sampleLock_);
    if (source_ == Source::InterfaceTable) {
        ULONGLONG now = ::GetTickCount64();
        // The table is read again only when the meter reports a sample as due; otherwise the rates
        // it last computed are returned.
        if (meter_.Due(now)) {
            std::vector<envrules::InterfaceCounters> snapshot;
            // A failed read keeps the previous rates.
            if (ReadInterfaceTable(snapshot)) {
                meter_.Add(now, snapshot);
            }
        }
        received = meter_.Current().received;
        sent = meter_.Current().sent;
        return true;
    }
    if (!query_) {
        return false;
    }
    // A failed refresh leaves the last values in the counters.
    ::PdhCollectQueryData(query_);
    auto largest = [](const std::vector<PDH_HCOUNTER>& counters) {
        std::vector<std::optional<double>> values;
        for (PDH_HCOUNTER counter : counters) {
            PDH_FMT_COUNTERVALUE value{};
            // Only values with a valid or new-data status count; a counter that fails is left out
            // rather than read as zero.
            if (::PdhGetFormattedCounterValue(counter, PDH_FMT_DOUBLE, nullptr, &value) ==
                    ERROR_SUCCESS &&
                (value.CStatus == PDH_CSTATUS_VALID_DATA ||
                 value.CStatus == PDH_CSTATUS_NEW_DATA)) {
                values.push_back(value.doubleValue);
            }
        }
        // Each direction reports its largest counter value, not the sum of the values.
        return envrules::LargestRate(values);
    };
    received = largest(receivedCounters_);
    sent = largest(sentCounters_);
    return true;
}

std::wstring CSpeedBackground::GetRequestUrl() {
    // Only the first call starts the thread; later calls just return the empty URL.
    if (!monitor_.Running()) {
        monitor_.Start(kSampleIntervalMs, [this] { AnnounceRates(); }, L"traffic monitor");
    }
    return std::wstring();
}

void CSpeedBackground::AnnounceRates() {
    double received = 0;
    double sent = 0;
    // The result is ignored, so a failed sample is announced as zero rates.
    SampleRates(received, sent);
    // Without a manager, the sample is taken but not announced.
    if (CModuleManager* manager = GetManager()) {
        EnvironmentNotice notice;
        notice.kind = EnvironmentNotice::Kind::Traffic;
        // The result of TruncateRate is narrowed to 32 bits for the notice.
        notice.receivedRate = static_cast<std::uint32_t>(envrules::TruncateRate(received));
        notice.sentRate = static_cast<std::uint32_t>(envrules::TruncateRate(sent));
        manager->Announce(MODULE_SPEED_BACKGROUND, std::move(notice));
    }
}
