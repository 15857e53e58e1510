/*
 * Applies the probe rules to data that has already been read. Registry values arrive as raw bytes
 * and are decoded as little-endian UTF-16 or a DWORD, then joined into the OS description. Adapter
 * entries are filtered and the first one left fills the reported description. Version-resource
 * translation tables are parsed and one entry is chosen, and its path is built. The memory and
 * firewall helpers only do arithmetic on values the Windows side passes in.
 */
#include "modules/SystemProbeRules.h"

#include <cstdio>

namespace probes {

namespace {

wchar_t AsciiLower(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c;
}

// Only ASCII letters are folded: every name the rules look for is ASCII, and
// folding other scripts by the user's locale could change what matches.
std::wstring AsciiLowerCopy(const std::wstring& text) {
    std::wstring lower(text);
    for (wchar_t& c : lower) {
        c = AsciiLower(c);
    }
    return lower;
}

bool Contains(const std::wstring& text, const wchar_t* part) {
    return text.find(part) != std::wstring::npos;
}

bool IsWhiteSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

}  // namespace

std::optional<std::wstring> BoundedRegistryString(const RegistryValue& value,
                                                  std::size_t bufferBytes) {
    if (value.type != kRegSz && value.type != kRegExpandSz) {
        return std::nullopt;
    }
    // The whole stored size, terminator included, must fit the buffer. With kOsValueBufferBytes of
    // 100, a 100-byte value is read and a 101-byte one is unreadable.
    if (value.data.size() > bufferBytes) {
        return std::nullopt;
    }
    // Stored bytes need neither a terminating null nor an even length.
    std::size_t chars = value.data.size() / sizeof(char16_t);
    std::wstring text;
    text.reserve(chars);
    for (std::size_t i = 0; i < chars; ++i) {
        // Each character is a little-endian byte pair. A 7-byte value yields 3 characters, and its
        // odd last byte is dropped.
        wchar_t c = static_cast<wchar_t>(value.data[2 * i] | (value.data[2 * i + 1] << 8));
        // Text stops at the first null, so stored "A\0B" reads as "A".
        if (c == L'\0') {
            break;
        }
        text.push_back(c);
    }
    return text;
}

std::optional<std::uint32_t> RegistryDword(const RegistryValue& value) {
    // Only exactly four bytes are accepted, read little-endian. The bytes 10 27 00 00 give 0x2710,
    // which is 10000.
    if (value.type != kRegDword || value.data.size() != 4) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value.data[0]) |
           static_cast<std::uint32_t>(value.data[1]) << 8 |
           static_cast<std::uint32_t>(value.data[2]) << 16 |
           static_cast<std::uint32_t>(value.data[3]) << 24;
}

std::wstring ComposeOsDescription(const RegistryValueReader& key, int servicePackMajor,
                                  int bitness) {
    // A missing value and an unreadable string both become nullopt, so each optional part is
    // simply left out.
    auto read = [&key](const wchar_t* name) -> std::optional<std::wstring> {
        std::optional<RegistryValue> value = key(name);
        if (!value) {
            return std::nullopt;
        }
        return BoundedRegistryString(*value, kOsValueBufferBytes);
    };
    std::optional<std::wstring> product = read(L"ProductName");
    if (!product) {
        return std::wstring();
    }
    std::wstring text = *product;
    if (std::optional<std::wstring> version = read(L"CurrentVersion")) {
        text += L" " + *version;
    }
    if (std::optional<std::wstring> build = read(L"CurrentBuild")) {
        text += L"." + *build;
    }
    // This space is always added. With service pack 0 and no CSD build, the result reads "P
    // 6.1.7601  64bit", with two spaces before the bitness.
    text += L" ";
    if (servicePackMajor != 0) {
        text += L"Service Pack " + std::to_wstring(servicePackMajor);
    }
    if (std::optional<std::wstring> csd = read(L"CSDBuildNumber")) {
        text += L" Build " + *csd;
    }
    text += L" " + std::to_wstring(bitness) + L"bit";
    return text;
}

