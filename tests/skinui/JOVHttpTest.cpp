// The HTTP client against a loopback server (JOVHttpFixture.py), with a
// message-only window as its owner and a bounded message pump.
#include "JOVHttp.h"

#include <gtest/gtest.h>

#include <wininet.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace skinui;

namespace {

// Copies each byte into one wchar_t unchanged, so only single-byte text widens correctly.
std::wstring Widen(const char* s) {
    std::wstring out;
    for (; *s; ++s) {
        out += static_cast<wchar_t>(static_cast<unsigned char>(*s));
    }
    return out;
}

// Runs the owner's messages until `done` holds or `limitMs` has passed.
template <typename Pred>
bool PumpUntil(Pred done, DWORD limitMs = 30000) {
    // Waits at most 20 ms for input, drains every queued message, then checks done again; it
    // returns false once limitMs passes with done still false.
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > limitMs) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return true;
}

struct Completion {
    int status;
    std::wstring result;
    std::int64_t contentLength;
};

// An owner as the programs write one: a window whose procedure hands the
// client's messages to it; completions are recorded and removed at once.
class TestClient : public CJOVHttp {
public:
    explicit TestClient(const JOVHttpTextSettings& text = kJOVHttpPluginText) : CJOVHttp(text) {
        // The window class is registered once per process through a static local, so later clients
        // reuse it.
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &TestClient::WndProc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"JOVHttpTestOwner";
            return ::RegisterClassW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        // HWND_MESSAGE makes a message-only window: it receives the client's posted messages but
        // is never shown.
        wnd_ = ::CreateWindowExW(0, L"JOVHttpTestOwner", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
        ::SetWindowLongPtrW(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // The user data is cleared before the window is destroyed, so WndProc stops forwarding to this
    // object for any message sent during destruction.
    ~TestClient() override {
        ::SetWindowLongPtrW(wnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(wnd_);
    }

    HWND GetOwnerWindow() override { return wnd_; }
    void OnRequestComplete(int status, CJOVHttpRequest* request) override {
        completions[request->GetId()].push_back(
            {status, request->GetResult(), request->GetContentLength()});
        // Removing the request here frees its id, which Request refuses while a request with that
        // id is still listed.
        RemoveRequest(request);
    }
    void OnRequestProgress(std::int64_t received, CJOVHttpRequest* request) override {
        progress[request->GetId()].push_back(received);
        // Remembered so tests can inspect or remove a request they hold no pointer to.
        lastProgressed = request;
    }

    // Waits for request `id` to complete and returns its completion.
    Completion Await(int id) {
        EXPECT_TRUE(PumpUntil([&] { return !completions[id].empty(); })) << "request " << id;
        // On timeout the failed expectation is recorded and a status of -1 is returned, so callers
        // go on without reading an empty vector.
        return completions[id].empty() ? Completion{-1, {}, 0} : completions[id].front();
    }

    std::map<int, std::vector<Completion>> completions;
    std::map<int, std::vector<std::int64_t>> progress;
    CJOVHttpRequest* lastProgressed = nullptr;

private:
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<TestClient*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
        // Messages HandleHttpMessage does not claim, and any message arriving before the user data
        // is set, go to DefWindowProcW.
        if (self && self->HandleHttpMessage(msg, wParam, lParam)) {
            return 0;
        }
        return ::DefWindowProcW(wnd, msg, wParam, lParam);
    }

    HWND wnd_ = nullptr;
};

using WineUnixName = char*(__cdecl*)(const wchar_t*);

class JOVHttpTest : public ::testing::Test {
protected:
    // One server for the whole program. Wine runs the Unix Python detached,
    // without a process handle, so the server stops itself on /fx/stop.
    static void SetUpTestSuite() {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        // The directory name carries the process id, so concurrent runs do not share a port file.
        dir_ = std::wstring(temp) + L"jovhttp-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(dir_.c_str(), nullptr);
        const std::wstring portFile = dir_ + L"\\port.txt";
        ::DeleteFileW(portFile.c_str());

        // wine_get_unix_file_name exists only in Wine's kernel32; it turns the port file path into
        // the Unix path the server writes to, and its buffer is freed with HeapFree on the process
        // heap.
        auto unixName = reinterpret_cast<WineUnixName>(reinterpret_cast<void*>(
            ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
        ASSERT_NE(unixName, nullptr) << "these tests run under Wine";
        char* unixPortFile = unixName(portFile.c_str());
        ASSERT_NE(unixPortFile, nullptr);

        // Wine's Z: drive maps the Unix root, so prefixing Z: and flipping slashes turns the
        // build's Python path into a Windows path.
        std::wstring python = L"Z:" + Widen(NORVIX_PYTHON);
        for (wchar_t& c : python) {
            if (c == L'/') {
                c = L'\\';
            }
        }
        std::wstring cmd = python + L" " + Widen(NORVIX_HTTP_FIXTURE) + L" --refserver " +
                           Widen(NORVIX_REFSERVER_DIR) + L" --port-file " + Widen(unixPortFile) +
                           L" --lifetime 300";
        ::HeapFree(::GetProcessHeap(), 0, unixPortFile);
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     nullptr, &si, &pi))
            << ::GetLastError();
        win::Handle process(pi.hProcess), thread(pi.hThread);

        // Polls the port file up to 600 times at 50 ms, about 30 seconds; a missing or still empty
        // file leaves port_ at 0.
        for (int i = 0; i < 600 && port_ == 0; ++i) {
            std::ifstream in(portFile.c_str());
            in >> port_;
            if (port_ == 0) {
                ::Sleep(50);
            }
        }
        ASSERT_NE(port_, 0) << "the loopback server did not start";
    }

    static void TearDownTestSuite() {
        if (port_ != 0) {
            // A plain WinINet GET of /fx/stop; the reply is not read and a failed open is ignored.
            HINTERNET net =
                ::InternetOpenW(L"test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
            HINTERNET url = ::InternetOpenUrlW(net, Url(L"/fx/stop").c_str(), nullptr, 0,
                                               INTERNET_FLAG_RELOAD, 0);
            if (url) {
                ::InternetCloseHandle(url);
            }
            ::InternetCloseHandle(net);
        }
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::filesystem::remove_all(dir_, ignored);
    }

    static std::wstring Url(const std::wstring& path) {
        return L"http://127.0.0.1:" + std::to_wstring(port_) + path;
    }

    static std::wstring Dir() { return dir_; }

    static std::wstring dir_;
    static int port_;
};

std::wstring JOVHttpTest::dir_;
int JOVHttpTest::port_ = 0;

std::string ReadFileBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Every failure still completes exactly once with an empty result: malformed and non-HTTP
// addresses as kJOVHttpBadUrl, a missing page as kJOVHttpNotOk, a closed port as
// kJOVHttpSendFailed, a cut body as kJOVHttpReadFailed.
TEST_F(JOVHttpTest, FailuresCompleteWithTheirStatus) {
    struct Case {
        std::wstring url;
        int status;
    } cases[] = {
        {L"", kJOVHttpBadUrl},
        {L"http://", kJOVHttpBadUrl},
        {L"not a url", kJOVHttpBadUrl},
        {L"file:///C:/windows/win.ini", kJOVHttpBadUrl},
        {Url(L"/no/such/path"), kJOVHttpNotOk},
        {L"http://127.0.0.1:1/closed", kJOVHttpSendFailed},
        {Url(L"/fx/truncated"), kJOVHttpReadFailed},
    };
    TestClient client;
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        // All requests are started before any is awaited, each under its own id from 0 upward.
        ASSERT_TRUE(client.Request(i, cases[i].url));
    }
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        Completion c = client.Await(i);
        EXPECT_EQ(c.status, cases[i].status) << "url " << testing::PrintToString(cases[i].url);
        EXPECT_EQ(c.result, L"") << i;
        EXPECT_EQ(client.completions[i].size(), 1u) << i;
    }
}

TEST_F(JOVHttpTest, TextBodyArrivesInPiecesOf127Bytes) {
    TestClient client;
    ASSERT_TRUE(client.Request(1, Url(L"/fx/body/300")));
    Completion c = client.Await(1);
    EXPECT_EQ(c.status, kJOVHttpOk);
    // As in the core tests: three 127-byte pieces reported cumulatively, then 300 again from the
    // final empty read.
    EXPECT_EQ(client.progress[1], (std::vector<std::int64_t>{127, 254, 300, 300}));
    std::wstring digits;
    for (int i = 0; i < 300; ++i) {
        digits += static_cast<wchar_t>(L'0' + i % 10);
    }
    EXPECT_EQ(c.result, digits);
    EXPECT_EQ(c.contentLength, 300);
}

TEST_F(JOVHttpTest, SendsTheFixedHeadersAndThePathAsWritten) {
    TestClient client;
    // The path is sent with its %26 kept and its space escaped, and the Referer goes out as an
    // extra header line.
    ASSERT_TRUE(client.Request(1, Url(L"/_echo/a%26b c?q=%E5%AE%BD"),
                               L"Referer: http://127.0.0.1/page\r\n"));
    Completion c = client.Await(1);
    ASSERT_EQ(c.status, kJOVHttpOk);
    // Fragments of the echo server's JSON reply; the query value decodes to 宽 from its UTF-8
    // escapes.
    for (const wchar_t* expected :
         {L"\"User-Agent\": \"REREVOZIDAR\"",
          L"\"Content-Type\": \"application/x-www-form-urlencoded;charset=gb2312\"",
          L"\"Accept\": \"*/*\"", L"zh-cn\"", L"\"Referer\": \"http://127.0.0.1/page\"",
          L"\"method\": \"GET\"", L"\"path\": \"/_echo/a%26b%20c\"", L"\"q\": [\"宽\"]"}) {
        EXPECT_NE(c.result.find(expected), std::wstring::npos)
            << testing::PrintToString(std::wstring(expected)) << " in "
            << testing::PrintToString(c.result);
    }
}

// Each case builds its own client with a program's text settings, so the code page used for
// decoding changes per case.
TEST_F(JOVHttpTest, BodiesAreDecodedWithTheProgramsCodePage) {
    const std::wstring sentence = L"宽带测速：下载速度正常，谢谢使用";
    struct Case {
        JOVHttpTextSettings program;
        const wchar_t* served;
        bool readable;
    } cases[] = {
        {kJOVHttpUpdaterText, L"/fx/text/gbk", true},
        {kJOVHttpPluginText, L"/fx/text/utf-8", true},
        // The plug-in reads UTF-8 whatever the server declares.
        {kJOVHttpPluginText, L"/fx/text/gbk", false},
    };
    for (const Case& k : cases) {
        TestClient client(k.program);
        ASSERT_TRUE(client.Request(1, Url(k.served)));
        Completion c = client.Await(1);
        EXPECT_EQ(c.status, kJOVHttpOk);
        // Readable means the decoded result equals the sentence; GBK bytes decoded as UTF-8 do
        // not.
        EXPECT_EQ(c.result == sentence, k.readable) << testing::PrintToString(c.result);
    }
}

TEST_F(JOVHttpTest, SameIdIsRefusedUntilRemoved) {
    TestClient client;
    ASSERT_TRUE(client.Request(4, Url(L"/fx/slow")));
    // A second request with an id that is still listed is refused.
    EXPECT_FALSE(client.Request(4, Url(L"/fx/body/10")));
    ASSERT_TRUE(client.Download(Url(L"/fx/slow"), Dir() + L"\\slow.bin", L"", L"gb2312"));
    EXPECT_FALSE(client.Download(Url(L"/fx/body/10"), Dir() + L"\\other.bin", L"", L"gb2312"));
    // The running download occupies kJOVHttpDownloadId, so a plain request with that id is refused
    // as well.
    EXPECT_FALSE(client.Request(kJOVHttpDownloadId, Url(L"/fx/body/10")));
    // Removes whichever slow request reports progress first; since a removed request reports
    // nothing more, the next report comes from the other one.
    ASSERT_TRUE(PumpUntil([&] { return client.lastProgressed != nullptr; }));
    client.RemoveRequest(client.lastProgressed);
    client.lastProgressed = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return client.lastProgressed != nullptr; }));
    client.RemoveRequest(client.lastProgressed);

    // With both removed, id 4 is accepted again.
    ASSERT_TRUE(client.Request(4, Url(L"/fx/body/10")));
    EXPECT_EQ(client.Await(4).result, L"0123456789");
    EXPECT_TRUE(client.completions[2].empty());
}

