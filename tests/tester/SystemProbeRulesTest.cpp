/*
 * Tests the pure rules behind the system probes: registry values are built as little-endian UTF-16
 * or raw bytes and served through a map-backed reader, adapter entries start from one Ethernet
 * template that passes every skip rule, and each test drives one rule with a table of named cases.
 * Together the cases fix the OS description's exact layout, string and DWORD decoding, connection
 * flag priority, adapter skipping and selection, version-info language preference, memory
 * arithmetic and the firewall flag.
 */
#include "modules/SystemProbeRules.h"

#include <gtest/gtest.h>

#include <map>

using namespace probes;

namespace {

// Writes each UTF-16 unit as its low byte then its high byte, the way a REG_SZ is stored. With
// `terminated` it adds one two-byte null; without it the rule must find the end from the data size
// alone.
RegistryValue Sz(const std::u16string& text, bool terminated = true) {
    RegistryValue value;
    value.type = kRegSz;
    for (char16_t c : text) {
        value.data.push_back(static_cast<unsigned char>(c & 0xFF));
        value.data.push_back(static_cast<unsigned char>(c >> 8));
    }
    if (terminated) {
        value.data.push_back(0);
        value.data.push_back(0);
    }
    return value;
}

// The map is captured by value, so the returned reader stays valid after the caller's map is gone.
// Names not in the map read as absent (nullopt), just as a missing registry value would.
RegistryValueReader Key(std::map<std::wstring, RegistryValue> values) {
    return [values](const std::wstring& name) -> std::optional<RegistryValue> {
        auto it = values.find(name);
        if (it == values.end()) {
            return std::nullopt;
        }
        return it->second;
    };
}

std::u16string Repeat(char16_t c, std::size_t n) {
    return std::u16string(n, c);
}

}  // namespace

// The expected texts show the layout: product name, then " version.build" when present, then " "
// and "Service Pack N" (nothing for pack 0), then " Build N" when present, then " 32bit" or "
// 64bit". Example: pack 0 with no build gives "Windows 10 Pro 6.3.19045  64bit", with two spaces.
// A missing or non-string ProductName yields an empty description.
TEST(ProbeOsDescription, ComposesValuesInOrder) {
    struct Case {
        const char* name;
        std::map<std::wstring, RegistryValue> values;
        int servicePack;
        int bitness;
        std::wstring expected;
    };
    const Case cases[] = {
        {"win7 sp1 64-bit",
         {{L"ProductName", Sz(u"Windows 7 Ultimate")},
          {L"CurrentVersion", Sz(u"6.1")},
          {L"CurrentBuild", Sz(u"7601")},
          {L"CSDBuildNumber", Sz(u"1130")}},
         1,
         64,
         L"Windows 7 Ultimate 6.1.7601 Service Pack 1 Build 1130 64bit"},
        {"no service pack",
         {{L"ProductName", Sz(u"Windows 10 Pro")},
          {L"CurrentVersion", Sz(u"6.3")},
          {L"CurrentBuild", Sz(u"19045")}},
         0,
         64,
         L"Windows 10 Pro 6.3.19045  64bit"},
        {"only product name, 32-bit",
         {{L"ProductName", Sz(u"Microsoft Windows XP")}},
         3,
         32,
         L"Microsoft Windows XP Service Pack 3 32bit"},
        {"no product name", {{L"CurrentVersion", Sz(u"6.1")}}, 1, 64, L""},
        {"product name of another type",
         {{L"ProductName", RegistryValue{kRegDword, {1, 0, 0, 0}}}},
         0,
         64,
         L""},
        {"49 characters fit the buffer",
         {{L"ProductName", Sz(Repeat(u'P', 49))}, {L"CurrentVersion", Sz(u"6.1")}},
         0,
         64,
         std::wstring(49, L'P') + L" 6.1  64bit"},
        {"50 characters and the null do not",
         {{L"ProductName", Sz(Repeat(u'P', 50))}, {L"CurrentVersion", Sz(u"6.1")}},
         0,
         64,
         L""},
        {"a long version is left out, not cut",
         {{L"ProductName", Sz(u"Windows 8")}, {L"CurrentVersion", Sz(Repeat(u'9', 60))}},
         0,
         64,
         L"Windows 8  64bit"},
        {"50 characters stored without a null are read whole",
         {{L"ProductName", Sz(Repeat(u'Q', 50), false)}},
         0,
         64,
         std::wstring(50, L'Q') + L"  64bit"},
        {"Chinese product name",
         {{L"ProductName", Sz(u"Windows 7 \u65D7\u8230\u7248")}},
         0,
         32,
         L"Windows 7 \u65D7\u8230\u7248  32bit"},
    };
    // Each case gets its own reader over its map, and the case name is streamed so a failure names
    // the row.
    for (const Case& c : cases) {
        EXPECT_EQ(ComposeOsDescription(Key(c.values), c.servicePack, c.bitness), c.expected)
            << c.name;
    }
}

