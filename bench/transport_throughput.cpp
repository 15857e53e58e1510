// Download throughput of the tester's HTTP transport: N discarding downloads
// of one URL through one CHttpManager for S seconds, counted by the
// requests' progress records. Prints one line of JSON:
//   {"connections":N,"seconds":S,"bytes":B,"bytes_per_second":R,"stack":"winhttp"}
//
//   transport_throughput --url URL --connections N --seconds S [--wininet] [--bare]
//
// --bare measures the stack alone: N threads that each run the plainest
// download loop on the same entry points with the transport's read rule
// (ask what is available, read at most 64 KiB of it). It is the ceiling the
// transport can reach on this system, printed with "client":"bare".

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/HttpApi.h"
#include "net/HttpCommunicate.h"

namespace {

using Utils::CHttpCommunicate;
using Utils::CHttpManager;

struct Options {
    std::wstring url;
    int connections = 1;
    double seconds = 10;
    bool winInet = false;
    bool bare = false;
};

// Keeps the last byte count each request reported (tag = slot), so a request
// that ends before the measurement does still counts what it received.
class CountingObserver : public Utils::IHttpObserver {
public:
    explicit CountingObserver(int slots) : bytes_(static_cast<std::size_t>(slots)) {}

    int OnHttpProgress(CHttpCommunicate* request, int) override {
        Record(request);
        return 0;
    }
    int OnHttpFailed(CHttpCommunicate* request, int) override {
        Record(request);
        ended_.fetch_add(1);
        return 1;
    }
    int OnHttpCompleted(CHttpCommunicate* request, int) override {
        Record(request);
        ended_.fetch_add(1);
        return 1;
    }

    std::uint64_t Bytes(int slot) const { return bytes_[static_cast<std::size_t>(slot)].load(); }
    // The stack the requests loaded: 1 WinHTTP, 2 WinINet, 0 not known yet.
    int Stack() const { return stack_.load(); }
    int Ended() const { return ended_.load(); }
    void Stop() { stopped_.store(true); }

private:
    void Record(CHttpCommunicate* request) {
        if (stopped_.load()) {
            return;
        }
        bytes_[static_cast<std::size_t>(request->GetTag())].store(
            request->GetDownloadProgress().GetBytes());
        if (request->GetStep() >= Utils::HTTP_STEP_SESSION) {
            stack_.store(request->UsedWinHttp() ? 1 : 2);
        }
    }

    std::vector<std::atomic<std::uint64_t>> bytes_;
    std::atomic<int> ended_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<int> stack_{0};
};

bool ParseOptions(int argc, wchar_t** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == L"--url" && hasValue) {
            options->url = argv[++i];
        } else if (arg == L"--connections" && hasValue) {
            options->connections = _wtoi(argv[++i]);
        } else if (arg == L"--seconds" && hasValue) {
            options->seconds = _wtof(argv[++i]);
        } else if (arg == L"--wininet") {
            options->winInet = true;
        } else if (arg == L"--bare") {
            options->bare = true;
        } else {
            return false;
        }
    }
    return !options->url.empty() && options->connections >= 1 && options->connections <= 256 &&
           options->seconds > 0;
}

// The bytes of every request: the live progress of those still running,
// else the last count their observer saw.
std::uint64_t SumBytes(CHttpManager& manager, const std::vector<Utils::HttpRequestId>& requests,
                       const CountingObserver& observer) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        std::uint64_t last = observer.Bytes(static_cast<int>(i));
        if (auto progress = manager.GetActiveProgress(requests[i])) {
            total += std::max(last, progress->GetBytes());
        } else {
            total += last;
        }
    }
    return total;
}

// One plain download on the stack's entry points; adds what it reads to
// *bytes until *stop is set. The handles are left open: the process ends
// without closing them, as closing a WinINet request whose endless body is
// still arriving waits for the whole body under Wine.
void BareDownload(const Utils::HttpApi* api, const URL_COMPONENTSW* url, std::atomic<bool>* stop,
                  std::atomic<std::uint64_t>* bytes) {
    std::wstring host(url->lpszHostName, url->dwHostNameLength);
    std::wstring path(url->lpszUrlPath, url->dwUrlPathLength + url->dwExtraInfoLength);
    std::vector<char> buffer(65536);
    void* request = nullptr;
    if (api->useWinHttp) {
        void* session = api->WinHttpOpen(L"transport_throughput", 1 /* no proxy */, nullptr,
                                         nullptr, 0);
        void* connection = session ? api->WinHttpConnect(session, host.c_str(), url->nPort, 0)
                                   : nullptr;
        request = connection ? api->WinHttpOpenRequest(connection, L"GET", path.c_str(), nullptr,
                                                       nullptr, nullptr, 0)
                             : nullptr;
        if (!request || !api->WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0) ||
            !api->WinHttpReceiveResponse(request, nullptr)) {
            return;
        }
    } else {
        void* session =
            api->InternetOpenW(L"transport_throughput", INTERNET_OPEN_TYPE_DIRECT, nullptr,
                               nullptr, 0);
        void* connection = session ? api->InternetConnectW(session, host.c_str(), url->nPort,
                                                           nullptr, nullptr,
                                                           INTERNET_SERVICE_HTTP, 0, 0)
                                   : nullptr;
        request = connection ? api->HttpOpenRequestW(connection, L"GET", path.c_str(), nullptr,
                                                     nullptr, nullptr,
                                                     INTERNET_FLAG_RELOAD |
                                                         INTERNET_FLAG_NO_CACHE_WRITE,
                                                     0)
                             : nullptr;
        if (!request || !api->HttpSendRequestW(request, nullptr, 0, nullptr, 0)) {
            return;
        }
    }
    while (!stop->load(std::memory_order_relaxed)) {
        DWORD available = 0;
        BOOL ok = api->useWinHttp ? api->WinHttpQueryDataAvailable(request, &available)
                                  : api->InternetQueryDataAvailable(request, &available, 0, 0);
        DWORD want = (!ok || available == 0) ? 1 : std::min<DWORD>(available, 65536);
        DWORD got = 0;
        ok = api->useWinHttp ? api->WinHttpReadData(request, buffer.data(), want, &got)
                             : api->InternetReadFile(request, buffer.data(), want, &got);
        if (!ok || got == 0) {
            return;
        }
        bytes->fetch_add(got, std::memory_order_relaxed);
    }
}

