/*
 * Provides the system prober and a scripted one for tests. The scripted prober reads its whole
 * script in the constructor into a map keyed by host-order IPv4 address. It then answers Probe and
 * ReverseName from that map, optionally sleeping per probe and appending each probed address to a
 * record file under a mutex. CArpProber asks WinSock and the IP helper API for the host's first
 * address, a neighbour's hardware address and its reverse name. CreateLanProber picks the scripted
 * prober only when the test variable is set and the runtime check passes.
 */
#include "modules/LanProber.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "modules/EnvironmentRules.h"
#include "modules/ServerApi.h"
#include "win/RunsUnderWine.h"

namespace {

// Converts system-code-page text by first asking for the needed length, which counts the
// terminating null; a result of 1 or less (empty input or a failed conversion) gives an empty
// string.
std::wstring FromAnsi(const char* text) {
    int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 1) {
        return std::wstring();
    }
    // Sized without the null; the second call writes n characters, and its final null lands on the
    // string's own terminator slot.
    std::wstring out(static_cast<std::size_t>(n - 1), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    return out;
}

class CScriptedLanProber : public ILanProber {
public:
    explicit CScriptedLanProber(const std::wstring& script) {
        // With "loopback" no file is read, which leaves the default loopback local address and no
        // devices.
        if (script == L"loopback") {
            return;
        }
        std::ifstream in(script.c_str(), std::ios::binary);
        std::string line;
        // Each line is split on white space into up to four fields; unknown kinds and malformed
        // lines are ignored, and a file that cannot be opened yields no lines at all.
        while (in && std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            std::istringstream fields(line);
            std::string kind, a, b, c;
            fields >> kind >> a >> b >> c;
            if (kind == "local") {
                local_ = tester::Utf8ToWide(a);
            } else if (kind == "delay_ms") {
                // strtoul gives 0 for a non-numeric value, which leaves the delay off.
                delayMs_ = static_cast<DWORD>(std::strtoul(a.c_str(), nullptr, 10));
            } else if (kind == "record") {
                // The path runs from the first occurrence of its first word to the end of the
                // line, so it may contain spaces.
                record_ = tester::Utf8ToWide(line.substr(line.find(a)));
            } else if (kind == "device") {
                auto ip = envrules::ParseIpv4(tester::Utf8ToWide(a));
                unsigned int m[6];
                // %2x reads up to two hex digits per byte, so "0A:1B:2C:3D:4E:5F" gives 0x0A
                // through 0x5F. A device is kept only when the address parses and all six bytes
                // are read; a later line for the same address replaces the earlier one.
                if (ip && std::sscanf(b.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &m[0], &m[1], &m[2],
                                      &m[3], &m[4], &m[5]) == 6) {
                    Device d;
                    for (int i = 0; i < 6; ++i) {
                        d.mac[i] = static_cast<unsigned char>(m[i]);
                    }
                    // When the name field is missing, c is empty and the device's name is empty.
                    d.name = tester::Utf8ToWide(c);
                    devices_[*ip] = d;
                }
            }
        }
    }

    std::optional<std::wstring> LocalAddress() override { return local_; }

    // Called from many threads at once; the map is only read after construction, so only the
    // shared record file needs the lock.
    bool Probe(std::uint32_t target, unsigned char (&mac)[6]) override {
        if (!record_.empty()) {
            std::lock_guard<std::mutex> lock(recordLock_);
            // Reopened for each probe in append mode, so every probed target adds one line.
            std::ofstream out(record_.c_str(), std::ios::binary | std::ios::app);
            out << tester::WideToUtf8(envrules::FormatIpv4(target)) << "\n";
        }
        if (delayMs_) {
            ::Sleep(delayMs_);
        }
        auto it = devices_.find(target);
        if (it == devices_.end()) {
            return false;
        }
        std::copy(std::begin(it->second.mac), std::end(it->second.mac), mac);
        return true;
    }

    std::wstring ReverseName(std::uint32_t target) override {
        auto it = devices_.find(target);
        return it == devices_.end() ? std::wstring() : it->second.name;
    }

private:
    struct Device {
        unsigned char mac[6] = {};
        std::wstring name;
    };
    std::wstring local_ = L"127.0.0.1";
    DWORD delayMs_ = 0;
    std::wstring record_;
    std::mutex recordLock_;
    std::map<std::uint32_t, Device> devices_;
};

}  // namespace

std::optional<std::wstring> CArpProber::LocalAddress() {
    char name[128] = {};
    // Asks for at most 127 bytes of the zeroed 128-byte buffer, so the last byte stays zero.
    if (::gethostname(name, 127) != 0) {
        return std::nullopt;
    }
    hostent* host = ::gethostbyname(name);
    if (!host || host->h_addrtype != AF_INET || !host->h_addr_list || !host->h_addr_list[0]) {
        return std::nullopt;
    }
    in_addr address;
    std::memcpy(&address, host->h_addr_list[0], sizeof(address));
    // inet_ntoa returns text in a WinSock-owned buffer, which is converted to a wide string at
    // once.
    return FromAnsi(::inet_ntoa(address));
}

bool CArpProber::Probe(std::uint32_t target, unsigned char (&mac)[6]) {
    // SendARP fills a buffer of ULONGs; two of them (8 bytes) hold the 6-byte hardware address,
    // and a shorter reported length counts as no answer.
    ULONG buffer[2] = {};
    ULONG length = 6;
    // Targets are kept in host byte order, so they are turned to network order for the call;
    // source address 0 lets the system pick the interface.
    if (::SendARP(::htonl(target), 0, buffer, &length) != NO_ERROR || length < 6) {
        return false;
    }
    std::memcpy(mac, buffer, 6);
    return true;
}

std::wstring CArpProber::ReverseName(std::uint32_t target) {
    std::uint32_t networkOrder = ::htonl(target);
    hostent* host = ::gethostbyaddr(reinterpret_cast<const char*>(&networkOrder), 4, AF_INET);
    return host && host->h_name ? FromAnsi(host->h_name) : std::wstring();
}

std::unique_ptr<ILanProber> CreateScriptedLanProber(const std::wstring& scriptOrLoopback) {
    return std::make_unique<CScriptedLanProber>(scriptOrLoopback);
}

std::unique_ptr<ILanProber> CreateLanProber() {
    wchar_t value[1024];
    DWORD n = ::GetEnvironmentVariableW(kLanScriptVariable, value, 1024);
    // The variable alone does nothing without the runtime check. A value of 1024 or more
    // characters does not fit, and n then reports the size needed, so such a value is treated as
    // "loopback".
    if (n > 0 && win::RunsUnderWine()) {
        return CreateScriptedLanProber(n < 1024 ? value : L"loopback");
    }
    return std::make_unique<CArpProber>();
}