TEST_F(JOVHttpTest, RemovingARunningRequestWaitsAndSilencesIt) {
    TestClient client;
    ASSERT_TRUE(client.Request(3, Url(L"/fx/slow")));
    // Two progress reports make sure the worker is inside its read loop before it is removed.
    ASSERT_TRUE(PumpUntil([&] { return client.progress[3].size() >= 2; }));
    CJOVHttpRequest* running = client.lastProgressed;
    ASSERT_TRUE(running->IsRunning());

    // The done event, opened by its name, shows whether the worker had
    // finished by the time RemoveRequest returned.
    const std::wstring name = JOVHttpDoneEventName(reinterpret_cast<std::uintptr_t>(running));
    // Opening with SYNCHRONIZE alone is enough to wait on the event.
    win::Handle done(::OpenEventW(SYNCHRONIZE, FALSE, name.c_str()));
    ASSERT_TRUE(done.Valid());
    client.RemoveRequest(running);
    // A zero timeout: the event must already be set, so RemoveRequest returned only after the
    // worker ended.
    EXPECT_EQ(::WaitForSingleObject(done.Get(), 0), WAIT_OBJECT_0);

    const std::size_t seen = client.progress[3].size();
    // Messages queued before the removal are dropped, nothing comes later.
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(client.progress[3].size(), seen);
    EXPECT_TRUE(client.completions[3].empty());
    client.RemoveRequest(running);  // no longer listed: nothing happens
}

