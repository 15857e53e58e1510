/*
 * Adapts the shared HTTP request manager to the timing engine. StartRequest records the caller's
 * token and event sink under a fresh integer key in a mutex-guarded map. It then hands the manager
 * a direct, body-discarding GET observed with that key. The manager's callbacks look the key up
 * and forward steps, failures and completions; the end callbacks also remove the entry, so a
 * request gets at most one end report. The constructor starts WinSock for address look-ups, and
 * the destructor stops every request before releasing it.
 */
#include "modules/HttpTimingTransport.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "modules/HostAddress.h"
#include "modules/SystemProbes.h"

// Progress step numbers are passed to the events unchanged, so each timing step constant must
// equal the manager's step number; the build fails if the two sets drift apart.
static_assert(int{TIMING_STEP_SESSION} == int{Utils::HTTP_STEP_SESSION} &&
              int{TIMING_STEP_CONNECT} == int{Utils::HTTP_STEP_CONNECT} &&
              int{TIMING_STEP_SENT} == int{Utils::HTTP_STEP_SEND} &&
              int{TIMING_STEP_HEADERS} == int{Utils::HTTP_STEP_PREPARE_BODY});

CHttpTimingTransport::CHttpTimingTransport(bool preferWinInet) : preferWinInet_(preferWinInet) {
    WSADATA data;
    winsock_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

CHttpTimingTransport::~CHttpTimingTransport() {
    StopAll();
    if (winsock_) {
        ::WSACleanup();
    }
}

bool CHttpTimingTransport::StartRequest(const std::wstring& url, bool cutAfterHeaders,
                                        std::uint64_t token, IHttpTimingEvents& events) {
    int key = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        key = nextKey_++;
        // The counter is put back to 1 whenever it is no longer positive, so keys handed out from
        // then on are positive again.
        if (nextKey_ <= 0) {
            nextKey_ = 1;
        }
        // Registered before the request is added, so a callback that arrives at once already finds
        // its entry.
        pending_[key] = Pending{token, &events};
    }
    auto request = std::make_unique<Utils::CHttpCommunicate>(L"GET", url);
    request->SetPreferWinInet(preferWinInet_);
    request->SetDiscardBody(true);
    request->SetCompleteAfterHeaders(cutAfterHeaders);
    request->SetProxyMode(Utils::PROXY_DIRECT);
    request->SetObserver(this, key);
    // If the manager refuses the request, the entry is removed again and no event is ever reported
    // for the token.
    if (!manager_.AddRequest(std::move(request))) {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.erase(key);
        return false;
    }
    return true;
}

void CHttpTimingTransport::StopAll() {
    std::lock_guard<std::mutex> stopping(stopMutex_);
    // After this no request reaches its observer any more.
    manager_.StopAll();
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.clear();
}

std::size_t CHttpTimingTransport::PendingCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
}

bool CHttpTimingTransport::Find(int key, bool end, Pending& pending) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = pending_.find(key);
    if (it == pending_.end()) {
        return false;
    }
    pending = it->second;
    if (end) {
        pending_.erase(it);
    }
    return true;
}

int CHttpTimingTransport::OnHttpProgress(Utils::CHttpCommunicate* request, int step) {
    Pending pending;
    // Only the four timing steps are passed on; any other step number from the manager is ignored.
    if ((step == TIMING_STEP_SESSION || step == TIMING_STEP_CONNECT || step == TIMING_STEP_SENT ||
         step == TIMING_STEP_HEADERS) &&
        Find(request->GetTag(), false, pending)) {
        pending.events->OnRequestStep(pending.token, step);
    }
    return 0;
}

int CHttpTimingTransport::OnHttpFailed(Utils::CHttpCommunicate*, int key) {
    Pending pending;
    if (Find(key, true, pending)) {
        pending.events->OnRequestFailed(pending.token);
    }
    return 1;
}

int CHttpTimingTransport::OnHttpCompleted(Utils::CHttpCommunicate* request, int key) {
    Pending pending;
    if (Find(key, true, pending)) {
        // A page cut short (closed before its length, or stalled past the
        // receive time-out) did not load: it is timed as a failure.
        if (request->IsBodyComplete()) {
            pending.events->OnRequestCompleted(pending.token);
        } else {
            pending.events->OnRequestFailed(pending.token);
        }
    }
    return 1;
}

std::wstring CHttpTimingTransport::LookUpAddress(const std::wstring& host) {
    if (!winsock_) {
        return std::wstring();
    }
    std::uint32_t address = LookUpIPv4(host);
    // A zero result from LookUpIPv4 counts as failure and gives an empty string.
    return address ? DottedIPv4(address) : std::wstring();
}

std::unique_ptr<IHttpTimingTransport> CreateHttpTimingTransport() {
    return std::make_unique<CHttpTimingTransport>(GetSystemRecord().majorVersion < 6);
}
