// The transport against a scripted loopback server, once over WinHTTP and
// once over WinINet.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "LoopbackServer.h"
#include "net/HttpCommunicate.h"

namespace {

using Utils::CHttpCommunicate;
using Utils::CHttpManager;

// Snapshot of one request's end state, copied under the observer's lock so the test can read it
// after the request has ended. endReports counts end callbacks, and Run expects exactly 1 of them
// per request.
struct Outcome {
    bool ended = false;
    int end = 0;  // 12 completed, 14 failed
    std::vector<int> steps;
    DWORD status = 0;
    std::string body;
    std::map<std::wstring, std::wstring> headers;
    bool chunked = false;
    bool acceptRanges = false;
    std::uint64_t contentLength = 0;
    std::uint64_t bytesReceived = 0;
    std::uint64_t progressBytes = 0;
    bool usedWinHttp = false;
    bool bodyComplete = false;
    int endReports = 0;
};

// Records every progress step in order. At an end callback it copies the request's results into
// outcome_ and wakes Wait. Callbacks and the test thread both touch outcome_, so every access
// takes mutex_.
class RecordingObserver : public Utils::IHttpObserver {
public:
    int OnHttpProgress(CHttpCommunicate*, int step) override {
        std::lock_guard<std::mutex> lock(mutex_);
        outcome_.steps.push_back(step);
        return 0;
    }
    // Failure and completion share End; only the code stored differs (14 or 12).
    int OnHttpFailed(CHttpCommunicate* request, int) override { return End(request, 14); }
    int OnHttpCompleted(CHttpCommunicate* request, int) override { return End(request, 12); }

    // Returns false if no end was reported within ms; the predicate also guards against spurious
    // wake-ups.
    bool Wait(DWORD ms = 60000) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return outcome_.ended; });
    }
    // Returns a copy, so the caller never holds a reference into state that a callback may still
    // change.
    Outcome Get() {
        std::lock_guard<std::mutex> lock(mutex_);
        return outcome_;
    }

private:
    // Reads everything it needs from the request inside the callback itself. The test never
    // touches the request object afterwards; it only keeps this copy.
    int End(CHttpCommunicate* request, int end) {
        std::lock_guard<std::mutex> lock(mutex_);
        outcome_.endReports++;
        outcome_.end = end;
        outcome_.status = request->GetStatusCode();
        const auto& body = request->GetResponseBody();
        // Only the used part of the body buffer is copied; GetUsed is 0 when nothing was kept.
        outcome_.body.assign(reinterpret_cast<const char*>(body.Data()), body.GetUsed());
        for (const auto& [k, v] : request->GetResponseHeaders()) {
            outcome_.headers[k] = v;
        }
        outcome_.chunked = request->IsChunked();
        outcome_.acceptRanges = request->HasAcceptRanges();
        outcome_.contentLength = request->GetContentLength();
        outcome_.bytesReceived = request->GetBytesReceived();
        outcome_.progressBytes = request->GetDownloadProgress().GetBytes();
        outcome_.usedWinHttp = request->UsedWinHttp();
        outcome_.bodyComplete = request->IsBodyComplete();
        outcome_.ended = true;
        cv_.notify_all();
        return 1;
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    Outcome outcome_;
};

// Byte counts of a transfer are 64-bit so a long download never wraps.
static_assert(sizeof(std::declval<CHttpCommunicate>().GetBytesReceived()) == 8);
// The progress counter must be as wide as the byte counter, or the two would disagree past 4 GiB.
static_assert(sizeof(Utils::HttpProgressState{}.GetBytes()) == 8);

// The parameter chooses the stack: true prefers WinINet, false leaves WinHTTP. Every TEST_P below
// therefore runs once per stack.
class Transport : public ::testing::TestWithParam<bool> {
protected:
    bool PreferWinInet() const { return GetParam(); }

    // Runs one request to its end and returns its outcome. configure is applied after the observer
    // is set and before AddRequest, so every setting is in place before the request starts.
    Outcome Run(LoopbackServer& server, const std::wstring& verb = L"GET",
                std::function<void(CHttpCommunicate&)> configure = nullptr,
                const std::wstring& path = L"/path/file?q=1") {
        // Declared outside the manager's scope so it outlives the manager, which may still call it
        // while it is being destroyed.
        RecordingObserver observer;
        {
            // The inner scope destroys the manager before the outcome is read, so each Run also
            // exercises manager teardown.
            CHttpManager manager;
            auto request = std::make_unique<CHttpCommunicate>(verb, server.Url(path));
            request->SetPreferWinInet(PreferWinInet());
            request->SetObserver(&observer, 7);
            if (configure) {
                configure(*request);
            }
            EXPECT_TRUE(manager.AddRequest(std::move(request)));
            EXPECT_TRUE(observer.Wait());
        }
        Outcome outcome = observer.Get();
        // Confirms that the stack actually used matches the preference: WinHTTP exactly when
        // WinINet was not preferred.
        EXPECT_EQ(outcome.usedWinHttp, !PreferWinInet());
        EXPECT_EQ(outcome.endReports, 1);
        return outcome;
    }
};

