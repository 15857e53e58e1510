// Rules of the environment inspection that need no Windows call: which
// network interfaces the background monitor watches and how it reduces their
// rates, the LAN scan's address range and record texts, and which endpoint
// rows make a program count as using the network. The Windows modules feed
// them what the system answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace envrules {

// ---- Background traffic monitor -------------------------------------------

// False for "本地连接" and for names containing, in any letter case, "6to4",
// "isatap", "virtual", "loopback" or "tunneling".
bool IsMonitoredAdapterName(const std::wstring& name);

// The largest readable value (not the sum); 0 when none is readable.
double LargestRate(const std::vector<std::optional<double>>& values);

// One interface's cumulative byte counters at one moment.
struct InterfaceCounters {
    std::uint64_t id = 0;  // stable while the interface exists (its LUID)
    std::wstring name;
    std::uint32_t type = 0;
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
};

struct Rates {
    double received = 0;
    double sent = 0;
};

// Per-second rates from the interfaces' cumulative byte counters, used where
// no performance counters exist. A snapshot older than the interval is
// replaced by a new one; the rates of every interface that passes the name
// filter and is not the software loopback are computed against the previous
// snapshot, and the largest of each direction is kept. An interface seen for
// the first time, or whose counter went backwards (reset), gives no rate.
class InterfaceRateMeter {
public:
    static constexpr std::uint32_t kSoftwareLoopback = 24;

    explicit InterfaceRateMeter(std::uint64_t intervalMs = 1000) : intervalMs_(intervalMs) {}

    // True when a new snapshot is due at nowMs.
    bool Due(std::uint64_t nowMs) const;
    // Takes the snapshot read at nowMs and updates the rates.
    void Add(std::uint64_t nowMs, const std::vector<InterfaceCounters>& snapshot);
    Rates Current() const { return rates_; }
    // Names that passed the filter in the last snapshot, in its order.
    const std::vector<std::wstring>& MonitoredNames() const { return names_; }

private:
    std::uint64_t intervalMs_;
    bool hasSnapshot_ = false;
    std::uint64_t lastMs_ = 0;
    std::vector<InterfaceCounters> last_;
    std::vector<std::wstring> names_;
    Rates rates_;
};

// ---- LAN device scan ------------------------------------------------------

// Dotted IPv4 text to a host-order number; nullopt for anything else.
std::optional<std::uint32_t> ParseIpv4(const std::wstring& text);
// Host-order number to dotted text.
std::wstring FormatIpv4(std::uint32_t hostOrder);
// "%02X:%02X:%02X:%02X:%02X:%02X" of the first six bytes; empty when fewer.
std::wstring FormatMac(const unsigned char* bytes, std::size_t length);

// The /24 base of the local address (last octet cleared), or nullopt when
// there is nothing to scan: no address, an address that is not IPv4 text,
// 0.0.0.0, or any loopback address (127.0.0.0/8).
std::optional<std::uint32_t> LanScanBase(const std::wstring& localAddress);
// base + 1 to base + 254, in that order.
std::vector<std::uint32_t> LanProbeTargets(std::uint32_t base);

// A device that answered, as the window lists it.
struct LanDevice {
    std::wstring ip;
    std::wstring mac;
    std::wstring name;  // empty when the reverse lookup failed
};

// ---- Programs using the network ------------------------------------------

// Where the TCP rows come from: the older interface counts connections being
// set up (SYN-SENT 3, SYN-RECEIVED 4); the newer one, and the extended table
// used when neither exists, also established ones (5).
enum class TcpTableSource { Older, Newer, Extended };
bool CountsTcpState(TcpTableSource source, std::uint32_t state);

// Owning process ids of a table returned by the system: a 32-bit row count,
// then rows of rowSize bytes with the process id at pidOffset. Rows beyond
// the bytes given are ignored, and so are rows owned by process 0 (the
// owner is unknown: Wine reports it for endpoints of non-Windows programs).
std::vector<std::uint32_t> TableOwnerPids(const unsigned char* table, std::size_t bytes,
                                          std::size_t rowSize, std::size_t pidOffset,
                                          std::optional<std::size_t> stateOffset,
                                          std::optional<TcpTableSource> source);

// ---- Environment report ---------------------------------------------------

// 1 when another device or program was found, or the background download
// rate is above 102400 bytes per second.
int DetectResult(int devices, int processes, int backgroundDownRate);
// The first DNS server, then "," and the second when there is one.
std::wstring JoinDnsServers(const std::wstring& first, const std::wstring& second);
// Total physical memory in MB (bytes >> 20), kept to 32 bits.
int MemoryMegabytes(std::uint64_t totalBytes);
// A rate truncated toward zero to an int (0 for NaN, clamped at the ends).
int TruncateRate(double rate);

}  // namespace envrules