// The odd trailing byte is not half a character that gets kept. The embedded null in "ab\0cd" ends
// the text at "ab". An expand string is accepted and returned without expanding "%x%".
TEST(ProbeOsDescription, ValueEndsAtFirstNullAndOddByteIsDropped) {
    RegistryValue value = Sz(u"abc", false);
    value.data.push_back('X');  // half a character
    EXPECT_EQ(BoundedRegistryString(value, 100), std::optional<std::wstring>(L"abc"));
    EXPECT_EQ(BoundedRegistryString(Sz(std::u16string(u"ab\0cd", 5)), 100),
              std::optional<std::wstring>(L"ab"));
    RegistryValue expand = Sz(u"%x%");
    expand.type = kRegExpandSz;
    EXPECT_EQ(BoundedRegistryString(expand, 100), std::optional<std::wstring>(L"%x%"));
}

// The bytes are read little-endian: A0 0F 00 00 is 0x0FA0, which is 4000. A two-byte DWORD and a
// four-byte string are both rejected.
TEST(ProbeRegistryDword, OnlyFourByteDwords) {
    EXPECT_EQ(RegistryDword(RegistryValue{kRegDword, {0xA0, 0x0F, 0, 0}}),
              std::optional<std::uint32_t>(4000));
    EXPECT_EQ(RegistryDword(RegistryValue{kRegDword, {1, 2}}), std::nullopt);
    EXPECT_EQ(RegistryDword(RegistryValue{kRegSz, {1, 0, 0, 0}}), std::nullopt);
}

// Tabs, CR and LF are trimmed as well as spaces. A string of nothing but white space comes back
// empty.
TEST(ProbeCpuName, TrimsWhiteSpaceOnBothSides) {
    EXPECT_EQ(TrimWhiteSpace(L"  Intel(R) Core(TM) i5 CPU @ 2.40GHz \t\r\n"),
              L"Intel(R) Core(TM) i5 CPU @ 2.40GHz");
    EXPECT_EQ(TrimWhiteSpace(L" \t "), L"");
    EXPECT_EQ(TrimWhiteSpace(L"x"), L"x");
}

// Of the known flags that are set, the lowest one is returned, so modem beats LAN and RAS
// installed beats offline. The second argument is the type held before the call.
TEST(ProbeConnectionType, LowestFlagWins) {
    struct Case {
        std::uint32_t flags;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {kConnectionModem | kConnectionLan, kConnectionModem},
        {kConnectionLan | kConnectionRasInstalled, kConnectionLan},  // what Wine reports
        {kConnectionProxy | kConnectionConfigured, kConnectionProxy},
        {kConnectionModemBusy, kConnectionModemBusy},
        {kConnectionRasInstalled | kConnectionOffline, kConnectionRasInstalled},
        {kConnectionOffline, kConnectionOffline},
        {kConnectionConfigured, kConnectionConfigured},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LowestConnectionFlag(c.flags, 0), c.expected) << c.flags;
    }
    // No known flag: the type stays as it was.
    EXPECT_EQ(LowestConnectionFlag(0, 0x02), 0x02u);
    // 0x80 is not a known flag here, so the previous type 0x10 is kept.
    EXPECT_EQ(LowestConnectionFlag(0x80, 0x10), 0x10u);
}

namespace {

// Builds an adapter that every rule accepts: type 6, status up, an address, two DNS servers and a
// six-byte MAC. Tests then change one field to trip a single rule.
AdapterEntry Ethernet(std::wstring description = L"Realtek PCIe GBE Family Controller") {
    AdapterEntry a;
    a.friendlyName = L"本地连接";
    a.description = std::move(description);
    a.interfaceType = 6;
    a.operStatus = kIfOperStatusUp;
    a.firstUnicastAddress = L"192.0.2.10";
    a.dnsServers = {L"192.0.2.1", L"198.51.100.1"};
    a.physicalAddress = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    return a;
}

}  // namespace

