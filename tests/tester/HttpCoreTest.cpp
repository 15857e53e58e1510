/*
 * Checks the CMemBuffer rules for capacity, growth, the zero tail after the used bytes, reading,
 * writing and copying. Also checks how raw header text splits into name and value pairs, which
 * status codes count as failing, and how Content-Length text parses into a 64-bit value. The last
 * tests cover the byte, rate and elapsed arithmetic of HttpProgressState and the interval of
 * ProgressGate. Each test builds its object directly and compares results with worked numbers,
 * mostly from a table of cases.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "net/DataStream.h"
#include "net/HttpCore.h"

namespace {

using Utils::CMemBuffer;

// Every byte from the used length to the end of the zero tail is zero.
void ExpectZeroAfterUsed(const CMemBuffer& buffer) {
    // Checks every byte from the used length up to capacity plus TailSize(capacity); capacity 8193
    // has a tail of 1, so every index up to 8193 must be zero. ASSERT_EQ returns from this helper
    // only, so the calling test goes on after the first nonzero byte.
    const std::uint8_t* data = buffer.Data();
    std::uint32_t end = buffer.GetCapacity() + CMemBuffer::TailSize(buffer.GetCapacity());
    for (std::uint32_t i = buffer.GetUsed(); i < end; ++i) {
        ASSERT_EQ(data[i], 0) << "at " << i;
    }
}

TEST(MemBuffer, TailSizeFollowsTheCapacity) {
    struct Case {
        std::uint32_t capacity, tail;
    } cases[] = {{0, 4}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {8192, 4}, {8193, 1}, {65535, 3}};
    // By these cases the tail is the capacity modulo 4, or 4 when that remainder is zero: 65535
    // gives 3, 8192 and 0 give 4.
    for (auto c : cases) {
        EXPECT_EQ(CMemBuffer::TailSize(c.capacity), c.tail) << c.capacity;
        CMemBuffer buffer(c.capacity);
        EXPECT_EQ(buffer.GetCapacity(), c.capacity);
        ExpectZeroAfterUsed(buffer);
    }
}

TEST(MemBuffer, WriteGrowsToUsedPlusTwiceTheLength) {
    struct Case {
        std::uint32_t initial;
        std::vector<std::uint32_t> writes;
        std::uint32_t capacity;
    } cases[] = {
        {8192, {100}, 8192},          // room enough: no growth
        {8192, {4000, 200}, 8192},    // 4000 + 400 fits
        {8192, {4096}, 8192},         // exactly used + 2 × length
        {8192, {4097}, 8194},         // grows to 2 × 4097
        {8192, {5000, 1000}, 10000},  // first write grows to 10000, second fits (7000)
        {16, {10, 10}, 30},           // 10 + 2 × 10
        {0, {3}, 6},                  // an empty buffer allocates on first write
    };
    // The cases pin down the growth rule: when used plus twice the write's length exceeds the
    // capacity, the capacity becomes exactly that sum. For {5000, 1000} the first write grows to 0
    // + 2 × 5000 = 10000, then 5000 + 2 × 1000 = 7000 fits.
    for (const auto& c : cases) {
        CMemBuffer buffer;
        // A default buffer has no storage; Grow with false sets the starting capacity, and the {0,
        // {3}, 6} case skips it to show the first write allocating.
        if (c.initial) {
            buffer.Grow(c.initial, false);
        }
        std::uint32_t total = 0;
        for (std::uint32_t n : c.writes) {
            std::vector<std::uint8_t> bytes(n, static_cast<std::uint8_t>('a' + total % 26));
            std::uint32_t written = 0;
            ASSERT_TRUE(buffer.Write(bytes.data(), n, &written));
            EXPECT_EQ(written, n);
            total += n;
        }
        EXPECT_EQ(buffer.GetUsed(), total);
        EXPECT_EQ(buffer.GetCapacity(), c.capacity) << c.initial;
        ExpectZeroAfterUsed(buffer);
    }
}

TEST(MemBuffer, GrowthKeepsContentAndBodyReadsAsString) {
    CMemBuffer buffer(4);
    // From a capacity of 4, a thousand 3-byte writes force repeated growth; strlen below works
    // only because the zero tail follows the used bytes.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(buffer.Write("xyz", 3, nullptr));
    }
    EXPECT_EQ(buffer.GetUsed(), 3000u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(buffer.Data())), 3000u);
    EXPECT_EQ(std::memcmp(buffer.Data() + 2997, "xyz", 3), 0);

    // Grow with true keeps the content while enlarging; with false, even to a smaller size, it
    // empties the buffer, and both keep the zero tail.
    buffer.Grow(100000, true);
    EXPECT_EQ(buffer.GetUsed(), 3000u);
    EXPECT_EQ(buffer.Data()[0], 'x');
    ExpectZeroAfterUsed(buffer);
    buffer.Grow(10, false);
    EXPECT_EQ(buffer.GetUsed(), 0u);
    ExpectZeroAfterUsed(buffer);
}

TEST(MemBuffer, ReadCopiesAtMostTheUsedLength) {
    CMemBuffer buffer;
    ASSERT_TRUE(buffer.Open());
    // Open gives 8192 bytes of capacity.
    EXPECT_EQ(buffer.GetCapacity(), 8192u);
    buffer.Write("hello", 5, nullptr);
    char out[16] = {};
    std::uint32_t read = 0;
    ASSERT_TRUE(buffer.Read(out, sizeof out, &read));
    EXPECT_EQ(read, 5u);
    EXPECT_STREQ(out, "hello");
    // The second read still returns bytes, so reading copies out of the content without using it
    // up.
    ASSERT_TRUE(buffer.Read(out, 2, &read));
    EXPECT_EQ(read, 2u);
    // Preset to a nonzero value to show that a refused WriteAt resets the written count to 0.
    std::uint32_t written = 7;
    EXPECT_FALSE(buffer.WriteAt(0, "x", 1, &written));
    EXPECT_EQ(written, 0u);
    // Close and Query throw std::logic_error instead of returning a result.
    EXPECT_THROW(buffer.Close(), std::logic_error);
    EXPECT_THROW(buffer.Query(), std::logic_error);
}

TEST(MemBuffer, CopyReplacesTheTargetsContent) {
    CMemBuffer source;
    source.Write("abc", 3, nullptr);
    CMemBuffer big(64);
    big.Write("0123456789", 10, nullptr);
    // Assignment copies the used bytes but keeps the larger target's capacity of 64, and the bytes
    // left from the longer old content are zeroed.
    big = source;
    EXPECT_EQ(big.GetUsed(), 3u);
    EXPECT_EQ(big.GetCapacity(), 64u);
    EXPECT_STREQ(reinterpret_cast<const char*>(big.Data()), "abc");
    ExpectZeroAfterUsed(big);

    CMemBuffer small(1);
    // A target smaller than the source grows to hold it.
    small = big;
    EXPECT_EQ(small.GetUsed(), 3u);
    EXPECT_STREQ(reinterpret_cast<const char*>(small.Data()), "abc");
    CMemBuffer copy(small);
    EXPECT_STREQ(reinterpret_cast<const char*>(copy.Data()), "abc");
}

TEST(RawHeaders, OnlyLinesWithExactlyOneColonAreKept) {
    std::wstring raw =
        L"HTTP/1.1 200 OK\r\n"
        L"Content-Length: 12\r\n"
        L"Date: Sat, 12 Dec 2026 10:00:00 GMT\r\n"
        L"Transfer-Encoding: chunked\r\n"
        L"NoColonHere\r\n"
        L"X-Spaces:    padded value   \r\n"
        L"X-Tight:v\r\n"
        L"Location: http://example/\r\n"
        L"X-Empty:\r\n"
        L"\r\n";
    // Only lines with a single colon are kept: the status line and NoColonHere have none, while
    // Date and Location have several and drop out. Values are trimmed of spaces on both sides, and
    // an empty value is kept.
    auto headers = Utils::SplitRawHeaders(raw);
    std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"Content-Length", L"12"},
        {L"Transfer-Encoding", L"chunked"},
        {L"X-Spaces", L"padded value"},
        {L"X-Tight", L"v"},
        {L"X-Empty", L""},
    };
    EXPECT_EQ(headers, expected);
    EXPECT_TRUE(Utils::SplitRawHeaders(L"").empty());
    // A last line without CRLF is still parsed.
    EXPECT_EQ(Utils::SplitRawHeaders(L"A: b").size(), 1u);
}

TEST(RawHeaders, HeaderMapIgnoresNameCase) {
    Utils::HeaderMap map;
    map[L"transfer-encoding"] = L"chunked";
    EXPECT_EQ(map.count(L"Transfer-Encoding"), 1u);
}

TEST(HttpStatus, FailingCodes) {
    for (std::uint32_t code = 100; code < 700; ++code) {
        // Failing are 400 to 415, 449 and 500 to 505; 416 and every 3xx code are not.
        bool fails = (code >= 400 && code <= 415) || code == 449 || (code >= 500 && code <= 505);
        EXPECT_EQ(Utils::IsFailingStatus(code), fails) << code;
    }
    EXPECT_FALSE(Utils::IsFailingStatus(302));
    EXPECT_FALSE(Utils::IsFailingStatus(416));
    EXPECT_TRUE(Utils::IsFailingStatus(404));
}

TEST(ContentLength, ReadAndKeptIn64Bits) {
    struct Case {
        const wchar_t* text;
        std::optional<std::uint64_t> value;
    } cases[] = {
        {L"12", 12},
        {L" 7 ", 7},
        {L"0", 0},
        {L"3000000000", 3000000000u},
        {L"4294967295", 4294967295u},
        // Exactly 4 GiB, a common size of speed-test files, and one past it.
        {L"4294967296", 4294967296u},
        {L"4294967297", 4294967297u},
        {L"9223372036854775807", 9223372036854775807u},
        // No usable length: the body runs to the end of the connection.
        {L"9223372036854775808", std::nullopt},
        {L"18446744073709551617", std::nullopt},
        {L"", std::nullopt},
        {L"abc", std::nullopt},
        {L"-1", std::nullopt},
        {L"12abc", std::nullopt},
    };
    // Accepted values run up to 9223372036854775807, the largest signed 64-bit number. One past
    // it, empty text, a sign or trailing letters give no value, and surrounding spaces are
    // ignored.
    for (auto c : cases) {
        EXPECT_EQ(Utils::ContentLengthFromText(c.text), c.value) << c.text;
    }
}

TEST(Progress, RateWindowClosesAfterMoreThanASecond) {
    Utils::HttpProgressState p;
    // Before Start the average is 0 whatever the time.
    EXPECT_EQ(p.AverageRateAt(5000), 0u);
    p.Start(1000);
    p.AddBytes(500000, 1500);
    EXPECT_EQ(p.GetRate(), 0u);  // the window is still open
    p.AddBytes(500000, 2000);    // exactly 1000 ms: still open
    EXPECT_EQ(p.GetRate(), 0u);
    // A rate appears only once strictly more than 1000 ms have passed since the window opened:
    // 1001000 bytes × 1000 ÷ 1001 ms = 1000000 bytes per second. The window then restarts with
    // zero bytes at tick 2001.
    p.AddBytes(1000, 2001);  // 1001 ms: 1001000 × 1000 ÷ 1001
    EXPECT_EQ(p.GetRate(), 1000000u);
    EXPECT_EQ(p.windowBytes, 0u);
    EXPECT_EQ(p.windowTick, 2001u);
    EXPECT_EQ(p.GetBytes(), 1001000u);
    // The average divides by elapsed plus one: at 2000, which is 1000 ms after Start, the divisor
    // is 1001.
    EXPECT_EQ(p.AverageRateAt(2000), 1001000u * 1000 / 1001);
    p.Finish(3000);
    EXPECT_EQ(p.GetRate(), 0u);
    EXPECT_EQ(p.GetElapsed(), 2000u);
    // After Finish the rate is 0 and the average uses the stored elapsed 2000 plus one, ignoring
    // the time passed in.
    EXPECT_EQ(p.AverageRateAt(999999), 1001000u * 1000 / 2001);
}

TEST(Progress, ByteCountsDoNotWrapAtFourGigabytes) {
    Utils::HttpProgressState p;
    p.Start(0);
    for (int i = 0; i < 80; ++i) {
        // Eighty 64 MiB additions total 5 GiB, more than 32 bits can hold, all inside the first
        // 1000 ms window.
        p.AddBytes(65536ull * 1024, 10u * static_cast<std::uint32_t>(i));  // 64 MB a time
    }
    p.AddBytes(0, 1001);                                // closes the window
    EXPECT_EQ(p.GetBytes(), 80ull * 64 * 1024 * 1024);  // 5 GB
    // 5 GiB × 1000 ÷ 1001 is still above 0xFFFFFFFF, so the rate must be 64-bit as well.
    EXPECT_GT(p.GetRate(), 0xFFFFFFFFull);              // over 4 GB/s in that window
}

TEST(Progress, TickWrapAroundKeepsTheWindowArithmetic) {
    Utils::HttpProgressState p;
    p.Start(0xFFFFFF00u);
    // The unsigned difference across the wrap is 1001 ms, giving 2002 × 1000 ÷ 1001 = 2000.
    p.AddBytes(2002, 0xFFFFFF00u + 1001);  // wraps past zero
    EXPECT_EQ(p.GetRate(), 2000u);
}

TEST(ProgressGate, LetsOneReportThroughPerInterval) {
    Utils::ProgressGate gate(1000);
    gate.Restart(0);
    std::vector<std::uint32_t> due;
    // A report passes only when strictly more than 1000 ms have passed since the last one that
    // passed. 1000 is too early and 1250 passes; 2250 is exactly 1000 after that and waits, 2500
    // passes, and 3500 is again exactly 1000.
    for (std::uint32_t t = 0; t <= 3500; t += 250) {
        if (gate.Due(t)) {
            due.push_back(t);
        }
    }
    EXPECT_EQ(due, (std::vector<std::uint32_t>{1250, 2500}));
}

}  // namespace
