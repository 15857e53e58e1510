/*
 * Exercises the pure helpers behind an environment report. They cover adapter filtering and
 * per-interface rate sampling for background traffic, /24 LAN probe lists, MAC and IPv4 text, and
 * pid extraction from raw TCP and UDP tables. They also cover the detect-result threshold and
 * CEnvironmentReport, which merges facts, composes an encoded body and parses the server's XML
 * reply. Each test feeds hand-built inputs and checks exact outputs, so the expected values serve
 * as worked examples of the rules. Raw tables come from the local Table helper.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "modules/EnvironmentReport.h"
#include "modules/EnvironmentRules.h"

namespace {

using namespace envrules;

// The same keyword appears in differing case (TUNNELING, Tunneling, Loopback, loopback) with the
// same result, so any change to matching must keep those rows false; the empty name counts as
// monitored.
TEST(BackgroundMonitor, NameFilter) {
    struct Case {
        const wchar_t* name;
        bool monitored;
    } cases[] = {
        {L"Intel[R] PRO_1000 MT Network Connection", true},
        {L"Realtek PCIe GBE Family Controller", true},
        {L"WAN Miniport (PPPOE)", true},
        {L"本地连接 2", false},
        {L"ISATAP Interface", false},
        {L"Teredo Tunneling Pseudo-Interface", false},
        {L"Microsoft TUNNELING Adapter", false},
        {L"6TO4 Adapter", false},
        {L"VirtualBox Host-Only Ethernet Adapter", false},
        {L"Software Loopback Interface 1", false},
        {L"MS TCP Loopback interface", false},
        {L"", true},
    };
    for (const auto& c : cases) {
        // The name length is streamed instead of the wide string so the failure message stays
        // printable while still telling the cases apart.
        EXPECT_EQ(IsMonitoredAdapterName(c.name), c.monitored) << std::wstring(c.name).size();
    }
}

TEST(BackgroundMonitor, LargestRateIsTheMaximumNotTheSum) {
    // Traffic on a PPPoE link shows on the RAS total and on the Ethernet
    // adapter below it: the larger counts once.
    EXPECT_EQ(LargestRate({1000.0, 1200.0, std::nullopt}), 1200.0);
    // Missing readings count as nothing, so all-missing and empty inputs give 0.0 rather than
    // failing.
    EXPECT_EQ(LargestRate({std::nullopt, std::nullopt}), 0.0);
    EXPECT_EQ(LargestRate({}), 0.0);
    EXPECT_EQ(LargestRate({0.0, std::nullopt, 7.5}), 7.5);
}

// Builds one interface-table row: id, name, type, then cumulative bytes received and sent.
InterfaceCounters Row(std::uint64_t id, const wchar_t* name, std::uint32_t type, std::uint64_t in,
                      std::uint64_t out) {
    return InterfaceCounters{id, name, type, in, out};
}

TEST(BackgroundMonitor, InterfaceTableRatesPerDirectionMaximum) {
    // The interval is 1000 ms, and a meter with no sample yet is due at once.
    InterfaceRateMeter meter(1000);
    EXPECT_TRUE(meter.Due(0));
    meter.Add(10000, {Row(1, L"Ethernet", 6, 1000, 500), Row(2, L"Wi-Fi", 71, 0, 9000),
                      Row(3, L"Loopback Pseudo-Interface", 24, 0, 0),
                      Row(4, L"Teredo Tunneling", 131, 0, 0)});
    EXPECT_EQ(meter.Current().received, 0.0);  // no earlier snapshot yet
    // Rows 3 and 4 are left out, and only the kept names are listed, in input order.
    EXPECT_EQ(meter.MonitoredNames(), (std::vector<std::wstring>{L"Ethernet", L"Wi-Fi"}));
    // Only 500 ms have passed since the Add at 10000, so it is not due; 12000 is 2000 ms later and
    // is due.
    EXPECT_FALSE(meter.Due(10500));
    ASSERT_TRUE(meter.Due(12000));
    // Two seconds later: Ethernet got 4000 in / 1000 out, Wi-Fi 1000 in /
    // 6000 out; the loopback's huge traffic and the tunnel do not count.
    meter.Add(12000, {Row(1, L"Ethernet", 6, 5000, 1500), Row(2, L"Wi-Fi", 71, 1000, 15000),
                      Row(3, L"Loopback Pseudo-Interface", 24, 1u << 30, 1u << 30),
                      Row(4, L"Teredo Tunneling", 131, 1u << 30, 1u << 30)});
    // Rates are per second and take the maximum per direction. Received is max(4000/2, 1000/2) =
    // 2000 from Ethernet, and sent is max(1000/2, 6000/2) = 3000 from Wi-Fi, so the two directions
    // may come from different interfaces.
    EXPECT_EQ(meter.Current().received, 2000.0);
    EXPECT_EQ(meter.Current().sent, 3000.0);
}

TEST(BackgroundMonitor, InterfaceTableCounterResetAndNewInterfaceGiveNoRate) {
    InterfaceRateMeter meter(1000);
    meter.Add(0, {Row(1, L"Ethernet", 6, 100000, 100000)});
    // Ethernet's received count falls from 100000 to 50, which gives no rate. Its sent count rises
    // by 400 in 1000 ms, which gives 400. Interface 9 has no earlier snapshot, so its large
    // counters add nothing.
    meter.Add(1000, {Row(1, L"Ethernet", 6, 50, 100400), Row(9, L"USB Modem", 6, 777777, 777)});
    EXPECT_EQ(meter.Current().received, 0.0);
    EXPECT_EQ(meter.Current().sent, 400.0);
}

TEST(BackgroundMonitor, EveryInterfaceFilteredGivesZero) {
    InterfaceRateMeter meter(1000);
    meter.Add(0, {Row(1, L"isatap.{1234}", 131, 0, 0)});
    // The only row is filtered out, so even a jump of 99999 in one second yields zero and an empty
    // name list.
    meter.Add(1000, {Row(1, L"isatap.{1234}", 131, 99999, 99999)});
    EXPECT_EQ(meter.Current().received, 0.0);
    EXPECT_EQ(meter.Current().sent, 0.0);
    EXPECT_TRUE(meter.MonitoredNames().empty());
}

// The base is the local address with its last octet cleared. All of 127.x, the zero address, IPv6,
// too few parts, an octet above 255 and a trailing space give no base.
TEST(LanScan, BaseAndProbeRange) {
    struct Case {
        const wchar_t* local;
        bool scans;
        const wchar_t* base;
    } cases[] = {
        {L"192.0.2.23", true, L"192.0.2.0"},
        {L"198.51.100.1", true, L"198.51.100.0"},
        {L"203.0.113.254", true, L"203.0.113.0"},  // the last host: still its own /24
        {L"127.0.0.1", false, nullptr},
        {L"127.0.1.1", false, nullptr},  // Debian's host-name address: loopback too
        {L"", false, nullptr},
        {L"0.0.0.0", false, nullptr},
        {L"fe80::1", false, nullptr},
        {L"192.0.2", false, nullptr},
        {L"192.0.2.256", false, nullptr},
        {L"192.0.2.1 ", false, nullptr},
    };
    for (const auto& c : cases) {
        auto base = LanScanBase(c.local);
        ASSERT_EQ(base.has_value(), c.scans) << std::wstring(c.local).size();
        if (base) {
            EXPECT_EQ(FormatIpv4(*base), c.base);
        }
    }
    // Targets are host addresses .1 to .254 of the /24 in ascending order, without .0 and .255,
    // hence 254 entries.
    auto targets = LanProbeTargets(*LanScanBase(L"192.0.2.23"));
    ASSERT_EQ(targets.size(), 254u);
    EXPECT_EQ(FormatIpv4(targets.front()), L"192.0.2.1");
    EXPECT_EQ(FormatIpv4(targets.back()), L"192.0.2.254");
    for (std::size_t i = 0; i < targets.size(); ++i) {
        EXPECT_EQ(targets[i] & 0xFF, i + 1);
        EXPECT_EQ(targets[i] & 0xFFFFFF00u, 0xC0000200u);
    }
}

TEST(LanScan, RecordTexts) {
    // Seven bytes with mixed-case hex: the output is upper case and colon separated, and uses only
    // the first six bytes.
    const unsigned char mac[] = {0x00, 0x1a, 0x2B, 0xc3, 0xff, 0x05, 0x77};
    EXPECT_EQ(FormatMac(mac, 6), L"00:1A:2B:C3:FF:05");
    EXPECT_EQ(FormatMac(mac, 7), L"00:1A:2B:C3:FF:05");
    // Fewer than six bytes or a null pointer give an empty string rather than a partial address.
    EXPECT_EQ(FormatMac(mac, 5), L"");
    EXPECT_EQ(FormatMac(nullptr, 6), L"");
    // The top byte is the first octet: 0xCB=203, 0x00=0, 0x71=113, 0x17=23.
    EXPECT_EQ(FormatIpv4(0xCB007117u), L"203.0.113.23");
    EXPECT_EQ(FormatIpv4(0), L"0.0.0.0");
    EXPECT_EQ(FormatIpv4(0xFFFFFFFFu), L"255.255.255.255");
}

// Lays out a raw connection table as a 4-byte row count, then each row's fields as 4-byte values
// in native byte order. The count need not match the rows, which the truncation cases rely on.
std::vector<unsigned char> Table(std::uint32_t count,
                                 const std::vector<std::vector<std::uint32_t>>& rows) {
    std::vector<unsigned char> bytes(4);
    std::memcpy(bytes.data(), &count, 4);
    for (const auto& row : rows) {
        for (std::uint32_t field : row) {
            unsigned char b[4];
            std::memcpy(b, &field, 4);
            bytes.insert(bytes.end(), b, b + 4);
        }
    }
    return bytes;
}

// Rows are six 4-byte fields, 24 bytes each, with the state at offset 0 and the pid at offset 20.
// Only rows in the states accepted for the source yield pids, so the listening row never appears.
TEST(NetworkPrograms, TcpStatesPerInterface) {
    // state, local address, local port, remote address, remote port, pid
    auto table = Table(5, {{2, 0, 0, 0, 0, 100},  // listening
                           {3, 0, 0, 0, 0, 101},  // SYN-SENT
                           {4, 0, 0, 0, 0, 102},  // SYN-RECEIVED
                           {5, 0, 0, 0, 0, 103},  // ESTABLISHED
                           {8, 0, 0, 0, 0, 104}});
    struct Case {
        TcpTableSource source;
        std::vector<std::uint32_t> pids;
    } cases[] = {
        {TcpTableSource::Older, {101, 102}},
        {TcpTableSource::Newer, {101, 102, 103}},
        {TcpTableSource::Extended, {101, 102, 103}},
    };
    // Older takes only SYN-SENT and SYN-RECEIVED, while Newer and Extended also take ESTABLISHED;
    // pids keep row order.
    for (const auto& c : cases) {
        EXPECT_EQ(TableOwnerPids(table.data(), table.size(), 24, 20, 0, c.source), c.pids);
    }
    // The newer interface's rows carry an offload state after the pid.
    auto table2 = Table(2, {{5, 0, 0, 0, 0, 7, 0}, {2, 0, 0, 0, 0, 8, 0}});
    // With 28-byte rows the pid stays at offset 20; the row size passed in, not the field count,
    // sets where each row starts.
    EXPECT_EQ(TableOwnerPids(table2.data(), table2.size(), 28, 20, 0, TcpTableSource::Newer),
              (std::vector<std::uint32_t>{7}));
}

TEST(NetworkPrograms, UdpRowsAndTruncatedTables) {
    auto udp = Table(4, {{0, 53, 40}, {0, 54, 40}, {0, 56, 0}, {0, 55, 41}});
    // UDP rows have no state, so both optional arguments are empty. Pid 0 is dropped, while the
    // repeated pid 40 is kept once per row.
    EXPECT_EQ(TableOwnerPids(udp.data(), udp.size(), 12, 8, std::nullopt, std::nullopt),
              (std::vector<std::uint32_t>{40, 40, 41}));
    // A count larger than the bytes: only whole rows present are read.
    auto lying = Table(1000, {{0, 53, 40}});
    EXPECT_EQ(TableOwnerPids(lying.data(), lying.size(), 12, 8, std::nullopt, std::nullopt),
              (std::vector<std::uint32_t>{40}));
    EXPECT_TRUE(TableOwnerPids(nullptr, 0, 12, 8, std::nullopt, std::nullopt).empty());
    // Three bytes cannot hold the 4-byte count, so nothing is read.
    EXPECT_TRUE(TableOwnerPids(udp.data(), 3, 12, 8, std::nullopt, std::nullopt).empty());
}

// The result is 1 for any device, any program, or a download rate strictly above 102400; exactly
// 102400 and negative rates give 0.
TEST(EnvironmentReport, DetectResultThreshold) {
    struct Case {
        int devices, processes, backDown, expected;
    } cases[] = {
        {0, 0, 102400, 0}, {0, 0, 102401, 1}, {1, 0, 0, 1},
        {0, 1, 0, 1},      {0, 0, 0, 0},      {0, 0, -5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetectResult(c.devices, c.processes, c.backDown), c.expected)
            << c.devices << " " << c.processes << " " << c.backDown;
    }
}

TEST(EnvironmentReport, DnsMemoryAndRates) {
    EXPECT_EQ(JoinDnsServers(L"192.0.2.53", L"192.0.2.54"), L"192.0.2.53,192.0.2.54");
    // The comma is added only when the second server is present.
    EXPECT_EQ(JoinDnsServers(L"192.0.2.53", L""), L"192.0.2.53");
    EXPECT_EQ(JoinDnsServers(L"", L""), L"");
    // Megabytes round down: 8 GiB is 8192, and one byte short of another MiB is still 8192.
    EXPECT_EQ(MemoryMegabytes(8ull << 30), 8192);
    EXPECT_EQ(MemoryMegabytes((8ull << 30) + (1u << 20) - 1), 8192);
    EXPECT_EQ(MemoryMegabytes(0), 0);
    // Rates truncate toward zero into an int. Negatives and NaN (0.0 / 0.0) give 0, and too-large
    // values clamp to INT32_MAX.
    EXPECT_EQ(TruncateRate(102400.99), 102400);
    EXPECT_EQ(TruncateRate(-0.5), 0);
    EXPECT_EQ(TruncateRate(1e12), INT32_MAX);
    EXPECT_EQ(TruncateRate(0.0 / 0.0), 0);
}

EnvironmentFacts SampleFacts() {
    EnvironmentFacts f;
    f.account = L"0571 user@isp";
    f.processes = 0;
    // One device alone is enough to make detectResult 1.
    f.devices = 1;  // only the tester's own PC
    f.backDownRate = 2048.9;
    f.backUpRate = 512.2;
    f.lanConnection = true;
    f.os = L"Windows 7 Ultimate 6.1.7601 Service Pack 1 Build 7601 64bit";
    f.cpu = L"Intel(R) Core(TM) i5 CPU @ 2.40GHz";
    f.cpuMhz = 2400;
    f.totalMemoryBytes = 8ull << 30;
    f.memoryLoad = 37;
    f.firewall = 1;
    f.mac = L"00:1A:2B:C3:FF:05";
    f.dns1 = L"192.0.2.53";
    f.wireless = 0;
    return f;
}

TEST(EnvironmentReport, BodyFieldsInOrderValuesEncoded) {
    CEnvironmentReport report;
    report.Apply(SampleFacts());
    // Fields come in a fixed order under their wire names, with values form-encoded: space as +, @
    // as %40, parentheses as %28 and %29, colon as %3A. Rates truncate 2048.9 to 2048 and 512.2 to
    // 512, memory shows 8192, and dialType is router because lanConnection is true.
    EXPECT_EQ(report.ComposeBody(),
              L"broadbandAccount=0571+user%40isp&dialType=router&detectResult=1&processes=0"
              L"&devices=1&backDownRate=2048&backUpRate=512&isWireless=0"
              L"&os=Windows+7+Ultimate+6.1.7601+Service+Pack+1+Build+7601+64bit"
              L"&cpu=Intel%28R%29+Core%28TM%29+i5+CPU+%40+2.40GHz&cpuFrequency=2400&memory=8192"
              L"&memoryUsedRatio=37&dns=192.0.2.53&firewall=1&mac=00%3A1A%3A2B%3AC3%3AFF%3A05");
}

TEST(EnvironmentReport, MissingModulesKeepFieldsAndRatesFallToZero) {
    CEnvironmentReport report;
    report.Apply(SampleFacts());
    // Empty facts keep the text and device counts already held, so the account and detectResult
    // survive. The rates drop to 0, and dialType follows the new false lanConnection to dial.
    EnvironmentFacts later;  // modules 2, 14, 15 and 16 gone; not connected by LAN
    later.dns1 = L"192.0.2.53";
    later.dns2 = L"192.0.2.54";
    report.Apply(later);
    EXPECT_EQ(report.GetBroadbandAccount(), L"0571 user@isp");
    EXPECT_EQ(report.GetDevices(), 1);
    EXPECT_EQ(report.GetDetectResult(), 1);
    EXPECT_EQ(report.GetBackDownRate(), 0);
    EXPECT_EQ(report.GetDialType(), L"dial");
    std::wstring body = report.ComposeBody();
    // Both DNS servers join with a comma, which the body then encodes as %2C.
    EXPECT_NE(body.find(L"&dns=192.0.2.53%2C192.0.2.54&"), std::wstring::npos) << body.size();
    EXPECT_NE(body.find(L"&backDownRate=0&backUpRate=0&"), std::wstring::npos);
}

TEST(EnvironmentReport, IdentifierOnlyWithCodeOne) {
    struct Case {
        const char* reply;
        bool parsed;
        int code;
        const wchar_t* id;
        int next;
    } cases[] = {
        {"<r><result>OK</result><environmentPreDetectId>EPD7</environmentPreDetectId></r>", true, 1,
         L"EPD7", 6},
        {"<r><result>OK</result></r>", true, 1, L"", 6},
        // An indented reply.
        {"<r>\n  <result>\n    OK\n  </result>\n  <environmentPreDetectId>\n    EPD9\n"
         "  </environmentPreDetectId>\n</r>\n",
         true, 1, L"EPD9", 6},
        {"<r><result>OK_GuestUser</result><environmentPreDetectId>EPD8</environmentPreDetectId>"
         "</r>",
         true, 2, L"", 7},
        {"<r><result>Err_SystemIsBusy</result><environmentPreDetectId>X</environmentPreDetectId></"
         "r>",
         true, 6, L"", 7},
        {"not xml", false, 0, L"", 7},
        {"", false, 0, L"", 7},
        {nullptr, false, 0, L"", 7},
    };
    for (const auto& c : cases) {
        CEnvironmentReport report;
        // Each case first stores OLD, so every later reply is seen replacing it. Only result OK
        // (code 1) takes the reply's identifier, empty when the tag is absent. Other results clear
        // it even when one is sent, and whitespace around tag text is trimmed. Unparseable, empty
        // or null replies return false and set code 0. The next module is 6 after OK and 7
        // otherwise.
        report.ParseReply(
            "<r><result>OK</result><environmentPreDetectId>OLD</environmentPreDetectId></r>");
        ASSERT_EQ(report.GetEnvironmentPreDetectId(), L"OLD");
        EXPECT_EQ(report.ParseReply(c.reply), c.parsed) << (c.reply ? c.reply : "null");
        EXPECT_EQ(report.GetResultCode(), c.code);
        EXPECT_EQ(report.GetEnvironmentPreDetectId(), c.id);
        EXPECT_EQ(report.GetNextModuleId(), c.next);
    }
}

}  // namespace
