/*
 * Exercises the HTTP client's transport-free core: the body read loop driven by a scripted fake
 * network, and the plain helpers for headers, event names, code pages, Content-Length, path
 * escaping and download directories. ReadAll connects a FakeBody to a JOVHttpBodyReader's read,
 * progress and sink callbacks, runs ReadJOVHttpBody, and captures its end state, every progress
 * report, the stored bytes and the received counter. The loop fills each piece from as many reads
 * as needed, reports cumulative progress per piece and once more on the final empty read, and ends
 * on a failed read, a refusing sink, a short body or a cleared keepReading.
 */
#include "JOVHttpCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace skinui;

namespace {

// A body served in network deliveries of the given sizes; the last delivery
// may be cut short of the announced length.
struct FakeBody {
    explicit FakeBody(std::string b, std::vector<std::size_t> d = {})
        : bytes(std::move(b)), deliveries(std::move(d)) {}

    std::string bytes;
    std::vector<std::size_t> deliveries;  // sizes the "network" hands over
    std::size_t pos = 0;
    std::size_t next = 0;
    int failAtCall = -1;
    int calls = 0;

    bool Read(char* buffer, std::size_t size, std::size_t& got) {
        // calls is compared before it is incremented, so failAtCall = 1 lets the first read
        // succeed and fails the second.
        if (calls++ == failAtCall) {
            return false;
        }
        std::size_t n = std::min(size, bytes.size() - pos);
        if (next < deliveries.size()) {
            n = std::min(n, deliveries[next++]);
        }
        std::copy_n(bytes.data() + pos, n, buffer);
        pos += n;
        got = n;
        return true;
    }
};

struct ReadOutcome {
    JOVHttpReadEnd end;
    std::vector<std::int64_t> progress;
    std::string stored;
    std::int64_t received;
};

ReadOutcome ReadAll(FakeBody& body, std::size_t piece, std::int64_t contentLength,
                    bool sinkFails = false) {
    ReadOutcome out{};
    std::atomic<int> keepReading{1};
    std::atomic<std::int64_t> received{0};
    JOVHttpBodyReader reader;
    reader.read = [&](char* b, std::size_t n, std::size_t& got) { return body.Read(b, n, got); };
    reader.progress = [&](std::int64_t r) { out.progress.push_back(r); };
    reader.sink = [&](const char* d, std::size_t n) {
        out.stored.append(d, n);
        // A false return from the sink ends the loop with kSinkFailed.
        return !sinkFails;
    };
    out.end = ReadJOVHttpBody(reader, piece, contentLength, keepReading, received);
    out.received = received;
    return out;
}

std::string Bytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>(i % 251);  // zero bytes included
    }
    return s;
}

}  // namespace

// For 300 bytes in 127-byte pieces: 127, 254, then the short last piece at 300, then 300 again
// from the empty read that ends the body; an empty body reports only that final 0.
TEST(JOVHttpBody, ProgressPerPieceWithTheFinalEmptyRead) {
    struct Case {
        std::size_t size, piece;
        std::vector<std::int64_t> progress;
    } cases[] = {
        {300, 127, {127, 254, 300, 300}},
        {254, 127, {127, 254, 254}},
        {0, 127, {0}},
        {1, 1023, {1, 1}},
        {2100, 1023, {1023, 2046, 2100, 2100}},
    };
    for (const Case& c : cases) {
        FakeBody body{Bytes(c.size)};
        ReadOutcome out = ReadAll(body, c.piece, static_cast<std::int64_t>(c.size));
        EXPECT_EQ(out.end, JOVHttpReadEnd::kComplete) << c.size;
        EXPECT_EQ(out.progress, c.progress) << c.size;
        EXPECT_EQ(out.stored, body.bytes) << c.size;
        EXPECT_EQ(out.received, static_cast<std::int64_t>(c.size));
    }
}

TEST(JOVHttpBody, SmallNetworkDeliveriesStillFillWholePieces) {
    FakeBody body(Bytes(300), {5, 60, 1, 200, 3});
    // Reads of 5, 60, 1, 200 and 3 bytes are gathered until 127 bytes are in hand, so progress
    // matches whole deliveries, and a contentLength of 0 still ends kComplete.
    ReadOutcome out = ReadAll(body, 127, 0);
    EXPECT_EQ(out.end, JOVHttpReadEnd::kComplete);
    EXPECT_EQ(out.progress, (std::vector<std::int64_t>{127, 254, 300, 300}));
    EXPECT_EQ(out.stored, body.bytes);
}