// Each derived adapter breaks exactly one rule. The cases show the "vmware" and "virtual"
// description checks ignore case.
TEST(ProbePrimaryAdapter, SkipRules) {
    AdapterEntry loopback = Ethernet(L"Software Loopback Interface 1");
    loopback.interfaceType = kIfTypeSoftwareLoopback;
    AdapterEntry noDns = Ethernet();
    noDns.dnsServers.clear();
    AdapterEntry down = Ethernet();
    down.operStatus = 2;
    struct Case {
        const char* name;
        AdapterEntry adapter;
        bool skipped;
    };
    const Case cases[] = {
        {"ethernet", Ethernet(), false},
        {"loopback", loopback, true},
        {"VMware in capitals", Ethernet(L"VMWARE Virtual Ethernet Adapter for VMnet8"), true},
        {"vmware mixed case", Ethernet(L"VmWare Network Adapter"), true},
        {"virtual", Ethernet(L"Hyper-V VIRTUAL Ethernet Adapter"), true},
        {"no dns", noDns, true},
        {"not up", down, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSkippedAdapter(c.adapter), c.skipped) << c.name;
    }
}

// With no qualifying adapter the call returns false and the output fields stay empty, with
// wireless at 0.
TEST(ProbePrimaryAdapter, OnlyVmwareAdapterLeavesDescriptionEmpty) {
    AdapterDescription out;
    EXPECT_FALSE(SelectPrimaryAdapter({Ethernet(L"VMware Virtual Ethernet Adapter")}, 6, out));
    EXPECT_EQ(out.description, L"");
    EXPECT_EQ(out.macAddress, L"");
    EXPECT_EQ(out.wireless, 0);
}

// The first adapter has no DNS and is skipped, so the second is taken even though the third also
// qualifies. With a single DNS server, dns2 is empty. Of its eight hardware bytes only the first
// six appear in the MAC, as upper-case hex.
TEST(ProbePrimaryAdapter, FirstQualifyingAdapterIsTaken) {
    AdapterEntry noDns = Ethernet(L"First NIC");
    noDns.dnsServers.clear();
    AdapterEntry second = Ethernet(L"Second NIC");
    second.friendlyName = L"Ethernet 2";
    second.dnsServers = {L"192.0.2.53"};
    second.physicalAddress = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x01, 0xff, 0xff};
    AdapterEntry third = Ethernet(L"Third NIC");

    AdapterDescription out;
    ASSERT_TRUE(SelectPrimaryAdapter({noDns, second, third}, 6, out));
    EXPECT_EQ(out.friendlyName, L"Ethernet 2");
    EXPECT_EQ(out.description, L"Second NIC");
    EXPECT_EQ(out.ipAddress, L"192.0.2.10");
    EXPECT_EQ(out.dns1, L"192.0.2.53");
    EXPECT_EQ(out.dns2, L"");
    EXPECT_EQ(out.macAddress, L"DE:AD:BE:EF:00:01");
}

// The second argument is the Windows major version. At 6 and above only the IEEE 802.11 interface
// type counts and names are ignored. At 5 the type is ignored, and a description containing
// "wireless" in any case, or a friendly name containing 无线, sets the flag. Each case is checked
// both directly and through SelectPrimaryAdapter.
TEST(ProbePrimaryAdapter, WirelessRulePerWindowsVersion) {
    AdapterEntry wifiByType = Ethernet(L"Intel(R) Centrino(R) Advanced-N 6205");
    wifiByType.interfaceType = kIfTypeIeee80211;
    AdapterEntry wifiByName = Ethernet(L"Realtek RTL8187 Wireless LAN Adapter");
    AdapterEntry wifiByChineseName = Ethernet();
    wifiByChineseName.friendlyName = L"无线网络连接";
    AdapterEntry wifiByCapitals = Ethernet(L"Broadcom 802.11n WIRELESS Adapter");
    struct Case {
        const char* name;
        AdapterEntry adapter;
        unsigned major;
        int expected;
    };
    const Case cases[] = {
        {"vista+: type 71", wifiByType, 6, 1},
        {"vista+: name says wireless, type Ethernet", wifiByName, 6, 0},
        {"vista+: Chinese name, type Ethernet", wifiByChineseName, 10, 0},
        {"xp: type 71 but plain name", wifiByType, 5, 0},
        {"xp: description says wireless", wifiByName, 5, 1},
        {"xp: description in capitals", wifiByCapitals, 5, 1},
        {"xp: friendly name 无线", wifiByChineseName, 5, 1},
        {"xp: ethernet", Ethernet(), 5, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WirelessFlag(c.adapter, c.major), c.expected) << c.name;
        AdapterDescription out;
        ASSERT_TRUE(SelectPrimaryAdapter({c.adapter}, c.major, out)) << c.name;
        EXPECT_EQ(out.wireless, c.expected) << c.name;
    }
}

TEST(ProbePrimaryAdapter, AddressTexts) {
    EXPECT_EQ(FormatMacAddress({0x00, 0x0c, 0x29, 0xab, 0xcd, 0xef}), L"00:0C:29:AB:CD:EF");
    // Adapters without a six-byte hardware address (PPP, tunnels) have no MAC
    // text rather than bytes that were never reported.
    EXPECT_EQ(FormatMacAddress({}), L"");
    // Four bytes are too few for a MAC, so the text is empty, as with no bytes at all.
    EXPECT_EQ(FormatMacAddress({1, 2, 3, 4}), L"");
    const unsigned char address[4] = {203, 0, 113, 255};
    EXPECT_EQ(FormatIPv4(address), L"203.0.113.255");
}