// Status alone decides the end. 404, 500 and 449 fail and keep no body, even where one was sent.
// 302 and 416 complete with their body.
TEST_P(Transport, StatusCodesDecideCompletionOrFailure) {
    struct Case {
        const char* reply;
        int end;
        DWORD status;
        const char* body;
        bool winInetOnly = false;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 12, 200, "hello"},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnope", 14, 404, ""},
        {"HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n", 14, 500, ""},
        {"HTTP/1.1 449 Retry\r\nContent-Length: 0\r\n\r\n", 14, 449, ""},
        // (Wine's WinHTTP refuses a 302 without Location, so only over WinINet.)
        {"HTTP/1.1 302 Found\r\nContent-Length: 2\r\n\r\nok", 12, 302, "ok", true},
        {"HTTP/1.1 416 Range\r\nContent-Length: 2\r\n\r\nok", 12, 416, "ok"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 12, 200, ""},
        // Neither a length nor chunked encoding: the body ends with the
        // connection.
        {"HTTP/1.1 200 OK\r\nX-A: b\r\n\r\nclose-delimited body", 12, 200, "close-delimited body"},
    };
    // A fresh server per case, so no case sees another case's connection.
    for (const auto& c : cases) {
        if (c.winInetOnly && !PreferWinInet()) {
            continue;
        }
        LoopbackServer server(Reply(c.reply));
        Outcome o = Run(server);
        EXPECT_EQ(o.end, c.end) << c.reply;
        EXPECT_EQ(o.status, c.status) << c.reply;
        EXPECT_EQ(o.body, c.body) << c.reply;
    }
}