std::wstring TrimWhiteSpace(const std::wstring& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    // All-blank or empty input ends with first == last and gives "".
    while (first < last && IsWhiteSpace(text[first])) {
        ++first;
    }
    while (last > first && IsWhiteSpace(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

std::uint32_t LowestConnectionFlag(std::uint32_t flags, std::uint32_t previousType) {
    // The loop tests seven bits, 0x01 through 0x40, by doubling. Higher bits are ignored. Flags
    // 0x06 give 0x02, because LAN is lower than proxy.
    for (std::uint32_t flag = kConnectionModem; flag <= kConnectionConfigured; flag <<= 1) {
        if (flags & flag) {
            return flag;
        }
    }
    return previousType;
}

bool IsSkippedAdapter(const AdapterEntry& adapter) {
    if (adapter.interfaceType == kIfTypeSoftwareLoopback) {
        return true;
    }
    std::wstring description = AsciiLowerCopy(adapter.description);
    // The description is lowered first, so the two substrings match in any ASCII case.
    if (Contains(description, L"virtual") || Contains(description, L"vmware")) {
        return true;
    }
    // Rejecting adapters with no DNS server is what makes dnsServers[0] valid in
    // SelectPrimaryAdapter.
    return adapter.dnsServers.empty() || adapter.operStatus != kIfOperStatusUp;
}

int WirelessFlag(const AdapterEntry& adapter, unsigned osMajorVersion) {
    // From major version 6 on, only the interface type decides, not the name.
    if (osMajorVersion >= 6) {
        return adapter.interfaceType == kIfTypeIeee80211 ? 1 : 0;
    }
    // On older systems the friendly name is searched for the Chinese word for wireless, and the
    // lowered description for "wireless".
    return (Contains(adapter.friendlyName, L"无线") ||
            Contains(AsciiLowerCopy(adapter.description), L"wireless"))
               ? 1
               : 0;
}

bool SelectPrimaryAdapter(const std::vector<AdapterEntry>& adapters, unsigned osMajorVersion,
                          AdapterDescription& out) {
    // The first qualifying adapter in list order wins, even if later ones also qualify.
    for (const AdapterEntry& adapter : adapters) {
        if (IsSkippedAdapter(adapter)) {
            continue;
        }
        out.friendlyName = adapter.friendlyName;
        out.description = adapter.description;
        // ipAddress and dns2 keep whatever out already held when the adapter has no value for
        // them.
        if (!adapter.firstUnicastAddress.empty()) {
            out.ipAddress = adapter.firstUnicastAddress;
        }
        out.dns1 = adapter.dnsServers[0];
        if (adapter.dnsServers.size() > 1) {
            out.dns2 = adapter.dnsServers[1];
        }
        out.macAddress = FormatMacAddress(adapter.physicalAddress);
        out.wireless = WirelessFlag(adapter, osMajorVersion);
        return true;
    }
    return false;
}

std::wstring FormatMacAddress(const std::vector<unsigned char>& physicalAddress) {
    // Bytes beyond the sixth are ignored.
    if (physicalAddress.size() < 6) {
        return std::wstring();
    }
    // Seventeen characters plus the terminating null fill exactly 18.
    wchar_t text[18];
    std::swprintf(text, 18, L"%02X:%02X:%02X:%02X:%02X:%02X", physicalAddress[0],
                  physicalAddress[1], physicalAddress[2], physicalAddress[3], physicalAddress[4],
                  physicalAddress[5]);
    return text;
}

std::wstring FormatIPv4(const unsigned char (&bytes)[4]) {
    // Network byte order puts the first octet in bytes[0], so the octets are printed in array
    // order.
    return std::to_wstring(bytes[0]) + L"." + std::to_wstring(bytes[1]) + L"." +
           std::to_wstring(bytes[2]) + L"." + std::to_wstring(bytes[3]);
}

std::vector<Translation> ParseTranslations(const unsigned char* data, std::size_t bytes) {
    std::vector<Translation> table;
    if (data == nullptr) {
        return table;
    }
    // The test i + 4 <= bytes stops before a partial entry. Ten bytes give two entries.
    for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
        Translation t;
        // Both fields are little-endian 16-bit values.
        t.language = static_cast<std::uint16_t>(data[i] | (data[i + 1] << 8));
        t.codePage = static_cast<std::uint16_t>(data[i + 2] | (data[i + 3] << 8));
        table.push_back(t);
    }
    return table;
}

std::optional<std::size_t> ChooseTranslation(const std::vector<Translation>& table,
                                             std::uint16_t userLanguage) {
    if (table.empty()) {
        return std::nullopt;
    }
    // Returns the first index whose language satisfies the predicate.
    auto find = [&table](auto matches) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (matches(table[i].language)) {
                return i;
            }
        }
        return std::nullopt;
    };
    auto exactly = [&find](std::uint16_t language) {
        return find([language](std::uint16_t l) { return l == language; });
    };
    auto primary = [&find](std::uint16_t lowByte) {
        return find([lowByte](std::uint16_t l) { return (l & 0xFF) == lowByte; });
    };
    const std::uint16_t userPrimary = userLanguage & 0xFF;
    // All six searches run before the loop, and the first one that found something wins. For
    // userLanguage 0x0804 and a table {0x0409, 0x0004}, the exact search fails, and the low byte
    // 0x04 matches index 1.
    for (auto choice : {exactly(userLanguage), primary(userPrimary), exactly(0), primary(0),
                        exactly(9), primary(9)}) {
        if (choice) {
            return choice;
        }
    }
    // None of the six searches matched, so the first entry is used.
    return 0;
}

std::wstring StringFileInfoPath(const Translation& translation, const std::wstring& name) {
    wchar_t block[9];
    // Eight hex digits plus a null fill the block. Language 0x0409 with code page 0x04B0 gives
    // "040904B0".
    std::swprintf(block, 9, L"%04X%04X", translation.language, translation.codePage);
    return L"\\StringFileInfo\\" + std::wstring(block) + L"\\" + name;
}

std::uint64_t UsedPhysicalMemory(std::uint64_t total, std::uint64_t available) {
    // The subtraction saturates at 0 instead of wrapping the unsigned value.
    return available > total ? 0 : total - available;
}

int MemoryMegabytes(std::uint64_t bytes) {
    // Shifting by 20 divides by 1048576. 8589934592 bytes give 8192. Only the low 32 bits survive
    // the cast.
    return static_cast<int>(static_cast<std::uint32_t>(bytes >> 20));
}

int FirewallFlag(std::optional<bool> privateProfile, std::optional<bool> publicProfile) {
    // A single unanswered or off profile makes the flag 0.
    return (privateProfile.value_or(false) && publicProfile.value_or(false)) ? 1 : 0;
}

}  // namespace probes
