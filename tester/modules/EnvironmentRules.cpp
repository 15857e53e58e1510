/*
 * Rules of the environment inspection that run without Windows calls: an adapter-name filter, a
 * rate meter that turns successive cumulative byte counters into the largest per-second rate in
 * each direction, IPv4 parsing and formatting with the /24 scan list, a reader of system endpoint
 * tables that yields owner process ids, and small conversions for the report. Only the meter keeps
 * state: the caller asks Due, reads the counters when a snapshot is due, passes them to Add, then
 * reads Current.
 */
#include "modules/EnvironmentRules.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwctype>

namespace envrules {

namespace {

// Only ASCII A to Z are folded; other characters, such as the Chinese adapter name, pass through
// unchanged.
std::wstring Lower(const std::wstring& text) {
    std::wstring out = text;
    for (wchar_t& c : out) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return out;
}

// memcpy lets rows be read at any alignment; the value comes out in host byte order.
std::uint32_t ReadU32(const unsigned char* p) {
    std::uint32_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

}  // namespace

bool IsMonitoredAdapterName(const std::wstring& name) {
    if (name.find(L"本地连接") != std::wstring::npos) {
        return false;
    }
    std::wstring lower = Lower(name);
    for (const wchar_t* word : {L"6to4", L"isatap", L"virtual", L"loopback", L"tunneling"}) {
        if (lower.find(word) != std::wstring::npos) {
            return false;
        }
    }
    return true;
}

// The any flag makes the first readable value the starting point, so a list of only negative
// values still gives its largest; empty slots are skipped.
double LargestRate(const std::vector<std::optional<double>>& values) {
    double best = 0;
    bool any = false;
    for (const auto& v : values) {
        if (v && (!any || *v > best)) {
            best = *v;
            any = true;
        }
    }
    return any ? best : 0;
}

bool InterfaceRateMeter::Due(std::uint64_t nowMs) const {
    // With a 1000 ms interval and the last snapshot at 5000, 5999 is not due and 6000 is; a clock
    // that went backwards is due at once.
    return !hasSnapshot_ || nowMs < lastMs_ || nowMs - lastMs_ >= intervalMs_;
}

void InterfaceRateMeter::Add(std::uint64_t nowMs, const std::vector<InterfaceCounters>& snapshot) {
    // Filtered interfaces are not stored, so one that later passes the filter counts as new and
    // gives no rate for that snapshot.
    std::vector<InterfaceCounters> kept;
    names_.clear();
    for (const auto& entry : snapshot) {
        if (entry.type == kSoftwareLoopback || !IsMonitoredAdapterName(entry.name)) {
            continue;
        }
        kept.push_back(entry);
        names_.push_back(entry.name);
    }
    std::vector<std::optional<double>> received;
    std::vector<std::optional<double>> sent;
    // An equal timestamp would divide by zero, so it leaves both lists empty, as the first
    // snapshot does, and the rates become 0.
    if (hasSnapshot_ && nowMs > lastMs_) {
        double seconds = static_cast<double>(nowMs - lastMs_) / 1000.0;
        for (const auto& now : kept) {
            auto before = std::find_if(last_.begin(), last_.end(),
                                       [&](const InterfaceCounters& c) { return c.id == now.id; });
            if (before == last_.end()) {
                continue;
            }
            // Example: 10000 then 30000 bytes received over 2000 ms gives 10000 bytes per second;
            // a counter that shrank skips only that direction.
            if (now.bytesIn >= before->bytesIn) {
                received.push_back(static_cast<double>(now.bytesIn - before->bytesIn) / seconds);
            }
            if (now.bytesOut >= before->bytesOut) {
                sent.push_back(static_cast<double>(now.bytesOut - before->bytesOut) / seconds);
            }
        }
    }
    rates_ = Rates{LargestRate(received), LargestRate(sent)};
    last_ = std::move(kept);
    lastMs_ = nowMs;
    hasSnapshot_ = true;
}

std::optional<std::uint32_t> ParseIpv4(const std::wstring& text) {
    std::uint32_t value = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        if (i >= text.size() || text[i] < L'0' || text[i] > L'9') {
            return std::nullopt;
        }
        std::uint32_t part = 0;
        std::size_t digits = 0;
        while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
            part = part * 10 + static_cast<std::uint32_t>(text[i] - L'0');
            if (++digits > 3 || part > 255) {
                return std::nullopt;
            }
            ++i;
        }
        value = (value << 8) | part;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != L'.') {
                return std::nullopt;
            }
            ++i;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    return value;
}