TEST_F(JOVHttpTest, DestroyingTheClientStopsARunningDownload) {
    // The destroyed subdirectory does not exist yet; Download creates it.
    const std::wstring path = Dir() + L"\\destroyed\\pkg.bin";
    {
        TestClient client;
        ASSERT_TRUE(client.Download(Url(L"/fx/slow"), path, L"", L"gb2312"));
        // Waiting for a first progress report ensures the file is open and the worker running when
        // the client goes out of scope.
        ASSERT_TRUE(PumpUntil([&] { return !client.progress[2].empty(); }));
    }
    // The worker has ended: the partly written file can be opened for writing.
    win::Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    // Share mode 0 succeeds only if no other handle to the file is still open.
    EXPECT_TRUE(file.Valid());
}

TEST_F(JOVHttpTest, DownloadCreatesMissingDirectories) {
    TestClient client;
    const std::wstring path = Dir() + L"\\new\\deeper\\pkg.bin";
    // Both missing levels, new and deeper, are created before the file is written.
    ASSERT_TRUE(client.Download(Url(L"/fx/bytes/5000"), path, L"", L"gb2312"));
    Completion c = client.Await(kJOVHttpDownloadId);
    EXPECT_EQ(c.status, kJOVHttpOk);
    // A download's result is the target path rather than the body.
    EXPECT_EQ(c.result, path);
    EXPECT_EQ(c.contentLength, 5000);
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        expected += static_cast<char>(i % 251);
    }
    EXPECT_EQ(ReadFileBytes(path), expected);
    // Downloads use 1023-byte pieces: four full ones, the 908-byte rest, then 5000 again from the
    // empty read.
    EXPECT_EQ(client.progress[2], (std::vector<std::int64_t>{1023, 2046, 3069, 4092, 5000, 5000}));
}