TEST(JOVHttpBody, ZeroBytesInTextAreKept) {
    FakeBody body{std::string("ab\0cd", 5)};
    ReadOutcome out = ReadAll(body, 127, 5);
    EXPECT_EQ(out.stored, std::string("ab\0cd", 5));
}

TEST(JOVHttpBody, BodyEndingShortOfContentLengthIsTruncated) {
    FakeBody body{Bytes(300)};
    // The body ends after 300 of the 1000 announced bytes; the read reports kTruncated, yet
    // received still counts the 300 that came.
    ReadOutcome out = ReadAll(body, 1023, 1000);
    EXPECT_EQ(out.end, JOVHttpReadEnd::kTruncated);
    EXPECT_EQ(out.received, 300);
}

TEST(JOVHttpBody, FailuresEndTheRead) {
    FakeBody failing{Bytes(300)};
    failing.failAtCall = 1;
    EXPECT_EQ(ReadAll(failing, 127, 300).end, JOVHttpReadEnd::kFailed);

    FakeBody full{Bytes(300)};
    EXPECT_EQ(ReadAll(full, 127, 300, true).end, JOVHttpReadEnd::kSinkFailed);
}

TEST(JOVHttpBody, TextRepliesAreCappedAtOneMebibyte) {
    struct Case {
        std::size_t size;
        JOVHttpReadEnd end;
    } cases[] = {
        {kJOVHttpTextMax - 1, JOVHttpReadEnd::kComplete},
        {kJOVHttpTextMax, JOVHttpReadEnd::kComplete},
        {kJOVHttpTextMax + 1, JOVHttpReadEnd::kSinkFailed},
        {5 * kJOVHttpTextMax, JOVHttpReadEnd::kSinkFailed},
    };
    for (const Case& c : cases) {
        FakeBody body{Bytes(c.size)};
        std::atomic<int> keepReading{1};
        std::atomic<std::int64_t> received{0};
        std::string text;
        JOVHttpBodyReader reader;
        reader.read = [&](char* b, std::size_t n, std::size_t& got) {
            return body.Read(b, n, got);
        };
        reader.progress = [](std::int64_t) {};
        // AppendJOVHttpText refuses an append that would grow the text past kJOVHttpTextMax: a
        // body of exactly the limit completes, one byte more ends kSinkFailed.
        reader.sink = [&](const char* d, std::size_t n) { return AppendJOVHttpText(text, d, n); };
        EXPECT_EQ(ReadJOVHttpBody(reader, kJOVHttpTextPiece, 0, keepReading, received), c.end)
            << c.size;
        EXPECT_LE(text.size(), kJOVHttpTextMax) << c.size;
        if (c.end == JOVHttpReadEnd::kComplete) {
            EXPECT_EQ(text, body.bytes) << c.size;
        }
        // Reading stops at the limit instead of draining the whole reply.
        EXPECT_LE(body.pos, kJOVHttpTextMax + kJOVHttpTextPiece) << c.size;
    }
}

TEST(JOVHttpBody, ClearedKeepReadingCancelsBeforeTheNextRead) {
    FakeBody body{Bytes(3000)};
    std::atomic<int> keepReading{1};
    std::atomic<std::int64_t> received{0};
    std::vector<std::int64_t> progress;
    JOVHttpBodyReader reader;
    reader.read = [&](char* b, std::size_t n, std::size_t& got) { return body.Read(b, n, got); };
    // Clearing keepReading from the first progress report makes the loop stop before its next
    // read, so only 1023 is reported and no final empty read follows.
    reader.progress = [&](std::int64_t r) {
        progress.push_back(r);
        keepReading = 0;
    };
    reader.sink = [](const char*, std::size_t) { return true; };
    EXPECT_EQ(ReadJOVHttpBody(reader, 1023, 3000, keepReading, received),
              JOVHttpReadEnd::kCancelled);
    EXPECT_EQ(progress, (std::vector<std::int64_t>{1023}));
}

