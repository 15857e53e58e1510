/*
 * Unit tests for the window's rules, called directly with table-driven cases and no window. The
 * rules map a bandwidth estimate to a reference picture and marker position, and build the texts
 * of the result, testing, busy, device and program pages. They also decide whether a typed website
 * is added, read the test.txt override, and fold bursts of list-change messages into one rebuild
 * through ListRefreshGate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "modules/DefaultWebsites.h"
#include "ui/WindowRules.h"

namespace {

using namespace tester;

// Makes wide names printable in failure messages: ASCII characters are kept and every other
// character becomes '?'.
std::string Narrow(const std::wstring& w) {
    std::string out;
    for (wchar_t c : w) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// k is bandwidth × 1024, truncated to an integer before mapping, as the last row shows. Up to
// 20480 the 20 picture is used, with about 50 positions per tick. Above that, the 50 and 100
// pictures start again at 377, the spot of 16384 on the 20 picture, and end at 426. From 102464
// on, the position is pinned at 450.
TEST(ReferenceScale, TableOfBandwidths) {
    struct Case {
        double k;  // bandwidth × 1024
        int position;
        const wchar_t* picture;
    } cases[] = {
        {0, 1, L"ResultReference20.png"},
        {256, 13, L"ResultReference20.png"},  // 12.5 + 1
        {511, 25, L"ResultReference20.png"},
        {512, 26, L"ResultReference20.png"},  // the 0.5M tick at 26.5
        {1024, 75, L"ResultReference20.png"},
        {2048, 126, L"ResultReference20.png"},
        {4096, 176, L"ResultReference20.png"},
        {6144, 226, L"ResultReference20.png"},
        {8192, 276, L"ResultReference20.png"},
        {10240, 326, L"ResultReference20.png"},
        {16384, 377, L"ResultReference20.png"},
        {20480, 426, L"ResultReference20.png"},  // 426.5 truncated
        {20481, 377, L"ResultReference50.png"},  // relabelled top of the scale
        {51200, 426, L"ResultReference50.png"},
        {51201, 377, L"ResultReference100.png"},
        {102463, 426, L"ResultReference100.png"},
        {102464, 450, L"ResultReference100.png"},
        {1e7, 450, L"ResultReference100.png"},
        {20480.9, 426, L"ResultReference20.png"},  // k truncated first
    };
    for (const auto& c : cases) {
        ReferenceScale scale = MapReferenceScale(c.k / 1024);
        EXPECT_EQ(scale.position, c.position) << c.k;
        EXPECT_STREQ(scale.picture, c.picture) << c.k;
    }
}

TEST(ReferenceScale, OutOfRangeEstimatesAreBoundedWhileDouble) {
    // Values whose k does not fit any integer type must not be converted:
    // they are clamped first (a huge average from test.txt, a NaN).
    const double inf = std::numeric_limits<double>::infinity();
    // NaN and negative values map like zero, and positive infinity and huge values map like the
    // top of the scale.
    struct Case {
        double bandwidth;
        int position;
        const wchar_t* picture;
    } cases[] = {
        {1e300, 450, L"ResultReference100.png"},
        {inf, 450, L"ResultReference100.png"},
        {std::numeric_limits<double>::max(), 450, L"ResultReference100.png"},
        {-1e300, 1, L"ResultReference20.png"},
        {-inf, 1, L"ResultReference20.png"},
        {-0.5, 1, L"ResultReference20.png"},
        {std::nan(""), 1, L"ResultReference20.png"},
    };
    for (const auto& c : cases) {
        ReferenceScale scale = MapReferenceScale(c.bandwidth);
        EXPECT_EQ(scale.position, c.position) << c.bandwidth;
        EXPECT_STREQ(scale.picture, c.picture) << c.bandwidth;
    }
}

TEST(ReferenceScale, EstimateFromAverageAndLogLine) {
    // 0 KB/s gives a negative estimate, which reads as k = 0.
    EXPECT_LT(BandwidthEstimate(0), 0);
    EXPECT_EQ(MapReferenceScale(BandwidthEstimate(0)).position, 1);
    // The single-precision 0.9 is part of the formula.
    const double nine = 0.8999999761581421;
    // (2048 − 0.9) / 0.9 × 8 / 1024 ≈ 17.78, which lands between the 16384 and 20480 ticks.
    EXPECT_DOUBLE_EQ(BandwidthEstimate(2048), (2048 - nine) / nine * 8 / 1024);
    // 2048 KB/s ≈ 17.8 Mbit/s: k = 18202, on the 20 picture.
    ReferenceScale scale = MapReferenceScale(BandwidthEstimate(2048));
    EXPECT_STREQ(scale.picture, L"ResultReference20.png");
    EXPECT_EQ(scale.position, 399);
    // The log line rounds the bandwidth to one decimal place, so 17.78 is printed as 17.8.
    EXPECT_EQ(ReferenceScaleLogLine(scale, BandwidthEstimate(2048)),
              L"img=ResultReference20.png bandWidth=17.8 dPos=399\r\n");
    // Extreme values still give a bounded log line.
    EXPECT_EQ(ReferenceScaleLogLine({L"ResultReference100.png", 450}, 1e300).substr(0, 33),
              L"img=ResultReference100.png bandWi");
}

// Bandwidth is divided by 1048576 and truncated, so 1048575 gives 0M. The arithmetic stays 64-bit,
// and negative values show as 0M. The title texts take the average and the peak in KB/s.
TEST(WindowTexts, BroadbandAndResultTexts) {
    struct Case {
        std::int64_t bandwidth;
        const wchar_t* text;
    } cases[] = {
        {0, L"0M"},
        {1048575, L"0M"},
        {1048576, L"1M"},
        {4194304, L"4M"},
        {2147483648LL, L"2048M"},  // above the 32-bit signed range
        {4294967296LL, L"4096M"},  // above the 32-bit range
        {107374182400LL, L"102400M"},
        {-1048576, L"0M"},  // never negative
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BroadbandText(c.bandwidth), c.text) << c.bandwidth;
    }
    EXPECT_EQ(ResultConclusionText(2147483648LL),
              L"<f 0><c #395265>您的当前带宽是 <c #fc6703>2048M</c>。 </c></f>");
    EXPECT_EQ(ResultTitleText(2048, 2600),
              L"<f 5><c #565f66>本次测速平均速度是 <c #fc6703>2048KB/秒</c>，峰值是 "
              L"<c #fc6703>2600KB/秒</c>。</c></f>");
    EXPECT_EQ(SpeedTableText(512), L"本次测速结果：512KB/秒。");
    EXPECT_EQ(LanTypeText(true), L"路由器上网");
    EXPECT_EQ(LanTypeText(false), L"电脑直连上网");
}

TEST(WindowTexts, TestingPage) {
    EXPECT_EQ(PreparingTitle(), L"正在准备测速环境...");
    EXPECT_EQ(InitialInstantSpeed(), L"即时速度: 0 KB");
    EXPECT_EQ(TestFinishedTitle(), L"测速完成，正在统计信息...");

    struct Latency {
        int percent;
        const wchar_t* title;
    } latency[] = {
        {0, L"正在测试网络延时及网络稳定性...0%"},
        {37, L"正在测试网络延时及网络稳定性...37%"},
        {99, L"正在测试网络延时及网络稳定性...99%"},
        {100, L"网络延时及网络稳定性测试完成，正在统计信息..."},
        {250, L"网络延时及网络稳定性测试完成，正在统计信息..."},
        {-3, L"正在测试网络延时及网络稳定性...0%"},
    };
    // Negative percents show as 0%, and 100 or more switches to the finished text.
    for (const auto& c : latency) {
        EXPECT_EQ(LatencyTitle(c.percent), c.title) << c.percent;
    }

    struct Download {
        std::int64_t done, total;
        int percent;
    } download[] = {
        {0, 10, 0},    {3, 10, 30},   {7, 9, 77},
        {10, 10, 100}, {12, 10, 100}, {5, 0, 0},  // a planned total of 0 is not divided by
        {5, -4, 0},    {-2, 10, 0},   {INT64_MAX - 1, INT64_MAX, 99},
    };
    // done × 100 / total is truncated (7/9 gives 77) and clamped to 0..100. A total of 0 or less
    // gives 0. INT64_MAX − 1 over INT64_MAX still gives 99 although done × 100 would not fit in 64
    // bits.
    for (const auto& c : download) {
        EXPECT_EQ(DownloadProgressPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
    }
    EXPECT_EQ(DownloadTitle(42), L"正在测速...42%");

    struct Speed {
        std::int64_t bytes;
        const wchar_t* text;
    } speed[] = {
        {0, L"即时速度: 0 KB/秒"},
        {1023, L"即时速度: 0 KB/秒"},
        {2048, L"即时速度: 2 KB/秒"},
        {5242880, L"即时速度: 5120 KB/秒"},
        {4294967296LL + 1024, L"即时速度: 4194305 KB/秒"},  // beyond 32 bits
        {-5000, L"即时速度: 0 KB/秒"},
    };
    // Bytes are divided by 1024 and truncated, so 4294967296 + 1024 gives 4194304 + 1. Negative
    // values show as 0.
    for (const auto& c : speed) {
        EXPECT_EQ(InstantSpeedLabel(c.bytes), c.text) << c.bytes;
    }
}

TEST(WindowTexts, BusyLabel) {
    // Without a countdown, 0 seconds gives the fixed retry text and any other value gives
    // BusySkinText(). A negative countdown prints like 0.
    EXPECT_EQ(BusyLabelText(BusyPhase::NoCountdown, 0), L"测速服务器烦忙, 等待30秒后再试");
    EXPECT_EQ(BusyLabelText(BusyPhase::NoCountdown, 12), BusySkinText());
    EXPECT_EQ(BusyLabelText(BusyPhase::Started, 10), L"<f 2><c #305c75>测试服务器繁忙状态</c></f>");
    EXPECT_EQ(BusyLabelText(BusyPhase::Ticking, 9),
              L"<f 2><c #305c75>测试服务器处于繁忙状态,请等待<c #fc6904>9</c>秒后开始自动测试。"
              L"</c></f>");
    EXPECT_EQ(BusyLabelText(BusyPhase::Ticking, -1), BusyLabelText(BusyPhase::Ticking, 0));
}

// "bogon" in any case, matched only as the whole name, shows the placeholder and wins over the own
// address. The own address, compared without regard to case, shows the local-machine text. Any
// other device shows its name, even an empty one.
TEST(WindowLists, DeviceTextsAndNames) {
    EXPECT_EQ(DeviceCountText(0), L"<f 4>没有发现未知设备。</f>");
    EXPECT_EQ(DeviceCountText(3),
              L"<f 4>您当前线路有<c #fc6703>3台</c>未知设备,请断开它们的网络连接,"
              L"否则可能影响测速结果。</f>");
    EXPECT_EQ(DeviceTooltipText(0),
              L"通过未知设备检测，可帮助用户发现当前线路下是否有不认识的设备连接网络。");
    EXPECT_EQ(DeviceTooltipText(1),
              L"如果您不认识这些未知设备，则可能被他人蹭网，建议修改无线密码。");

    struct Case {
        const wchar_t* name;
        const wchar_t* address;
        const wchar_t* shown;
    } cases[] = {
        {L"bogon", L"127.0.0.5", L"未知设备名"},
        {L"BOGON", L"127.0.0.5", L"未知设备名"},
        {L"Bogon", L"127.0.0.2", L"未知设备名"},  // bogon wins over the own address
        {L"bogons", L"127.0.0.5", L"bogons"},
        {L"desk-pc", L"127.0.0.2", L"本机"},
        {L"", L"127.0.0.2", L"本机"},
        {L"phone", L"127.0.0.7", L"phone"},
        {L"", L"127.0.0.7", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceDisplayName(c.name, c.address, L"127.0.0.2"), c.shown)
            << Narrow(c.name) << " " << Narrow(c.address);
    }
    // The own address compared without regard to case (a textual address).
    EXPECT_EQ(DeviceDisplayName(L"x", L"FE80::1", L"fe80::1"), L"本机");
}

// System processes and the program's own executables (with or without _d) are hidden, matched on
// the whole name without regard to case. Longer names such as "svchost.exe.bak" are listed, and an
// empty name is not.
TEST(WindowLists, ProgramFilterAndTexts) {
    struct Case {
        const wchar_t* name;
        bool listed;
    } cases[] = {
        {L"svchost.exe", false},
        {L"SVCHOST.EXE", false},
        {L"System", false},
        {L"system", false},
        {L"winlogon.exe", false},
        {L"lsass.exe", false},
        {L"wininit.exe", false},
        {L"Explorer.EXE", false},
        {L"services.exe", false},
        {L"Tarvo.exe", false},
        {L"tarvo_d.exe", false},
        {L"TarvoTest.exe", false},
        {L"TARVOTEST_D.EXE", false},
        {L"", false},
        {L"thunder.exe", true},
        {L"svchost.exe.bak", true},
        {L"Tarvo", true},
        {L"NorvixNetDummy.exe", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsListedProgram(c.name), c.listed) << Narrow(c.name);
    }
    EXPECT_EQ(ProgramCountText(0), L"<f 4>目前没有程序访问网络。</f>");
    EXPECT_EQ(ProgramCountText(2),
              L"<f 4>当前共有<c #fc6703>2个</c>程序访问网络，他们可能影响测速结果，建议关闭。</f>");
    EXPECT_EQ(ProgramTooltipText(0),
              L"通过程序访问检测，可帮助用户检测是否有影响测速结果的程序正在访问网络。");
    EXPECT_EQ(ProgramTooltipText(5), L"若保持其运行，将很可能造成测速结果偏差。");
}

// Milliseconds are shown as seconds with two decimals, so 19999 rounds to 20.00. Times above 20000
// print "----" and count as off the scale. A negative time also prints "----" but is not off the
// scale.
TEST(WebsitePages, TimingTimeText) {
    struct Case {
        int ms;
        const wchar_t* text;
        bool offScale;
    } cases[] = {
        {0, L"0.00秒", false},      {300, L"0.30秒", false},    {1234, L"1.23秒", false},
        {19999, L"20.00秒", false}, {20000, L"20.00秒", false}, {20001, L"----", true},
        {999999, L"----", true},  // the "not measured" time
        {-1, L"----", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimingTimeText(c.ms), c.text) << c.ms;
        EXPECT_EQ(TimingTimeOffScale(c.ms), c.offScale) << c.ms;
    }
    // OpaqueColor sets the alpha byte to FF whatever it was.
    EXPECT_EQ(OpaqueColor(0x00336699u), 0xFF336699u);
    EXPECT_EQ(OpaqueColor(0x80336699u), 0xFF336699u);
}

// Order of checks: an empty text does nothing, then the URL rule, then duplicates, then the
// four-site limit. With no website module a valid address gives Nothing, but an invalid one is
// still refused.
TEST(WebsitePages, AddDecision) {
    CDefaultWebsites sites;
    sites.AddUserWebsite(L"http://www.one.com");
    sites.AddUserWebsite(L"http://www.two.com");
    sites.AddUserWebsite(L"http://www.three.com");

    struct Case {
        const wchar_t* text;
        WebsiteAdd decision;
    } cases[] = {
        {L"", WebsiteAdd::Nothing},
        {L"not a url", WebsiteAdd::RefuseInvalid},
        {L"http://www.two.com", WebsiteAdd::RefuseDuplicate},
        {L"HTTP://WWW.TWO.COM", WebsiteAdd::RefuseInvalid},  // upper-case names fail the pattern
        {L"http://www.Two.com", WebsiteAdd::RefuseInvalid},
        {L"http://www.four.com", WebsiteAdd::Add},
        {L"www.four.com/path", WebsiteAdd::Add},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecideWebsiteAdd(c.text, &sites), c.decision) << Narrow(c.text);
    }
    // A valid address without the website module: nothing; an invalid one is
    // still refused first.
    EXPECT_EQ(DecideWebsiteAdd(L"http://www.four.com", nullptr), WebsiteAdd::Nothing);
    EXPECT_EQ(DecideWebsiteAdd(L"nonsense", nullptr), WebsiteAdd::RefuseInvalid);

    // The fifth user site is refused; after a removal it is accepted again.
    sites.AddUserWebsite(L"http://www.four.com");
    EXPECT_EQ(DecideWebsiteAdd(L"http://www.five.com", &sites), WebsiteAdd::RefuseFull);
    sites.RemoveUserWebsite(L"http://www.two.com");
    EXPECT_EQ(DecideWebsiteAdd(L"http://www.five.com", &sites), WebsiteAdd::Add);

    // A pasted text longer than the edit box allows is refused, not scanned.
    EXPECT_EQ(DecideWebsiteAdd(L"http://www." + std::wstring(kMaxEditText, L'a') + L".com", &sites),
              WebsiteAdd::RefuseInvalid);

    struct Message {
        WebsiteAdd decision;
        const wchar_t* text;
        const wchar_t* caption;
    } messages[] = {
        {WebsiteAdd::RefuseInvalid, L"不是正确的网址格式", L"网址格式错误"},
        {WebsiteAdd::RefuseDuplicate, L"此网址已经存在, 不需要添加", L"网址已经存在"},
        {WebsiteAdd::RefuseFull, L"最多只能添加4个自定义网址", L"网址数量达到最大限"},
        {WebsiteAdd::Add, L"", L""},
        {WebsiteAdd::Nothing, L"", L""},
    };
    // Add and Nothing come with an empty text and an empty caption.
    for (const auto& m : messages) {
        WindowMessage shown = WebsiteAddMessage(m.decision);
        EXPECT_STREQ(shown.text, m.text);
        EXPECT_STREQ(shown.caption, m.caption);
    }
}

// Leading whitespace and one sign are skipped, and digits are read until the first non-digit. Text
// with no digits gives 0, while empty text (including a lone NUL) gives nullopt. Only the first 32
// bytes count, and the value saturates at the int range.
TEST(TestOverride, ParsesABoundedTerminatedPrefix) {
    struct Case {
        std::string bytes;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"", std::nullopt},
        {std::string("\0", 1), std::nullopt},  // empty as text
        {"2048", 2048},
        {"  2048\r\n", 2048},
        {"+77kb", 77},
        {"-5", -5},
        {"abc", 0},
        {" ", 0},
        // 32 bytes are read: the digits after them do not count.
        {std::string(31, ' ') + "7" + "99999", 7},
        {std::string(32, ' ') + "7", 0},
        {"99999999999999999999", 2147483647},  // beyond int: kept in range
        {"-99999999999999999999", -2147483648LL},
        // Bytes with no terminator in reach are still read safely.
        {std::string(4096, '9'), 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseTestOverride(c.bytes), c.value) << c.bytes.substr(0, 40);
    }
}

TEST(TestOverride, ReadsAtMostItsBufferFromTheFile) {
    // The random seed goes into the folder name so that runs with different seeds use different
    // folders.
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("norvix-testtxt-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "test.txt";
    EXPECT_EQ(ReadTestOverride(path), std::nullopt);  // no file

    struct Case {
        std::string content;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"", std::nullopt},
        {"2048", 2048},
        {"512\n1024\n", 512},
        {std::string(1 << 20, '1'), 2147483647},  // a large file: one small read
    };
    for (const auto& c : cases) {
        // The temporary ofstream is closed at the end of this statement, so the file is complete
        // before ReadTestOverride opens it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        EXPECT_EQ(ReadTestOverride(path), c.value) << c.content.size();
    }
    // The folder is removed so the temporary directory is left as it was found.
    std::filesystem::remove_all(dir);
}

TEST(WindowLinks, LicenseResource) {
    EXPECT_EQ(LicenseResourceUrl(L"C:\\Program Files\\Tarvo\\TarvoTest.exe"),
              L"res://C:\\Program Files\\Tarvo\\TarvoTest.exe/103");
    EXPECT_EQ(kShowPageMessage, 0x1400u);
    EXPECT_EQ(kBusyTimerId, 4097u);
    EXPECT_EQ(kPageCount, kPageInputAccount + 1);
}

// Announce returns true only for the first message while no refresh is pending, so each burst
// queues a single refresh. Refresh clears the pending state and rebuilds only when the rows differ
// from the last rebuild, order included. The very first refresh rebuilds even with no rows, so the
// empty notice can be shown.
TEST(ListRefreshGate, BurstsCostOneRebuild) {
    // Each step: how many change messages arrive back to back, then the rows
    // the queued refresh reads; what is expected of the refresh.
    struct Step {
        int messages;
        std::vector<std::wstring> rows;
        int posts;     // refreshes queued by the burst
        bool rebuild;  // whether the refresh rebuilds the list
    } steps[] = {
        {1, {}, 1, true},                                  // first news: "none found"
        {1, {}, 1, false},                                 // still nothing: no rebuild
        {8, {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h"}, 1, true},  // a burst
        {3, {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h"}, 1, false},  // late copies
        {2, {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h", L"i"}, 1, true},
        {1, {L"b", L"a", L"c", L"d", L"e", L"f", L"g", L"h", L"i"}, 1, true},  // order
        {0, {L"b", L"a", L"c", L"d", L"e", L"f", L"g", L"h", L"i"}, 0, false},
    };
    ListRefreshGate gate;
    int expectedRebuilds = 0;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        int posts = 0;
        for (int m = 0; m < s.messages; ++m) {
            posts += gate.Announce() ? 1 : 0;
        }
        EXPECT_EQ(posts, s.posts) << "step " << i;
        EXPECT_EQ(gate.Pending(), s.posts > 0) << "step " << i;
        if (s.posts > 0) {
            EXPECT_EQ(gate.Refresh(s.rows), s.rebuild) << "step " << i;
            expectedRebuilds += s.rebuild ? 1 : 0;
        }
        EXPECT_FALSE(gate.Pending()) << "step " << i;
        EXPECT_EQ(gate.Rebuilds(), expectedRebuilds) << "step " << i;
    }
}

// An Announce after Refresh queues a new refresh, which then sees the added row. Cancel clears the
// pending state without a rebuild.
TEST(ListRefreshGate, AnnounceDuringRefreshQueuesAnother) {
    // A device found after the refresh began reading is not lost: the next
    // message queues a new refresh, which sees it.
    ListRefreshGate gate;
    ASSERT_TRUE(gate.Announce());
    EXPECT_TRUE(gate.Refresh({L"a"}));
    EXPECT_TRUE(gate.Announce());
    EXPECT_FALSE(gate.Announce());
    EXPECT_TRUE(gate.Refresh({L"a", L"b"}));
    EXPECT_EQ(gate.Rebuilds(), 2);
    // A refresh with nothing to read lets the next news queue again.
    ASSERT_TRUE(gate.Announce());
    gate.Cancel();
    EXPECT_TRUE(gate.Announce());
    EXPECT_EQ(gate.Rebuilds(), 2);
}

}  // namespace