TEST_F(JOVHttpTest, DownloadFailures) {
    // A directory that cannot be created: its would-be parent is a file.
    const std::wstring blocker = Dir() + L"\\blocker";
    std::ofstream(blocker.c_str()) << "a file";
    const std::wstring truncatedPath = Dir() + L"\\truncated.bin";
    struct Case {
        std::wstring url, path;
        int status;
        std::wstring result;
    } cases[] = {
        {Url(L"/fx/bytes/10"), blocker + L"\\sub\\pkg.bin", kJOVHttpCreateFileFailed,
         kJOVHttpCreateFileFailedText},
        {Url(L"/fx/truncated"), truncatedPath, kJOVHttpReadFailed, L""},
        {Url(L"/no/such/file"), Dir() + L"\\missing.bin", kJOVHttpNotOk, L""},
    };
    // Each case uses a fresh client, since a client refuses a second download while one is listed.
    for (const Case& k : cases) {
        TestClient client;
        ASSERT_TRUE(client.Download(k.url, k.path, L"", L"gb2312"));
        Completion c = client.Await(kJOVHttpDownloadId);
        EXPECT_EQ(c.status, k.status) << testing::PrintToString(k.url);
        // Only the create-file failure carries a text result; the others complete with an empty
        // one.
        EXPECT_EQ(c.result, k.result) << testing::PrintToString(k.url);
    }
    // A cut download is reported as a failure; its partial file stays.
    EXPECT_EQ(ReadFileBytes(truncatedPath).size(), 300u);
}

TEST_F(JOVHttpTest, PostDownloadSendsTheBodyInItsCharset) {
    TestClient client;
    const std::wstring path = Dir() + L"\\echo.json";
    // The form body is sent as POST and encoded in the given charset, here UTF-8.
    ASSERT_TRUE(client.Download(Url(L"/_echo/post"), path, L"name=宽带", L"utf-8"));
    Completion c = client.Await(kJOVHttpDownloadId);
    ASSERT_EQ(c.status, kJOVHttpOk);
    // The file holds the echo server's JSON reply as received.
    const std::string echo = ReadFileBytes(path);
    EXPECT_NE(echo.find("\"method\": \"POST\""), std::string::npos) << echo;
    // UTF-8 bytes of 宽带 as latin-1 characters, and no trailing zero byte.
    EXPECT_NE(echo.find("\"body\": \"name=\xC3\xA5\xC2\xAE\xC2\xBD\xC3\xA5\xC2\xB8\xC2\xA6\""),
              std::string::npos)
        << echo;
}