std::wstring FormatIpv4(std::uint32_t a) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    return text;
}

std::wstring FormatMac(const unsigned char* b, std::size_t length) {
    if (!b || length < 6) {
        return std::wstring();
    }
    wchar_t text[18];
    std::swprintf(text, 18, L"%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return text;
}

std::optional<std::uint32_t> LanScanBase(const std::wstring& localAddress) {
    std::optional<std::uint32_t> address = ParseIpv4(localAddress);
    if (!address || *address == 0 || (*address >> 24) == 127) {
        return std::nullopt;
    }
    return *address & 0xFFFFFF00u;
}

std::vector<std::uint32_t> LanProbeTargets(std::uint32_t base) {
    std::vector<std::uint32_t> targets;
    targets.reserve(254);
    for (std::uint32_t i = 1; i <= 254; ++i) {
        // Masking again means a base with a nonzero last octet still gives x.1 to x.254.
        targets.push_back((base & 0xFFFFFF00u) + i);
    }
    return targets;
}

bool CountsTcpState(TcpTableSource source, std::uint32_t state) {
    if (state == 3 || state == 4) {
        return true;
    }
    return state == 5 && source != TcpTableSource::Older;
}

std::vector<std::uint32_t> TableOwnerPids(const unsigned char* table, std::size_t bytes,
                                          std::size_t rowSize, std::size_t pidOffset,
                                          std::optional<std::size_t> stateOffset,
                                          std::optional<TcpTableSource> source) {
    std::vector<std::uint32_t> pids;
    if (!table || bytes < 4 || rowSize == 0 || pidOffset + 4 > rowSize ||
        (stateOffset && *stateOffset + 4 > rowSize)) {
        return pids;
    }
    // The claimed count is capped by the whole rows the buffer holds: 76 bytes of 24-byte rows
    // allow 3 rows even if the header says 10.
    std::size_t rows = std::min<std::size_t>(ReadU32(table), (bytes - 4) / rowSize);
    for (std::size_t r = 0; r < rows; ++r) {
        const unsigned char* row = table + 4 + r * rowSize;
        // Rows are filtered by state only when both an offset and a source are given.
        if (stateOffset && source && !CountsTcpState(*source, ReadU32(row + *stateOffset))) {
            continue;
        }
        std::uint32_t pid = ReadU32(row + pidOffset);
        if (pid != 0) {
            pids.push_back(pid);
        }
    }
    return pids;
}

int DetectResult(int devices, int processes, int backgroundDownRate) {
    // The rate test is strict: a rate of exactly 102400 on its own gives 0.
    return (devices > 0 || processes > 0 || backgroundDownRate > 102400) ? 1 : 0;
}

std::wstring JoinDnsServers(const std::wstring& first, const std::wstring& second) {
    return second.empty() ? first : first + L"," + second;
}

int MemoryMegabytes(std::uint64_t totalBytes) {
    // Example: 8589934592 bytes shift down to 8192.
    return static_cast<int>(static_cast<std::uint32_t>(totalBytes >> 20));
}

int TruncateRate(double rate) {
    // NaN is checked first because it compares false with both limits; otherwise 1234.9 gives 1234
    // and -0.5 gives 0.
    if (std::isnan(rate)) {
        return 0;
    }
    if (rate >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (rate <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(rate);
}

}  // namespace envrules