int RunBare(const Options& options) {
    static Utils::HttpApi api;  // lives until the process ends, like the handles
    if (!api.Load(options.winInet)) {
        std::fprintf(stderr, "transport_throughput: no HTTP stack\n");
        return 1;
    }
    std::wstring hostBuffer(256, L'\0'), pathBuffer(2048, L'\0'), extraBuffer(2048, L'\0');
    URL_COMPONENTSW url = {};
    url.dwStructSize = sizeof(url);
    url.lpszHostName = hostBuffer.data();
    url.dwHostNameLength = static_cast<DWORD>(hostBuffer.size());
    url.lpszUrlPath = pathBuffer.data();
    url.dwUrlPathLength = static_cast<DWORD>(pathBuffer.size());
    url.lpszExtraInfo = extraBuffer.data();
    url.dwExtraInfoLength = static_cast<DWORD>(extraBuffer.size());
    BOOL cracked = api.useWinHttp ? api.WinHttpCrackUrl(options.url.c_str(), 0, 0, &url)
                                  : api.InternetCrackUrlW(options.url.c_str(), 0, 0, &url);
    if (!cracked) {
        std::fprintf(stderr, "transport_throughput: bad URL\n");
        return 2;
    }
    // The extra information follows the path in the same text.
    pathBuffer.replace(url.dwUrlPathLength, std::wstring::npos,
                       std::wstring(url.lpszExtraInfo, url.dwExtraInfoLength));
    url.lpszUrlPath = pathBuffer.data();

    std::atomic<bool> stop{false};
    std::vector<std::atomic<std::uint64_t>> bytes(static_cast<std::size_t>(options.connections));
    auto start = std::chrono::steady_clock::now();
    for (auto& counter : bytes) {
        std::thread(BareDownload, &api, &url, &stop, &counter).detach();
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
    std::uint64_t total = 0;
    for (auto& counter : bytes) {
        total += counter.load();
    }
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stop.store(true);
    std::printf(
        "{\"connections\":%d,\"seconds\":%.3f,\"bytes\":%llu,\"bytes_per_second\":%.0f,"
        "\"stack\":\"%s\",\"client\":\"bare\"}\n",
        options.connections, elapsed, static_cast<unsigned long long>(total),
        elapsed > 0 ? static_cast<double>(total) / elapsed : 0.0,
        api.useWinHttp ? "winhttp" : "wininet");
    std::fflush(stdout);
    ::ExitProcess(total > 0 ? 0 : 1);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: transport_throughput --url URL --connections N --seconds S "
                     "[--wininet] [--bare]\n");
        return 2;
    }
    if (options.bare) {
        return RunBare(options);
    }

    CountingObserver observer(options.connections);
    auto manager = std::make_unique<CHttpManager>();
    // Ids, looked up by GetActiveProgress among the running requests.
    std::vector<Utils::HttpRequestId> requests;

    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < options.connections; ++i) {
        auto request = std::make_unique<CHttpCommunicate>(L"GET", options.url);
        request->SetPreferWinInet(options.winInet);
        request->SetDiscardBody(true);
        request->SetObserver(&observer, i);
        Utils::HttpRequestId id = manager->AddRequest(std::move(request));
        requests.push_back(id);
        if (!id) {
            std::fprintf(stderr, "transport_throughput: request %d could not start\n", i);
            return 1;
        }
    }

    // Sleep in short slices so downloads that all end early end the run.
    auto deadline = start + std::chrono::duration<double>(options.seconds);
    while (std::chrono::steady_clock::now() < deadline && observer.Ended() < options.connections) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::uint64_t bytes = SumBytes(*manager, requests, observer);
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int stack = observer.Stack();
    const char* stackName = stack == 1        ? "winhttp"
                            : stack == 2      ? "wininet"
                            : options.winInet ? "wininet"
                                              : "winhttp";
    if (observer.Ended() >= options.connections && bytes == 0) {
        std::fprintf(stderr, "transport_throughput: every download failed\n");
    }
    for (int i = 0; i < options.connections; ++i) {
        std::fprintf(stderr, "transport_throughput: connection %d: %llu bytes\n", i,
                     static_cast<unsigned long long>(observer.Bytes(i)));
    }
    // Printed before the stop, so a stop that hangs still leaves the figures.
    std::printf(
        "{\"connections\":%d,\"seconds\":%.3f,\"bytes\":%llu,\"bytes_per_second\":%.0f,"
        "\"stack\":\"%s\"}\n",
        options.connections, elapsed, static_cast<unsigned long long>(bytes),
        elapsed > 0 ? static_cast<double>(bytes) / elapsed : 0.0, stackName);
    std::fflush(stdout);

    observer.Stop();
    auto stopStart = std::chrono::steady_clock::now();
    manager.reset();  // stops every request and waits for its thread
    std::fprintf(
        stderr, "transport_throughput: stopped in %.3f s\n",
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stopStart).count());
    return bytes > 0 ? 0 : 1;
}