// Exact order, each step once. A zero-length body ends after step 7, with neither 8 nor 10
// reported.
TEST_P(Transport, StepsAreReportedOnceEachAndZeroLengthSkipsTheBody) {
    LoopbackServer server(Reply("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody"));
    Outcome o = Run(server);
    std::vector<int> expected = {1, 2, 3, 4, 6, 7, 8, 10};
    EXPECT_EQ(o.steps, expected);

    LoopbackServer empty(Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
    Outcome e = Run(empty);
    EXPECT_EQ(e.end, 12);
    EXPECT_EQ(e.steps, (std::vector<int>{1, 2, 3, 4, 6, 7}));
}

// With discarding plus completion after the headers, the request ends after step 8 and reads no
// body bytes (bytesReceived 0). A failing status still ends as a failure.
TEST_P(Transport, CompleteAfterHeadersEndsAsACompletionWithoutTheBody) {
    auto cut = [](CHttpCommunicate& r) {
        r.SetDiscardBody(true);
        r.SetCompleteAfterHeaders(true);
    };
    LoopbackServer server(Reply("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody"));
    Outcome o = Run(server, L"GET", cut);
    EXPECT_EQ(o.end, 12);
    EXPECT_EQ(o.steps, (std::vector<int>{1, 2, 3, 4, 6, 7, 8}));
    EXPECT_EQ(o.bytesReceived, 0u);

    LoopbackServer failing(Reply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
    EXPECT_EQ(Run(failing, L"GET", cut).end, 14);

    // A body that never comes does not hold the request (WinINet under Wine
    // drains a body when its handle closes, so WinHTTP only).
    if (!PreferWinInet()) {
        // Promises 1000 bytes, sends 2, then keeps the socket open without closing it.
        LoopbackServer stalling([](SOCKET s, const RecordedRequest&, LoopbackServer& self) {
            LoopbackServer::Send(s, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nab");
            self.Hold(s);
        });
        // Unsigned tick difference, so a wrap of the tick counter between the two reads still
        // gives the right span.
        DWORD begin = ::GetTickCount();
        Outcome st = Run(stalling, L"GET", cut);
        EXPECT_EQ(st.end, 12);
        // The request must end well before any receive time-out could have fired.
        EXPECT_LT(::GetTickCount() - begin, 3000u);
    }
}

// The body stalls after 5 of 4096 bytes. With a 1000 ms last time-out, the request ends as a
// completion and reports the 5 bytes received. The body is kept only when not discarding, and it
// is marked incomplete.
TEST_P(Transport, BodyStallingPastTheReceiveTimeOutEndsWithWhatCame) {
    LoopbackServer server([](SOCKET s, const RecordedRequest&, LoopbackServer& self) {
        LoopbackServer::Send(s, "HTTP/1.1 200 OK\r\nContent-Length: 4096\r\n\r\nfirst");
        self.Hold(s);
    });
    // Both modes must count the same bytes; only what is kept differs.
    for (bool discard : {true, false}) {
        Outcome o = Run(server, L"GET", [discard](CHttpCommunicate& r) {
            r.SetDiscardBody(discard);
            r.SetTimeouts(0, 3000, 3000, 1000);
        });
        EXPECT_EQ(o.end, 12) << discard;
        EXPECT_EQ(o.bytesReceived, 5u) << discard;
        EXPECT_EQ(o.body, discard ? "" : "first") << discard;
        EXPECT_FALSE(o.bodyComplete) << discard;
    }
}

// Completeness means the body ended by its own framing or was deliberately cut. A short close or a
// stall leaves it incomplete, yet every case still ends as a completion.
TEST_P(Transport, BodyIsCompleteOnlyWhenItArrivedWhole) {
    auto stalling = [](SOCKET s, const RecordedRequest&, LoopbackServer& self) {
        LoopbackServer::Send(s, "HTTP/1.1 200 OK\r\nContent-Length: 4096\r\n\r\nfirst");
        self.Hold(s);
    };
    struct Case {
        const char* name;
        LoopbackServer::Handler handler;
        bool cut;  // completed after the headers, the body not read
        bool complete;
    } cases[] = {
        {"ends at its length", Reply("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"), false,
         true},
        {"close-delimited", Reply("HTTP/1.1 200 OK\r\nX-A: b\r\n\r\nclose-delimited body"), false,
         true},
        {"chunked",
         Reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"),
         false, true},
        {"no body", Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"), false, true},
        {"cut after the headers", Reply("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nab"), true,
         true},
        {"closes before its length",
         Reply("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(300, 'x')), false,
         false},
        {"stalls past the receive time-out", stalling, false, false},
    };
    // Discarding is always on, so only completeness is compared, never the body text.
    for (auto& c : cases) {
        LoopbackServer server(c.handler);
        Outcome o = Run(server, L"GET", [&c](CHttpCommunicate& r) {
            r.SetDiscardBody(true);
            r.SetCompleteAfterHeaders(c.cut);
            r.SetTimeouts(0, 3000, 3000, 1000);
        });
        EXPECT_EQ(o.end, 12) << c.name;
        EXPECT_EQ(o.bodyComplete, c.complete) << c.name;
    }
}

// Date is not stored among the headers. Accept-Ranges: bytes sets acceptRanges. The declared
// length of 2 is reported as contentLength.
TEST_P(Transport, ResponseHeadersFollowTheSplittingRules) {
    LoopbackServer server(
        Reply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nDate: Sat, 12 Dec 2026 10:00:00 GMT\r\n"
              "X-Plain: value\r\nAccept-Ranges: bytes\r\n\r\nok"));
    Outcome o = Run(server);
    EXPECT_EQ(o.end, 12);
    EXPECT_EQ(o.body, "ok");
    EXPECT_EQ(o.headers[L"X-Plain"], L"value");
    EXPECT_EQ(o.headers.count(L"Date"), 0u);
    EXPECT_TRUE(o.acceptRanges);
    EXPECT_EQ(o.contentLength, 2u);

    // A header line without a colon is never stored. (Wine's WinHTTP ends
    // the header block at such a line; WinINet skips it.)
    LoopbackServer bogus(
        Reply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Before: 1\r\nBogusLineWithoutColon\r\n"
              "X-After: 2\r\n\r\nok"));
    // Only X-Before is asserted, because the stacks disagree on the line after the bogus one.
    Outcome b = Run(bogus);
    EXPECT_EQ(b.end, 12);
    EXPECT_EQ(b.headers[L"X-Before"], L"1");
    EXPECT_EQ(b.headers.count(L"BogusLineWithoutColon"), 0u);
    EXPECT_FALSE(b.body.empty());

    // Without an Accept-Ranges header the flag stays false.
    LoopbackServer plain(Reply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    EXPECT_FALSE(Run(plain).acceptRanges);
}

// Chunks of 5 and 6 bytes join to "hello world". contentLength becomes 11, the bytes actually
// read, since no Content-Length header was sent.
TEST_P(Transport, ChunkedBodyIsReadToTheEnd) {
    LoopbackServer server(
        Reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n "
              "world\r\n0\r\n\r\n"));
    Outcome o = Run(server);
    EXPECT_EQ(o.end, 12);
    EXPECT_TRUE(o.chunked);
    EXPECT_EQ(o.body, "hello world");
    EXPECT_EQ(o.contentLength, 11u);
    EXPECT_EQ(o.bytesReceived, 11u);
}

// Each filler line is about 515 bytes, so 400 of them make a header block of roughly 206 KB.
TEST_P(Transport, BadServersEndTheRequestWithoutCrashing) {
    std::string bigHeaders = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 400; ++i) {
        bigHeaders += "X-Filler-" + std::to_string(i) + ": " + std::string(500, 'v') + "\r\n";
    }
    bigHeaders += "Content-Length: 2\r\n\r\nok";
    struct Case {
        const char* name;
        LoopbackServer::Handler handler;
        int end;  // 0: either end is acceptable, the request only has to end
    } cases[] = {
        // The connection breaks after 300 of 1000 bytes: what arrived counts.
        {"closes mid-body",
         Reply("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(300, 'x')), 12},
        {"closes at once", [](SOCKET, const RecordedRequest&, LoopbackServer&) {}, 14},
        {"garbage instead of HTTP", Reply("this is not http at all\r\n\r\n"), 0},
        {"enormous header block", Reply(bigHeaders), 0},
    };
    // Every case must at least end. The end code is compared only where it is not 0.
    for (auto& c : cases) {
        LoopbackServer server(c.handler);
        Outcome o = Run(server);
        EXPECT_TRUE(o.ended) << c.name;
        if (c.end) {
            EXPECT_EQ(o.end, c.end) << c.name;
        }
        // Only the partial-body case checks its bytes: the 300 that arrived are kept and counted.
        if (std::string(c.name) == "closes mid-body") {
            EXPECT_EQ(o.body, std::string(300, 'x'));
            EXPECT_EQ(o.bytesReceived, 300u);
        }
    }
}

// No time-outs are set, so this relies on the request's defaults to end the wait. Status 0 means
// no status line was read.
TEST_P(Transport, SilentServerFailsAfterTheReceiveTimeOut) {
    LoopbackServer server(
        [](SOCKET s, const RecordedRequest&, LoopbackServer& self) { self.Hold(s); });
    Outcome o = Run(server);
    EXPECT_EQ(o.end, 14);
    EXPECT_EQ(o.status, 0u);
}

// Three requests hit one server, which records them in order: a POST with a body, a POST without
// one, and a GET given a body.
TEST_P(Transport, RequestCarriesTheFourHeadersAgentAndBodyRules) {
    LoopbackServer server(Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
    Run(server, L"POST", [](CHttpCommunicate& r) { r.SetRequestBody("a=1&b=宽", 9); });
    Run(server, L"POST");
    Run(server, L"GET", [](CHttpCommunicate& r) { r.SetRequestBody("never", 5); });
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Matches a whole header line bounded by CRLFs. The request line and the head both end in
    // CRLF, so the first and the last header can match too.
    auto has = [](const std::string& head, const std::string& line) {
        return head.find("\r\n" + line + "\r\n") != std::string::npos;
    };
    for (const auto& r : requests) {
        EXPECT_TRUE(has(r.head, "Pragma: no-cache")) << r.head;
        EXPECT_TRUE(has(r.head, "Cache-Control: no-cache")) << r.head;
        EXPECT_TRUE(has(r.head, "Connection: close")) << r.head;
        EXPECT_TRUE(
            has(r.head, std::string("User-Agent: ") +
                            "Mozilla/5.0 (Windows NT 6.2; WOW64) AppleWebKit/537.17 (KHTML, "
                            "like Gecko) Chrome/24.0.1312.52 Safari/537.17"))
            << r.head;
    }
    // rfind at position 0 is a starts-with test on the request line.
    EXPECT_EQ(requests[0].head.rfind("POST /path/file?q=1 HTTP/1.1\r\n", 0), 0u)
        << requests[0].head;
    EXPECT_TRUE(
        has(requests[0].head, "Content-Type: application/x-www-form-urlencoded;Charset=UTF-8"));
    // The body length is passed explicitly as 9, and the server must receive exactly those bytes.
    EXPECT_TRUE(has(requests[0].head, "Content-Length: 9"));
    EXPECT_EQ(requests[0].body, "a=1&b=宽");
    // A POST without a body still sends Content-Length: 0 and the form content type.
    EXPECT_TRUE(has(requests[1].head, "Content-Length: 0")) << requests[1].head;
    EXPECT_TRUE(
        has(requests[1].head, "Content-Type: application/x-www-form-urlencoded;Charset=UTF-8"));
    EXPECT_EQ(requests[1].body, "");
    EXPECT_EQ(requests[2].head.rfind("GET /path/file?q=1 HTTP/1.1\r\n", 0), 0u);
    // A GET sends neither the content type nor the body set on it.
    EXPECT_FALSE(
        has(requests[2].head, "Content-Type: application/x-www-form-urlencoded;Charset=UTF-8"));
    EXPECT_EQ(requests[2].body, "");
}

// 3 × 1048576 + 17 = 3145745 bytes, well past the 1 MiB text cap. Discarding reads all of it,
// counts it in both counters and keeps none of it.
TEST_P(Transport, DiscardingReadsEverythingAndKeepsNothing) {
    std::string body(3 * 1024 * 1024 + 17, 'z');
    LoopbackServer server(Reply(
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
    Outcome o = Run(server, L"GET", [](CHttpCommunicate& r) { r.SetDiscardBody(true); });
    EXPECT_EQ(o.end, 12);
    EXPECT_EQ(o.body, "");
    EXPECT_EQ(o.bytesReceived, body.size());
    EXPECT_EQ(o.progressBytes, body.size());
}

// The cap is 1048576 bytes. Exactly that many completes and one byte more fails, under each of the
// three framings.
TEST_P(Transport, TextRepliesAreCappedAtOneMebibyte) {
    constexpr std::size_t kCap = 1024 * 1024;
    auto withLength = [](std::size_t n) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(n) + "\r\n\r\n" +
               std::string(n, 'c');
    };
    auto chunked = [](std::size_t n) {
        char size[32];
        // Chunk sizes are hexadecimal: 1048576 is written "100000", one more is "100001".
        std::snprintf(size, sizeof size, "%zx", n);
        return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(size) +
               "\r\n" + std::string(n, 'c') + "\r\n0\r\n\r\n";
    };
    auto untilClose = [](std::size_t n) { return "HTTP/1.1 200 OK\r\n\r\n" + std::string(n, 'c'); };
    struct Case {
        const char* name;
        std::string reply;
        int end;
    } cases[] = {
        {"length of exactly 1 MiB", withLength(kCap), 12},
        {"length of 1 MiB + 1", withLength(kCap + 1), 14},
        {"chunked, 1 MiB", chunked(kCap), 12},
        {"chunked, 1 MiB + 1", chunked(kCap + 1), 14},
        {"until the connection closes, 1 MiB", untilClose(kCap), 12},
        {"until the connection closes, 1 MiB + 1", untilClose(kCap + 1), 14},
    };
    for (const auto& c : cases) {
        LoopbackServer server(Reply(c.reply));
        Outcome o = Run(server);
        EXPECT_EQ(o.end, c.end) << c.name;
        if (c.end == 12) {
            EXPECT_EQ(o.body, std::string(kCap, 'c')) << c.name;
            EXPECT_EQ(o.contentLength, kCap) << c.name;
        } else {
            // A failed oversized reply may keep a partial body, but never more than the cap.
            EXPECT_LE(o.body.size(), kCap) << c.name;
        }
    }
}

// 4294967296 is 2^32; cut to 32 bits it would read as 0. The 300000 sent bytes must be counted,
// and step 8 must appear among the steps.
TEST_P(Transport, FourGibibyteLengthStreamsItsBody) {
    // The server declares 4 GiB, sends a part of it and closes: what came is
    // read, nothing is taken as an empty body.
    constexpr std::size_t kSent = 300000;
    LoopbackServer server(
        Reply("HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\n" + std::string(kSent, 'g')));
    Outcome o = Run(server, L"GET", [](CHttpCommunicate& r) { r.SetDiscardBody(true); });
    EXPECT_EQ(o.end, 12);
    EXPECT_EQ(o.contentLength, 4294967296u);
    EXPECT_EQ(o.bytesReceived, kSent);
    EXPECT_EQ(o.progressBytes, kSent);
    EXPECT_NE(std::find(o.steps.begin(), o.steps.end(), 8), o.steps.end());
}

// The path is 1 + 254 + 13 = 268 characters before the query. It must reach the server
// unshortened.
TEST_P(Transport, LongPathArrivesIntact) {
    // A servlet path below a configured path of 254 characters.
    std::string path = "/" + std::string(254, 'p') + "BBUserServlet";
    LoopbackServer server(Reply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    // Widening each char works because the path is plain ASCII.
    Outcome o = Run(server, L"POST", nullptr, std::wstring(path.begin(), path.end()) + L"?a=1");
    EXPECT_EQ(o.end, 12);
    EXPECT_EQ(o.body, "ok");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].head.rfind("POST " + path + "?a=1 HTTP/1.1\r\n", 0), 0u)
        << requests[0].head.substr(0, 400);
}

// Counts the steps reported and every callback made after the manager's
// destruction began.
class StepCounter : public Utils::IHttpObserver {
public:
    // Counts how often each step was reported and flags any callback made once destroying is set.
    int OnHttpProgress(CHttpCommunicate*, int step) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++counts_[step];
        return Note();
    }
    int OnHttpFailed(CHttpCommunicate*, int) override { return Note(); }
    int OnHttpCompleted(CHttpCommunicate*, int) override { return Note(); }
    // operator[] inserts a 0 for a step never seen, so an unreported step reads as 0.
    int Count(int step) {
        std::lock_guard<std::mutex> lock(mutex_);
        return counts_[step];
    }
    std::atomic<bool> destroying{false};
    std::atomic<int> late{0};

private:
    int Note() {
        if (destroying) {
            ++late;
        }
        return 0;
    }
    std::mutex mutex_;
    std::map<int, int> counts_;
};

// Ten requests are parked inside a blocking call, at either of two points. Destroying the manager
// must then take under a second and trigger no callback.
TEST_P(Transport, StoppingTenBlockedRequestsReturnsWithinASecond) {
    struct Case {
        const char* name;
        LoopbackServer::Handler handler;
        int reached;  // the step every request has reported before it blocks
    } cases[] = {
        {"accepts and never answers",
         [](SOCKET s, const RecordedRequest&, LoopbackServer& self) { self.Hold(s); },
         Utils::HTTP_STEP_OPEN_REQUEST},
        {"answers the headers, then stalls",
         [](SOCKET s, const RecordedRequest&, LoopbackServer& self) {
             LoopbackServer::Send(s, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
             self.Hold(s);
         },
         Utils::HTTP_STEP_PREPARE_BODY},
    };
    for (auto& c : cases) {
        LoopbackServer server(c.handler);
        StepCounter observer;
        auto manager = std::make_unique<CHttpManager>();
        for (int i = 0; i < 10; ++i) {
            auto request = std::make_unique<CHttpCommunicate>(L"GET", server.Url());
            request->SetPreferWinInet(PreferWinInet());
            request->SetObserver(&observer, i);
            ASSERT_TRUE(manager->AddRequest(std::move(request)));
        }
        // Waits roughly five seconds at most, until all ten have reached the step and the server
        // has recorded all ten requests.
        for (int i = 0;
             i < 5000 && (observer.Count(c.reached) < 10 || server.Requests().size() < 10); ++i) {
            ::Sleep(1);
        }
        ASSERT_EQ(observer.Count(c.reached), 10) << c.name;
        ASSERT_EQ(server.Requests().size(), 10u) << c.name;
        // Into the call that waits for the server.
        ::Sleep(200);
        // All ten requests must still be running, or the timing below would prove nothing.
        EXPECT_EQ(manager->RunningCount(), 10u) << c.name;
        observer.destroying = true;
        DWORD begin = ::GetTickCount();
        manager.reset();
        EXPECT_LT(::GetTickCount() - begin, 1000u) << c.name;
        EXPECT_EQ(observer.late.load(), 0) << c.name;
    }
}

// Two threads call StopAll at the same moment on ten requests whose reply wait ends by itself
// after 1.5 s.
TEST_P(Transport, ConcurrentStopsAreServedInTurnAndLateThreadsTouchNothing) {
    LoopbackServer server(
        [](SOCKET s, const RecordedRequest&, LoopbackServer& self) { self.Hold(s); });
    StepCounter observer;
    auto manager = std::make_unique<CHttpManager>();
    for (int i = 0; i < 10; ++i) {
        auto request = std::make_unique<CHttpCommunicate>(L"GET", server.Url());
        request->SetPreferWinInet(PreferWinInet());
        request->SetObserver(&observer, i);
        // Waiting for the reply ends by itself after 1.5 s.
        request->SetTimeouts(0, 3000, 3000, 1500);
        ASSERT_TRUE(manager->AddRequest(std::move(request)));
    }
    for (int i = 0; i < 5000 && server.Requests().size() < 10; ++i) {
        ::Sleep(1);
    }
    ASSERT_EQ(server.Requests().size(), 10u);
    ::Sleep(200);
    observer.destroying = true;
    std::size_t runningAtReturn[2] = {0, 0};
    DWORD took[2] = {0, 0};
    std::thread callers[2];
    for (int c = 0; c < 2; ++c) {
        // c is captured by value, so each thread writes only its own slot of took and
        // runningAtReturn.
        callers[c] = std::thread([&, c] {
            DWORD begin = ::GetTickCount();
            manager->StopAll();
            took[c] = ::GetTickCount() - begin;
            runningAtReturn[c] = manager->RunningCount();
        });
    }
    for (auto& caller : callers) {
        caller.join();
    }
    for (int c = 0; c < 2; ++c) {
        // Each caller returns when the threads have ended or after waiting
        // its whole bound for them (the second caller used to return at
        // once while the first was still waiting).
        if (runningAtReturn[c] > 0) {
            // 20 ms of slack covers the coarse resolution of GetTickCount.
            EXPECT_GE(took[c] + 20, CHttpManager::kStopWaitMs) << c;
        }
        // Neither caller may wait more than two full bounds plus 500 ms, so the second caller
        // cannot wait twice from scratch.
        EXPECT_LT(took[c], 2 * CHttpManager::kStopWaitMs + 500) << c;
    }
    // Threads still blocked in the stack (under Wine a closed handle does
    // not wake a waiting receive) outlive the manager and end alone,
    // calling nobody.
    manager.reset();
    ::Sleep(2500);
    // The 2.5 s sleep outlasts the 1.5 s reply wait, so any thread still blocked has ended by now.
    EXPECT_EQ(observer.late.load(), 0);
}

// An observer that notes every callback made after the manager's
// destruction began.
class LateCallbackObserver : public Utils::IHttpObserver {
public:
    // Counts every callback in any and, once destroying is set, in late as well.
    int OnHttpProgress(CHttpCommunicate*, int) override { return Note(); }
    int OnHttpFailed(CHttpCommunicate*, int) override { return Note(); }
    int OnHttpCompleted(CHttpCommunicate*, int) override { return Note(); }
    std::atomic<bool> destroying{false};
    std::atomic<int> late{0};
    std::atomic<int> any{0};

private:
    int Note() {
        ++any;
        if (destroying) {
            ++late;
        }
        return 0;
    }
};

// Each connection declares 100000000 bytes and sends 10 bytes every 10 ms, about 1000 bytes a
// second, until the server stops or a send fails.
TEST_P(Transport, DestroyingTheManagerStopsTenRunningRequests) {
    // Each connection streams an endless body slowly.
    LoopbackServer server([](SOCKET s, const RecordedRequest&, LoopbackServer& self) {
        LoopbackServer::Send(s, "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n");
        while (!self.Stopping()) {
            if (::send(s, "0123456789", 10, 0) <= 0) {
                return;
            }
            ::Sleep(10);
        }
    });
    LateCallbackObserver observer;
    std::vector<Utils::HttpRequestId> requests;
    {
        auto manager = std::make_unique<CHttpManager>();
        for (int i = 0; i < 10; ++i) {
            auto request = std::make_unique<CHttpCommunicate>(L"GET", server.Url());
            request->SetPreferWinInet(PreferWinInet());
            // Kept in memory the body would pass the text reply cap.
            request->SetDiscardBody(true);
            request->SetObserver(&observer, i);
            Utils::HttpRequestId id = manager->AddRequest(std::move(request));
            ASSERT_TRUE(id);
            requests.push_back(id);
        }
        // Wait until every request is reading its body.
        for (auto id : requests) {
            // No bound on this loop: it ends once the request has counted a byte, or the ASSERT
            // fails when the id is no longer active.
            for (;;) {
                auto progress = manager->GetActiveProgress(id);
                ASSERT_TRUE(progress.has_value());
                if (progress->GetBytes() > 0) {
                    break;
                }
                ::Sleep(5);
            }
        }
        EXPECT_EQ(manager->RunningCount(), 10u);
        observer.destroying = true;
        // Destruction must stop all ten requests with no callback during it.
        manager.reset();
    }
    EXPECT_EQ(observer.late.load(), 0);
    int seen = observer.any.load();
    // Progress callbacks before destruction make seen positive, so the later equality check has
    // something to compare.
    EXPECT_GT(seen, 0);
    // The request threads are gone with the manager: nothing reports later.
    ::Sleep(200);
    EXPECT_EQ(observer.any.load(), seen);
}

// An ended request stays readable by id (ended, 5 bytes, no active progress) until a later request
// reuses its slot.
TEST_P(Transport, AnEndedRequestIsReadByIdUntilItIsLetGo) {
    LoopbackServer server(Reply("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
    CHttpManager manager;
    auto start = [&](RecordingObserver& observer) {
        auto request = std::make_unique<CHttpCommunicate>(L"GET", server.Url());
        request->SetPreferWinInet(PreferWinInet());
        request->SetObserver(&observer, 1);
        return manager.AddRequest(std::move(request));
    };
    RecordingObserver first;
    Utils::HttpRequestId a = start(first);
    ASSERT_TRUE(a);
    ASSERT_TRUE(first.Wait());
    // Waits until the request's thread has left the running count, so the checks below see the
    // ended state.
    for (int i = 0; i < 5000 && manager.RunningCount() > 0; ++i) {
        ::Sleep(1);
    }
    ASSERT_EQ(manager.RunningCount(), 0u);
    auto final = manager.GetTransferCount(a);
    ASSERT_TRUE(final.has_value());
    EXPECT_TRUE(final->ended);
    EXPECT_EQ(final->bytes, 5u);
    EXPECT_FALSE(manager.GetActiveProgress(a).has_value());

    // Once its thread is gone the next request lets it go and takes its
    // slot: the old id finds nothing, not the newcomer.
    ::Sleep(200);
    RecordingObserver second;
    Utils::HttpRequestId b = start(second);
    ASSERT_TRUE(b);
    // The slot is reused but the ids differ, so the stale id a no longer finds anything, not even
    // the new request.
    EXPECT_EQ(b.slot, a.slot);
    EXPECT_NE(b, a);
    EXPECT_FALSE(manager.GetTransferCount(a).has_value());
    ASSERT_TRUE(second.Wait());
    EXPECT_TRUE(manager.GetTransferCount(b).has_value());
    // A default id never matches any request.
    EXPECT_FALSE(manager.GetTransferCount(Utils::HttpRequestId{}).has_value());
}

// The test names end in WinHTTP or WinINet instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Stacks, Transport, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WinINet" : "WinHTTP"; });

// The URL is split when the request is built: host, port, scheme, and the query (kept with its
// leading '?'). The POST has 4 request headers and the unparsable GET 3. A request that cannot be
// parsed still ends, as a failure, once it is added.
TEST(TransportSetup, UrlIsSplitAtConstruction) {
    CHttpManager manager;
    auto request =
        std::make_unique<CHttpCommunicate>(L"POST", L"http://127.0.0.1:8123/a b/c?do=x&y=1");
    EXPECT_EQ(request->GetHostName(), L"127.0.0.1");
    EXPECT_EQ(request->GetPort(), 8123);
    EXPECT_EQ(request->GetScheme(), Utils::SCHEME_HTTP);
    EXPECT_EQ(request->GetExtraInfo(), L"?do=x&y=1");
    EXPECT_EQ(request->GetRequestHeaders().size(), 4u);
    // Never started: hand it to a manager whose requests fail at once.
    request->SetProxyMode(Utils::PROXY_DIRECT);
    RecordingObserver observer;
    request->SetObserver(&observer, 1);
    ASSERT_TRUE(manager.AddRequest(std::move(request)));
    EXPECT_TRUE(observer.Wait());

    CHttpManager other;
    auto bad = std::make_unique<CHttpCommunicate>(L"GET", L"not a url");
    EXPECT_EQ(bad->GetHostName(), L"");
    EXPECT_EQ(bad->GetRequestHeaders().size(), 3u);
    EXPECT_EQ(bad->GetProxySettings().mode, Utils::PROXY_MANAGER_DEFAULT);
    RecordingObserver badObserver;
    bad->SetObserver(&badObserver, 2);
    ASSERT_TRUE(other.AddRequest(std::move(bad)));
    EXPECT_TRUE(badObserver.Wait());
    EXPECT_EQ(badObserver.Get().end, 14);
}

}  // namespace
