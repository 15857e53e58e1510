/*
 * Collects, on a worker thread every refresh interval, the ids of processes that own IPv4 TCP or
 * UDP endpoints, and pairs each id with its executable name. The constructor picks at most one
 * table reader per protocol from the entry points iphlpapi exports: the older allocating call
 * first, then the internal one, then the extended one. TcpPass and UdpPass follow that same order.
 * Pass builds the set of ids, names them from a process snapshot, and swaps the list in under the
 * write lock that GetPrograms and GetProgramCount read under, then announces its size.
 * CloseProgramsByName works from its own snapshot and touches no shared state.
 */
#include "modules/NetworkConnection.h"

#include <winsock2.h>
#include <tlhelp32.h>

#include <cstring>
#include <map>

#include "modules/ModuleManager.h"
#include "win/Holders.h"

namespace {

// Row layouts: (row size, offset of the owning process id).
constexpr std::size_t kTcpExRow = 24;
constexpr std::size_t kTcp2Row = 28;
constexpr std::size_t kTcpPidOffset = 20;
constexpr std::size_t kUdpRow = 12;
constexpr std::size_t kUdpPidOffset = 8;
// Table classes passed to the extended calls; as their names say, each row carries its owning
// process id.
constexpr int kTcpTableOwnerPidAll = 5;
constexpr int kUdpTableOwnerPid = 1;

// A table allocated by the system on the process heap.
class HeapTable {
public:
    HeapTable() = default;
    HeapTable(const HeapTable&) = delete;
    HeapTable& operator=(const HeapTable&) = delete;
    // Frees only what the system allocated, on the process heap that TcpPass and UdpPass hand to
    // the allocating calls; copying is deleted so a table is freed once.
    ~HeapTable() {
        if (table_) {
            ::HeapFree(::GetProcessHeap(), 0, table_);
        }
    }
    // The address handed to the allocating call, which stores the table pointer there.
    PVOID* Out() { return &table_; }
    const unsigned char* Bytes() const { return static_cast<const unsigned char*>(table_); }

private:
    PVOID table_ = nullptr;
};

// Adds the owner id of each row of a table whose first four bytes hold the row count; the byte
// length given to TableOwnerPids follows from it, e.g. 3 rows of 24 bytes make 4 + 72 = 76. A TCP
// source also passes state offset 0, UDP tables pass none, and a null table adds nothing.
void InsertOwners(const unsigned char* table, std::size_t rowSize, std::size_t pidOffset,
                  std::optional<envrules::TcpTableSource> source, std::set<std::uint32_t>& pids) {
    if (!table) {
        return;
    }
    std::uint32_t rows;
    // Copied rather than cast, so the count is read without assuming the buffer's alignment.
    std::memcpy(&rows, table, sizeof(rows));
    std::size_t bytes = 4 + static_cast<std::size_t>(rows) * rowSize;
    std::optional<std::size_t> stateOffset;
    if (source) {
        stateOffset = 0;
    }
    for (std::uint32_t pid :
         envrules::TableOwnerPids(table, bytes, rowSize, pidOffset, stateOffset, source)) {
        pids.insert(pid);
    }
}

// Reads a table of the extended interface, growing the buffer as asked.
template <typename Fn>
std::vector<unsigned char> ReadExtendedTable(Fn read) {
    // Starts at 16 KB; on ERROR_INSUFFICIENT_BUFFER the call reports the size it needs and the
    // buffer grows to that plus 4096, e.g. a need of 20,000 gives 24,096. Any other error, or four
    // failed tries, yields an empty vector, which callers turn into a null table.
    std::vector<unsigned char> buffer(16 * 1024);
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = static_cast<DWORD>(buffer.size());
        DWORD status = read(buffer.data(), &size);
        if (status == NO_ERROR) {
            return buffer;
        }
        if (status != ERROR_INSUFFICIENT_BUFFER) {
            break;
        }
        buffer.resize(size + 4096);
    }
    return {};
}

}  // namespace