TEST(JOVHttpTexts, HeadersAndEventName) {
    // Content-Type carries the given charset, Accept and Accept-Language are fixed, and the extra
    // headers are appended as given, each line ending in CRLF.
    EXPECT_EQ(BuildJOVHttpHeaders(L"gb2312", L"Referer: http://127.0.0.1/\r\n"),
              L"Content-Type: application/x-www-form-urlencoded;charset=gb2312\r\n"
              L"Accept: */*\r\n"
              L"Accept-Language:   zh-cn\r\n"
              L"Referer: http://127.0.0.1/\r\n");
    // The name carries the request's address, as wide as a pointer.
    EXPECT_EQ(JOVHttpDoneEventName(3197704724u), L"i3197704724DTE");
    // The second check needs a value wider than 32 bits, so it runs only where pointers are 8
    // bytes.
    if constexpr (sizeof(std::uintptr_t) == 8) {
        EXPECT_EQ(JOVHttpDoneEventName(static_cast<std::uintptr_t>(123456789012ull)),
                  L"i123456789012DTE");
    }
    EXPECT_STREQ(kJOVHttpUserAgent, L"REREVOZIDAR");
}

TEST(JOVHttpTexts, CodePagesPerProgramAndCharset) {
    // The plug-in decodes with code page 65001 (UTF-8) yet names gb2312 as its charset; the
    // updater uses 936 together with GB2312.
    EXPECT_EQ(kJOVHttpPluginText.codePage, 65001u);
    EXPECT_STREQ(kJOVHttpPluginText.charsetName, L"gb2312");
    EXPECT_EQ(kJOVHttpUpdaterText.codePage, 936u);
    EXPECT_STREQ(kJOVHttpUpdaterText.charsetName, L"GB2312");
    // Both GB2312 and gbk map to 936 and UTF-8 to 65001; an unknown name such as latin1 returns
    // the second argument unchanged.
    EXPECT_EQ(JOVHttpCodePageForCharset(L"GB2312", 0), 936u);
    EXPECT_EQ(JOVHttpCodePageForCharset(L"gbk", 0), 936u);
    EXPECT_EQ(JOVHttpCodePageForCharset(L"UTF-8", 0), 65001u);
    EXPECT_EQ(JOVHttpCodePageForCharset(L"latin1", 7), 7u);
}

// Surrounding spaces are accepted; an empty, negative, partly numeric or overflowing value gives
// 0, while values beyond 32 bits are kept.
TEST(JOVHttpTexts, ContentLength) {
    struct Case {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"300", 300},
        {" 42 ", 42},
        {"", 0},
        {"-5", 0},
        {"12abc", 0},
        {"4294967296", 4294967296},
        {"99999999999999999999", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseJOVHttpContentLength(c.text), c.value) << c.text;
    }
}

TEST(JOVHttpTexts, PathEscaping) {
    EXPECT_EQ(EscapeJOVHttpPath(L"/a%26b?x=1&y=2"), L"/a%26b?x=1&y=2");
    // Space, CR and LF become %20, %0D and %0A, so the path cannot break the request line into new
    // header lines.
    EXPECT_EQ(EscapeJOVHttpPath(L"/a b\r\nX: y"), L"/a%20b%0D%0AX:%20y");
    EXPECT_EQ(EscapeJOVHttpPath(L"/宽带"), L"/%E5%AE%BD%E5%B8%A6");
}

TEST(JOVHttpFiles, DirectoriesForADownloadTarget) {
    using V = std::vector<std::wstring>;
    // Each ancestor directory below the drive root is listed outermost first, ending with the
    // target's own directory; a drive root or bare name yields none.
    EXPECT_EQ(JOVHttpDirectoriesFor(L"C:\\app\\sub\\pkg.zip"), (V{L"C:\\app", L"C:\\app\\sub"}));
    EXPECT_EQ(JOVHttpDirectoriesFor(L"C:\\pkg.zip"), V{});
    EXPECT_EQ(JOVHttpDirectoriesFor(L"pkg.zip"), V{});
    EXPECT_EQ(JOVHttpDirectoriesFor(L"Z:/tmp//a/b.zip"), (V{L"Z:/tmp", L"Z:/tmp//a"}));
    // For a UNC path the server and share are not listed; only the directories beneath them are.
    EXPECT_EQ(JOVHttpDirectoriesFor(L"\\\\server\\share\\d\\f"), V{L"\\\\server\\share\\d"});
    EXPECT_EQ(JOVHttpDirectoriesFor(L"rel\\d\\f"), (V{L"rel", L"rel\\d"}));
}
