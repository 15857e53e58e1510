// The website timing engine over the tester's own transport against a
// scripted loopback server, over WinHTTP and WinINet, one site after
// another and all at once: a page counts as loaded only when its body
// arrived whole.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>

#include "LoopbackServer.h"
#include "modules/HostAddress.h"
#include "modules/HttpTestSpeed.h"
#include "modules/HttpTimingTransport.h"

namespace {

struct Page {
    const char* path;
    bool loads;
};

// The stalled page waits past the transport's receive time-out (6 s).
constexpr Page kPages[] = {
    {"/whole", true},  {"/close-delimited", true}, {"/chunked", true},
    {"/short", false}, {"/stalled", false},
};

void ServePage(SOCKET s, const RecordedRequest& request, LoopbackServer& self) {
    auto is = [&request](const char* path) {
        return request.head.rfind(std::string("GET ") + path + " ", 0) == 0;
    };
    if (is("/whole")) {
        LoopbackServer::Send(s, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    } else if (is("/close-delimited")) {
        LoopbackServer::Send(s, "HTTP/1.1 200 OK\r\n\r\nthe body ends with the connection");
    } else if (is("/chunked")) {
        LoopbackServer::Send(
            s, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
    } else if (is("/short")) {
        LoopbackServer::Send(
            s, "HTTP/1.1 200 OK\r\nContent-Length: 50000\r\n\r\n" + std::string(1000, 'x'));
    } else if (is("/stalled")) {
        LoopbackServer::Send(s, "HTTP/1.1 200 OK\r\nContent-Length: 4096\r\n\r\nfirst");
        self.Hold(s);
    }
}

// (prefer WinINet, one site after another)
class TimedPages : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(TimedPages, ABrokenPageIsNotMeasured) {
    const auto [preferWinInet, sequential] = GetParam();
    LoopbackServer server(&ServePage);
    CHttpTestSpeed engine(std::make_unique<CHttpTimingTransport>(preferWinInet));
    engine.SetFullDownload(true);
    engine.SetSequential(sequential);
    engine.SetResolveIp(true);
    // Above the transport's own ends (WinINet gives up on a stalled body
    // after two receive time-outs), so each page ends by what it sent.
    engine.SetLimitMs(30000);
    for (const Page& page : kPages) {
        engine.AddTarget(server.Url(std::wstring(page.path, page.path + std::strlen(page.path))));
    }
    ASSERT_TRUE(engine.Start());
    const int count = static_cast<int>(std::size(kPages));
    for (int i = 0; i < 800 && engine.GetFinishedCount() < count; ++i) {
        ::Sleep(50);
    }
    ASSERT_EQ(engine.GetFinishedCount(), count);
    for (int i = 0; i < count; ++i) {
        HttpTimingRecord r = engine.GetResult(i);
        EXPECT_EQ(r.status, 2) << kPages[i].path;
        EXPECT_FALSE(r.timedOut) << kPages[i].path;
        if (kPages[i].loads) {
            EXPECT_FALSE(r.failed) << kPages[i].path;
            EXPECT_LT(r.responseTime, kTimeNotMeasured) << kPages[i].path;
            EXPECT_EQ(r.siteIp, L"127.0.0.1") << kPages[i].path;
        } else {
            EXPECT_TRUE(r.failed) << kPages[i].path;
            EXPECT_EQ(r.responseTime, kTimeNotMeasured) << kPages[i].path;
            EXPECT_EQ(r.transferTime, kTimeNotMeasured) << kPages[i].path;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(StacksAndModes, TimedPages,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "WinINet" : "WinHTTP") +
                                    (std::get<1>(info.param) ? "Sequential" : "AllAtOnce");
                         });

TEST(HostAddress, NamesAreLookedUpThroughTheWideCall) {
    WSADATA data;
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
    struct Case {
        const wchar_t* host;
        std::uint32_t address;  // network order
        const wchar_t* dotted;
    } cases[] = {
        {L"127.0.0.1", 0x0100007Fu, L"127.0.0.1"},
        {L"127.0.0.2", 0x0200007Fu, L"127.0.0.2"},
        {L"localhost", 0x0100007Fu, L"127.0.0.1"},
        {L"", 0u, L"0.0.0.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LookUpIPv4(c.host), c.address) << c.host;
        EXPECT_EQ(DottedIPv4(c.address), c.dotted) << c.host;
    }
    ::WSACleanup();
}

}  // namespace