// When WinSock fails to start the library is not loaded, every entry point stays null, HasTcpTable
// and HasUdpTable return false and every pass lists nothing.
CNetworkConnection::CNetworkConnection() {
    WSADATA data;
    winsock_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    if (!winsock_) {
        return;
    }
    // From the system directory only, never a planted copy beside the program.
    if (!iphlpapi_.Load(L"iphlpapi.dll")) {
        return;
    }
    auto proc = [&](const char* name) {
        return reinterpret_cast<void*>(::GetProcAddress(iphlpapi_.Get(), name));
    };
    allocateTcpEx_ = reinterpret_cast<AllocateTableFn>(proc("AllocateAndGetTcpExTableFromStack"));
    allocateUdpEx_ = reinterpret_cast<AllocateTableFn>(proc("AllocateAndGetUdpExTableFromStack"));
    internalTcp2_ = reinterpret_cast<InternalTableFn>(proc("InternalGetTcpTable2"));
    internalUdpOwnerPid_ =
        reinterpret_cast<InternalTableFn>(proc("InternalGetUdpTableWithOwnerPid"));
    extendedTcp_ = reinterpret_cast<ExtendedTableFn>(proc("GetExtendedTcpTable"));
    extendedUdp_ = reinterpret_cast<ExtendedTableFn>(proc("GetExtendedUdpTable"));
    // Names the reader TcpPass will use; with no TCP entry point at all it still reports Extended.
    tcpSource_ = allocateTcpEx_  ? envrules::TcpTableSource::Older
                 : internalTcp2_ ? envrules::TcpTableSource::Newer
                                 : envrules::TcpTableSource::Extended;
}

CNetworkConnection::~CNetworkConnection() {
    // The worker writes this object's list; it must be gone before the
    // memory is. A pass is short, and the stop is seen before the next.
    worker_.Stop();
    processIds_.clear();
    // The library goes only after the worker has stopped, so no pass can still be calling one of
    // its entry points.
    iphlpapi_ = win::SystemLibrary();
    if (winsock_) {
        ::WSACleanup();
    }
}

bool CNetworkConnection::HasTcpTable() const {
    return allocateTcpEx_ || internalTcp2_ || extendedTcp_;
}

bool CNetworkConnection::HasUdpTable() const {
    return allocateUdpEx_ || internalUdpOwnerPid_ || extendedUdp_;
}

std::wstring CNetworkConnection::GetRequestUrl() {
    // Only a call while no worker runs starts one; later calls just return the empty URL.
    if (!worker_.Running()) {
        worker_.Start(refreshMs_, [this] { Pass(); }, L"program list");
    }
    return std::wstring();
}

void CNetworkConnection::TcpPass(std::set<std::uint32_t>& pids) {
    HANDLE heap = ::GetProcessHeap();
    if (allocateTcpEx_) {
        HeapTable table;
        // AF_INET limits the table to IPv4 endpoints.
        if (allocateTcpEx_(table.Out(), TRUE, heap, 0, AF_INET) == NO_ERROR) {
            InsertOwners(table.Bytes(), kTcpExRow, kTcpPidOffset, envrules::TcpTableSource::Older,
                         pids);
        }
    } else if (internalTcp2_) {
        HeapTable table;
        if (internalTcp2_(table.Out(), heap, 1) == NO_ERROR) {
            InsertOwners(table.Bytes(), kTcp2Row, kTcpPidOffset, envrules::TcpTableSource::Newer,
                         pids);
        }
    } else if (extendedTcp_) {
        // The extended call fills a buffer of ours instead of allocating; its rows use the 24-byte
        // layout.
        std::vector<unsigned char> table = ReadExtendedTable([&](void* buffer, DWORD* size) {
            return extendedTcp_(buffer, size, TRUE, AF_INET, kTcpTableOwnerPidAll, 0);
        });
        InsertOwners(table.empty() ? nullptr : table.data(), kTcpExRow, kTcpPidOffset,
                     envrules::TcpTableSource::Extended, pids);
    }
}

