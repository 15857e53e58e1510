// Rules of the system information probes that need no Windows call: how the
// operating-system description is composed from registry values, which
// adapter counts as the primary one, which translation of a version resource
// is read, and the memory arithmetic. The Windows side feeds them what the
// system answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace probes {

// Registry value types as the registry stores them.
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegDword = 4;

// A registry value as stored: its type and all of its bytes.
struct RegistryValue {
    std::uint32_t type = 0;
    std::vector<unsigned char> data;
};

// Reads one named value of an open key; nullopt when it is absent or the key
// cannot be read.
using RegistryValueReader = std::function<std::optional<RegistryValue>(const std::wstring& name)>;

// The probes read strings into fixed buffers; a value whose bytes, with the
// terminating null the registry normally stores, do not fit counts as
// unreadable.
inline constexpr std::size_t kOsValueBufferBytes = 100;
inline constexpr std::size_t kCpuNameBufferBytes = 520;

// The text of a string value read through a buffer of bufferBytes bytes.
// The value ends at its first null; a value stored without one ends at its
// last whole character. Values of other types are unreadable.
std::optional<std::wstring> BoundedRegistryString(const RegistryValue& value,
                                                  std::size_t bufferBytes);

// The DWORD of a value, nullopt when it is not a 4-byte REG_DWORD.
std::optional<std::uint32_t> RegistryDword(const RegistryValue& value);

// The operating-system description from the key
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion": product name, " " version,
// "." build, " ", "Service Pack N" when servicePackMajor is not 0,
// " Build " CSD build number, then " <bitness>bit". Empty when the product
// name cannot be read.
std::wstring ComposeOsDescription(const RegistryValueReader& key, int servicePackMajor,
                                  int bitness);

// White space trimmed from both ends.
std::wstring TrimWhiteSpace(const std::wstring& text);

// Flags of InternetGetConnectedState.
inline constexpr std::uint32_t kConnectionModem = 0x01;
inline constexpr std::uint32_t kConnectionLan = 0x02;
inline constexpr std::uint32_t kConnectionProxy = 0x04;
inline constexpr std::uint32_t kConnectionModemBusy = 0x08;
inline constexpr std::uint32_t kConnectionRasInstalled = 0x10;
inline constexpr std::uint32_t kConnectionOffline = 0x20;
inline constexpr std::uint32_t kConnectionConfigured = 0x40;

// The connection type reported for the flags: the lowest-valued known flag
// that is set; previousType when none is.
std::uint32_t LowestConnectionFlag(std::uint32_t flags, std::uint32_t previousType);

// One adapter as the system lists it, its addresses already in text form.
struct AdapterEntry {
    std::wstring friendlyName;
    std::wstring description;
    std::uint32_t interfaceType = 0;
    std::uint32_t operStatus = 0;
    std::wstring firstUnicastAddress;
    std::vector<std::wstring> dnsServers;
    std::vector<unsigned char> physicalAddress;
};

inline constexpr std::uint32_t kIfTypeSoftwareLoopback = 24;
inline constexpr std::uint32_t kIfTypeIeee80211 = 71;
inline constexpr std::uint32_t kIfOperStatusUp = 1;

// The adapter the PC uses, as reported to the server.
struct AdapterDescription {
    std::wstring friendlyName;
    std::wstring description;
    std::wstring ipAddress;
    std::wstring macAddress;
    std::wstring dns1;
    std::wstring dns2;
    int wireless = 0;
};

// Loopback, virtual-machine, DNS-less and not-up adapters are not the one
// the PC uses.
bool IsSkippedAdapter(const AdapterEntry& adapter);

// 1 when the adapter is wireless: by interface type from Windows Vista
// (major version 6) on, by name on earlier Windows.
int WirelessFlag(const AdapterEntry& adapter, unsigned osMajorVersion);

// Fills out from the first adapter that is not skipped and returns true;
// leaves out unchanged and returns false when none qualifies.
bool SelectPrimaryAdapter(const std::vector<AdapterEntry>& adapters, unsigned osMajorVersion,
                          AdapterDescription& out);

// "%02X:%02X:%02X:%02X:%02X:%02X" of the first six bytes; empty when the
// address is shorter than six bytes.
std::wstring FormatMacAddress(const std::vector<unsigned char>& physicalAddress);

// Dotted text of an IPv4 address given in network byte order.
std::wstring FormatIPv4(const unsigned char (&bytes)[4]);

// One entry of a version resource's "\VarFileInfo\Translation" table.
struct Translation {
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;
};

// The entries of a raw Translation value; a trailing partial entry is
// ignored.
std::vector<Translation> ParseTranslations(const unsigned char* data, std::size_t bytes);

// The index of the translation to read for a user whose default language is
// userLanguage: that language; else the same primary language (low byte);
// else language 0, else low byte 0 (neutral); else language 9, else low
// byte 9 (English); else the first entry. nullopt for an empty table.
std::optional<std::size_t> ChooseTranslation(const std::vector<Translation>& table,
                                             std::uint16_t userLanguage);

// The "\StringFileInfo\LLLLCCCC\<name>" path of a string in a translation.
std::wstring StringFileInfoPath(const Translation& translation, const std::wstring& name);

// Physical memory in use: total minus available, 0 when the system reports
// more available than total.
std::uint64_t UsedPhysicalMemory(std::uint64_t total, std::uint64_t available);

// Bytes as whole mebibytes, truncated to 32 bits as the report sends them.
int MemoryMegabytes(std::uint64_t bytes);

// The Windows firewall counts as on only when both the private and the
// public profile say so; an unanswered profile counts as off.
int FirewallFlag(std::optional<bool> privateProfile, std::optional<bool> publicProfile);

}  // namespace probes
