// The website timing engine's way to the network in the tester: one
// discarding GET per target through a CHttpManager of its own, direct (no
// proxy), reporting the request's steps, and IPv4 look-ups through WinSock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "modules/HttpTestSpeed.h"
#include "net/HttpCommunicate.h"

class CHttpTimingTransport : public IHttpTimingTransport, private Utils::IHttpObserver {
public:
    // preferWinInet: the system is older than Windows Vista (major version
    // below 6), where the engine uses WinINet.
    explicit CHttpTimingTransport(bool preferWinInet);
    // Stops every request first.
    ~CHttpTimingTransport() override;

    bool StartRequest(const std::wstring& url, bool cutAfterHeaders, std::uint64_t token,
                      IHttpTimingEvents& events) override;
    void StopAll() override;
    std::wstring LookUpAddress(const std::wstring& host) override;

    // The requests that have been started and have not reported their end.
    std::size_t PendingCount();

private:
    struct Pending {
        std::uint64_t token;
        IHttpTimingEvents* events;
    };

    int OnHttpProgress(Utils::CHttpCommunicate* request, int step) override;
    int OnHttpFailed(Utils::CHttpCommunicate* request, int key) override;
    int OnHttpCompleted(Utils::CHttpCommunicate* request, int key) override;
    bool Find(int key, bool end, Pending& pending);

    bool preferWinInet_;
    bool winsock_ = false;
    std::mutex mutex_;
    std::map<int, Pending> pending_;
    int nextKey_ = 1;
    // Serialises stops: a second caller returns once the first is through.
    std::mutex stopMutex_;
    Utils::CHttpManager manager_;
};

// The tester's transport for the system it runs on.
std::unique_ptr<IHttpTimingTransport> CreateHttpTimingTransport();