void CNetworkConnection::UdpPass(std::set<std::uint32_t>& pids) {
    HANDLE heap = ::GetProcessHeap();
    if (allocateUdpEx_) {
        HeapTable table;
        if (allocateUdpEx_(table.Out(), TRUE, heap, 0, AF_INET) == NO_ERROR) {
            // UDP rows are read without a source, so TableOwnerPids gets no state offset.
            InsertOwners(table.Bytes(), kUdpRow, kUdpPidOffset, std::nullopt, pids);
        }
    } else if (internalUdpOwnerPid_) {
        HeapTable table;
        if (internalUdpOwnerPid_(table.Out(), heap, 1) == NO_ERROR) {
            InsertOwners(table.Bytes(), kUdpRow, kUdpPidOffset, std::nullopt, pids);
        }
    } else if (extendedUdp_) {
        std::vector<unsigned char> table = ReadExtendedTable([&](void* buffer, DWORD* size) {
            return extendedUdp_(buffer, size, TRUE, AF_INET, kUdpTableOwnerPid, 0);
        });
        InsertOwners(table.empty() ? nullptr : table.data(), kUdpRow, kUdpPidOffset, std::nullopt,
                     pids);
    }
}

void CNetworkConnection::Pass() {
    // The new list is built outside the lock and swapped in, so readers on
    // the UI thread never wait for the tables and the snapshot.
    std::set<std::uint32_t> pids;
    // Without WinSock no table is read and the pass publishes an empty list.
    if (winsock_) {
        TcpPass(pids);
        UdpPass(pids);
    }
    std::map<DWORD, std::wstring> names;
    // No snapshot is taken for an empty set; a process that ended after the tables were read keeps
    // no name and is listed with an empty one.
    if (!pids.empty()) {
        win::Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof(entry);
        if (snapshot.Valid() && ::Process32FirstW(snapshot.Get(), &entry)) {
            do {
                if (pids.count(entry.th32ProcessID)) {
                    names[entry.th32ProcessID] = entry.szExeFile;
                }
            } while (::Process32NextW(snapshot.Get(), &entry));
        }
    }
    // The set yields each id once in ascending order, so the list keeps that order.
    std::vector<NetworkProgram> programs;
    for (std::uint32_t pid : pids) {
        auto it = names.find(pid);
        programs.push_back(NetworkProgram{it == names.end() ? std::wstring() : it->second, pid});
    }
    ReadWriteSpinLock::WriteGuard guard(programsLock_);
    processIds_ = std::move(pids);
    programs_ = std::move(programs);
    // The notice is sent while the write lock is held, so its count is that of the list just
    // stored.
    if (CModuleManager* manager = GetManager()) {
        EnvironmentNotice notice;
        notice.kind = EnvironmentNotice::Kind::Programs;
        notice.programCount = static_cast<int>(programs_.size());
        manager->Announce(MODULE_NETWORK_CONNECTION, std::move(notice));
    }
}

// Returns a copy taken under the read lock, which the worker's next swap cannot change.
std::vector<NetworkProgram> CNetworkConnection::GetPrograms() {
    ReadWriteSpinLock::ReadGuard guard(programsLock_);
    return programs_;
}

int CNetworkConnection::GetProgramCount() {
    ReadWriteSpinLock::ReadGuard guard(programsLock_);
    return static_cast<int>(programs_.size());
}

bool CNetworkConnection::CloseProgramsByName(const std::wstring& name) {
    win::Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.Valid()) {
        return false;
    }
    bool result = false;
    DWORD self = ::GetCurrentProcessId();
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    if (!::Process32FirstW(snapshot.Get(), &entry)) {
        return false;
    }
    do {
        // Skips the tester's own process and any name that differs under case-insensitive
        // comparison.
        if (entry.th32ProcessID == self || ::lstrcmpiW(entry.szExeFile, name.c_str()) != 0) {
            continue;
        }
        win::Handle process(::OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
        // Each match overwrites the result, so only the last attempt decides what is returned.
        result = process.Valid() && ::TerminateProcess(process.Get(), 0) != FALSE;
    } while (::Process32NextW(snapshot.Get(), &entry));
    return result;
}