// The expected indexes fix the order: exact match, then same primary language (low byte, as 0x0404
// matches 0x0804), then 0x0000, then low byte 00, then 0x0009, then low byte 09, then the first
// entry.
TEST(ProbeVersionInfoLanguage, PreferenceOrder) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> languages;
        std::uint16_t user;
        std::size_t expected;
    };
    const Case cases[] = {
        {"exact match wins", {0x0409, 0x0404, 0x0804}, 0x0804, 2},
        {"same primary language", {0x0409, 0x0404}, 0x0804, 1},
        {"neutral", {0x0411, 0x0000, 0x0409}, 0x0804, 1},
        {"neutral low byte", {0x0411, 0x0400, 0x0409}, 0x0804, 1},
        {"language 0 before low byte 0", {0x0400, 0x0000}, 0x0804, 1},
        {"English only on a Chinese system", {0x0409}, 0x0804, 0},
        {"English id 9 before English low byte", {0x0411, 0x0809, 0x0009}, 0x0804, 2},
        {"English low byte", {0x0411, 0x0809}, 0x0804, 1},
        {"first entry otherwise", {0x0411, 0x0412}, 0x0804, 0},
    };
    for (const Case& c : cases) {
        std::vector<Translation> table;
        for (std::uint16_t language : c.languages) {
            // Every entry gets the same code page, because the choice depends on the language
            // alone.
            table.push_back(Translation{language, 1200});
        }
        EXPECT_EQ(ChooseTranslation(table, c.user), std::optional<std::size_t>(c.expected))
            << c.name;
    }
    // An empty table has no entry to fall back on, so nothing is chosen.
    EXPECT_EQ(ChooseTranslation({}, 0x0804), std::nullopt);
}

// Entries are four bytes each, language then code page. Nine bytes give two entries, and the ninth
// byte is left over. A null buffer gives an empty table whatever size is passed.
TEST(ProbeVersionInfoLanguage, TranslationTableAndPath) {
    const unsigned char raw[] = {0x04, 0x08, 0xB0, 0x04, 0x09, 0x04, 0xE4, 0x04, 0x11};
    std::vector<Translation> table = ParseTranslations(raw, sizeof(raw));
    ASSERT_EQ(table.size(), 2u);  // the trailing byte is not an entry
    EXPECT_EQ(table[0].language, 0x0804);
    EXPECT_EQ(table[0].codePage, 1200);
    EXPECT_EQ(table[1].language, 0x0409);
    EXPECT_EQ(table[1].codePage, 1252);
    EXPECT_TRUE(ParseTranslations(nullptr, 8).empty());
    // The path puts language and code page together as eight upper-case hex digits, so 0x0804 and
    // 1200 become 080404B0.
    EXPECT_EQ(StringFileInfoPath(table[0], L"FileDescription"),
              L"\\StringFileInfo\\080404B0\\FileDescription");
}

// Megabytes are bytes shifted down by 20 and truncated: one byte short of 8 GiB gives 8191, and
// just under 1 MiB gives 0.
TEST(ProbeMemory, MegabytesAndUsed) {
    struct Case {
        std::uint64_t bytes;
        int megabytes;
    };
    const Case cases[] = {
        {8ull << 30, 8192},
        {(8ull << 30) - 1, 8191},
        {(1ull << 20) - 1, 0},
        {3ull * 1024 * 1024 * 1024 + 512 * 1024 * 1024 + 12345, 3584},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MemoryMegabytes(c.bytes), c.megabytes) << c.bytes;
    }
    EXPECT_EQ(UsedPhysicalMemory(8ull << 30, 3ull << 30), 5ull << 30);
    // When "available" exceeds total, the used amount clamps to 0 rather than wrapping around.
    EXPECT_EQ(UsedPhysicalMemory(100, 200), 0u);
}

// An unknown profile state (nullopt) counts as off, so the flag is 1 only when both profiles are
// known to be on.
TEST(ProbeFirewall, OnOnlyWhenPrivateAndPublicAreOn) {
    EXPECT_EQ(FirewallFlag(true, true), 1);
    EXPECT_EQ(FirewallFlag(true, false), 0);
    EXPECT_EQ(FirewallFlag(false, true), 0);
    EXPECT_EQ(FirewallFlag(true, std::nullopt), 0);
    EXPECT_EQ(FirewallFlag(std::nullopt, std::nullopt), 0);
}
