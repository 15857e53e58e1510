// One HTTP exchange run as a step machine on a thread of its own, and the
// manager that owns the requests, starts them and stops them all when it is
// destroyed. Callers keep a request's id, never the request.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/SlotTable.h"
#include "base/ThreadLock.h"
#include "net/DataStream.h"
#include "net/HttpApi.h"
#include "net/HttpCore.h"
#include "win/Holders.h"
#include "win/Thread.h"

namespace Utils {

class CHttpCommunicate;
class CHttpManager;

// A request as its manager knows it: the slot and generation it was given.
using HttpRequestId = tester::SlotId;

// One request and the thread that runs it. The thread is shared so that a
// stop can wait for it while the entry leaves the table.
struct HttpRequestEntry {
    std::unique_ptr<CHttpCommunicate> request;
    std::shared_ptr<win::JoinedThread> thread;
    // Set by the request thread when its work is done (under the list's lock).
    bool ended = false;
};

// What a manager shares with its request threads: the requests, each owned
// by its entry. A request thread that a stop could not wake (a call blocked
// inside the HTTP stack until its time-out) keeps the list alive after the
// manager is gone, so it never touches freed memory; its request goes with
// the list.
struct HttpRequestList {
    ThreadLock lock;
    tester::SlotTable<HttpRequestEntry> requests;
};

// A request's received byte count: live while it runs, final once it ended.
struct HttpTransferCount {
    std::uint64_t bytes = 0;
    bool ended = false;
};

// Opens and closes a request's way to its observer. Shared, so a stop can
// wait for a callback in progress even while the request ends.
struct HttpCallbackGate {
    std::mutex mutex;
    bool closed = false;
};

// Steps of a request as reported to observers.
enum HttpStep : int {
    HTTP_STEP_SESSION = 1,
    HTTP_STEP_CONNECT = 2,
    HTTP_STEP_OPEN_REQUEST = 3,
    HTTP_STEP_SEND = 4,
    HTTP_STEP_WRITE_BODY = 5,
    HTTP_STEP_RECEIVE = 6,
    HTTP_STEP_STATUS = 7,
    HTTP_STEP_PREPARE_BODY = 8,
    HTTP_STEP_READ = 9,
    HTTP_STEP_FINISH = 10,
    HTTP_STEP_COMPLETED = 12,
    HTTP_STEP_FAILED = 14,
};

class IHttpObserver {
public:
    virtual int OnHttpProgress(CHttpCommunicate*, int) { return 0; }
    // A return of 0 from OnHttpFailed/OnHttpCompleted makes the request
    // report the same end once more through OnHttpProgress.
    virtual int OnHttpFailed(CHttpCommunicate*, int) { return 0; }
    virtual int OnHttpCompleted(CHttpCommunicate*, int) { return 0; }

protected:
    ~IHttpObserver() = default;
};

// URL schemes as the request stores them (WinHTTP's numbering).
enum UrlScheme : int { SCHEME_HTTP = 1, SCHEME_HTTPS = 2 };

enum ProxyMode : int {
    PROXY_DIRECT = 0,
    PROXY_IE_SETTINGS = 1,
    PROXY_NAMED = 2,
    PROXY_MANAGER_DEFAULT = 3,
};

struct ProxySettings {
    int mode = PROXY_DIRECT;
    std::wstring proxyList;
    std::wstring autoConfigUrl;
    bool useCredentials = false;
    std::wstring userName;
    std::wstring password;
    std::wstring bypassList;
    bool fromIeSettings = false;

    // The current user's Internet Explorer settings: on success mode 1 with
    // their proxy list, bypass list and automatic-configuration URL.
    bool LoadIeProxySettings();
};

// A file sink; no transfer of the tester routes into a file today.
class CFileStream : public IDataStream {
public:
    explicit CFileStream(std::wstring path) : path_(std::move(path)) {}
    ~CFileStream() override { Close(); }
    bool Open() override;
    bool Write(const void* data, std::uint32_t length, std::uint32_t* written) override;
    bool WriteAt(std::uint64_t offset, const void* data, std::uint32_t length,
                 std::uint32_t* written) override;
    void Close() override;

private:
    std::wstring path_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

class CHttpCommunicate {
public:
    static constexpr std::uint32_t kReadBufferSize = 65536;

    CHttpCommunicate(const std::wstring& verb, const std::wstring& url);
    ~CHttpCommunicate();
    CHttpCommunicate(const CHttpCommunicate&) = delete;
    CHttpCommunicate& operator=(const CHttpCommunicate&) = delete;

    // Settings; valid only before the request is handed to a manager.
    void SetPreferWinInet(bool prefer) { preferWinInet_ = prefer; }
    void SetDiscardBody(bool discard) { discardBody_ = discard; }
    // Completes the request as soon as its response headers and length are
    // read (step 8), without reading the body: OnHttpCompleted, not a stop.
    void SetCompleteAfterHeaders(bool complete) { completeAfterHeaders_ = complete; }
    void SetObserver(IHttpObserver* observer, int tag) {
        observer_ = observer;
        tag_ = tag;
    }
    void SetUserAgent(const std::wstring& agent) { userAgent_ = agent; }
    void SetReferrer(const std::wstring& referrer) { referrer_ = referrer; }
    void SetProxyMode(int mode) { proxy_.mode = mode; }
    bool LoadIeProxySettings() { return proxy_.LoadIeProxySettings(); }
    void SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs);
    CMemBuffer& RequestBody() { return requestBody_; }
    void SetRequestBody(const void* data, std::uint32_t length);
    void SetHeader(const std::wstring& name, const std::wstring& value) { headers_[name] = value; }

    // URL parts as split at construction (empty when the URL was rejected).
    const std::wstring& GetUrl() const { return url_; }
    const std::wstring& GetHostName() const { return hostName_; }
    const std::wstring& GetUrlPath() const { return urlPath_; }
    const std::wstring& GetExtraInfo() const { return extraInfo_; }
    INTERNET_PORT GetPort() const { return port_; }
    int GetScheme() const { return scheme_; }
    const std::wstring& GetVerb() const { return verb_; }
    const std::map<std::wstring, std::wstring>& GetRequestHeaders() const { return headers_; }
    const ProxySettings& GetProxySettings() const { return proxy_; }
    const std::wstring& GetUserAgent() const { return userAgent_; }
    bool PrefersWinInet() const { return preferWinInet_; }
    bool DiscardsBody() const { return discardBody_; }

    // Results, readable by the observer during its callbacks.
    int GetTag() const { return tag_; }
    DWORD GetStatusCode() const { return statusCode_; }
    const HeaderMap& GetResponseHeaders() const { return responseHeaders_; }
    const CMemBuffer& GetResponseBody() const { return responseBody_; }
    bool HasAcceptRanges() const { return acceptRanges_; }
    bool IsChunked() const { return chunked_; }
    // The declared length; for a chunked body or one that ends with the
    // connection, the length received once the body is complete.
    std::uint64_t GetContentLength() const { return contentLength_; }
    std::uint64_t GetBytesReceived() const { return bytesReceived_; }
    // The body arrived whole: it ended at its declared length, at the end of
    // a chunked or close-delimited reply, or was not read (no body, or the
    // request completed after its headers). False when the connection broke
    // or stalled past the receive time-out, or closed before the declared
    // length; such a request still completes with the bytes that came.
    bool IsBodyComplete() const { return !bodyBroken_; }
    DWORD GetSystemError() const { return lastError_; }
    bool UsedWinHttp() const { return api_.useWinHttp; }
    HttpProgressState GetDownloadProgress() const;
    HttpProgressState GetUploadProgress() const;
    int GetStep() const { return step_; }

private:
    friend class CHttpManager;

    void RunThread();
    int RunStep(int step);
    int StepSession();
    int StepConnect();
    int StepOpenRequest();
    int StepSend();
    int StepWriteBody();
    int StepReceive();
    int StepStatus();
    int StepPrepareBody();
    int StepRead();
    int StepFinish();
    // Keeps a handle the request thread has just opened, unless the request
    // is stopping: then the handle is closed and false returned.
    bool Adopt(void* handle);
    void CloseInternetHandle(void* handle);
    // Closes every handle still open. Called by the request thread at its
    // end and by a stop: on Windows closing makes a call blocked on a handle
    // return.
    void CloseHandles();
    void Stop();
    void SetWinInetTimeouts(void* handle);
    bool QueryHeaderText(DWORD query, std::wstring* text);
    bool QueryHeaderNumber(DWORD query, DWORD* value);
    int Fail();
    // No callback starts once the request is stopping or cut off; called
    // under the gate's lock.
    bool ObserverReachable() const;
    void ReportProgress(int step);
    void ReportEnd(int step);
    void CrackUrl();

    bool preferWinInet_ = false;
    std::wstring url_;
    INTERNET_PORT port_ = 0;
    int scheme_ = 0;
    std::wstring hostName_;
    std::wstring urlPath_;
    std::wstring userName_;
    std::wstring password_;
    std::wstring extraInfo_;
    std::wstring verb_ = L"GET";
    std::wstring referrer_;
    int tag_ = 0;
    IHttpObserver* observer_ = nullptr;
    std::wstring userAgent_;
    bool discardBody_ = false;
    bool completeAfterHeaders_ = false;
    ProxySettings proxy_;
    CMemBuffer requestBody_{CMemBuffer::kDefaultCapacity};
    std::uint32_t bodyLength_ = 0;
    std::map<std::wstring, std::wstring> headers_;
    DWORD statusCode_ = 0;
    bool acceptRanges_ = false;
    bool chunked_ = false;
    bool closeDelimited_ = false;
    // Set when reading ends on an error or short of the declared length.
    bool bodyBroken_ = false;
    std::uint64_t contentLength_ = 0;
    std::uint64_t bytesReceived_ = 0;
    CMemBuffer responseBody_{CMemBuffer::kDefaultCapacity};
    HeaderMap responseHeaders_;
    DWORD lastError_ = 0;
    HttpProgressState download_;
    HttpProgressState upload_;
    int resolveTimeout_ = 0;
    int connectTimeout_ = 3000;
    int sendTimeout_ = 3000;
    int receiveTimeout_ = 6000;
    std::uint32_t progressInterval_ = 1000;
    std::shared_ptr<HttpCallbackGate> gate_ = std::make_shared<HttpCallbackGate>();
    std::atomic<int> step_{0};
    // Checked between steps and reads. A flag, not an event: under Wine every
    // wait on an event is a round trip to the server, which halves the read
    // rate.
    std::atomic<bool> stopRequested_{false};
    // The request thread's handles, used by its steps without a lock.
    void* session_ = nullptr;
    void* connection_ = nullptr;
    void* request_ = nullptr;
    // The same handles while they are open, in opening order; whoever comes
    // first (the request thread at its end, or a stop) closes them.
    std::mutex handleMutex_;
    std::vector<void*> openHandles_;
    ProgressGate progressGate_;
    CMemBuffer readBuffer_{kReadBufferSize};
    CMemBuffer* sink_ = nullptr;
    HttpApi api_;
    // Guards the progress records, read by GetActiveProgress.
    mutable std::mutex progressMutex_;
};

class CHttpManager {
public:
    static constexpr wchar_t kDefaultUserAgent[] =
        L"Mozilla/5.0 (Windows NT 6.2; WOW64) AppleWebKit/537.17 (KHTML, like Gecko) "
        L"Chrome/24.0.1312.52 Safari/537.17";

    CHttpManager() = default;
    CHttpManager(const CHttpManager&) = delete;
    CHttpManager& operator=(const CHttpManager&) = delete;
    // Stops every running request and waits for every request thread.
    virtual ~CHttpManager();

    // Takes the request and starts its thread; the id addresses it from now
    // on. An empty id, with the request destroyed and nothing reported, when
    // no thread can start. A request stays in the manager after its end, so
    // its final count can be read, until a later AddRequest finds its thread
    // gone or the manager goes.
    HttpRequestId AddRequest(std::unique_ptr<CHttpCommunicate> request);
    // The download progress of a request that is still running.
    std::optional<HttpProgressState> GetActiveProgress(HttpRequestId id);
    // The bytes a request received: live while it runs, final once it has
    // ended; empty for an id that names no request (any more).
    std::optional<HttpTransferCount> GetTransferCount(HttpRequestId id);
    // Cuts every running request from its observer (no callback after this
    // returns), closes its handles (so a connect, send or receive blocked on
    // them returns at once on Windows) and waits up to kStopWaitMs for the
    // request threads; the manager stays usable afterwards. Callers are
    // served one at a time: a second one waits for the first and then for
    // whatever threads are still listed, with the same bound.
    //
    // A request thread may outlive the bound only while a call of the HTTP
    // stack blocks it (under Wine a closed handle does not always wake a
    // call, which then runs to its time-out: 3 s connect, 3 s send, 6 s
    // receive). When that call returns the thread sees the stop, closes its
    // own handles, finds its callback gate closed (no observer call) and
    // marks its entry ended; it holds the request list and the gate by
    // shared_ptr, so it touches nothing of the manager or of the observer,
    // which may both be gone by then (the list, and the request in it, then
    // go when that thread lets go of the list).
    void StopAll();

    ProxySettings& DefaultProxy() { return defaultProxy_; }
    void SetUserAgent(const std::wstring& agent) { userAgent_ = agent; }
    // Requests whose work has not ended yet.
    std::size_t RunningCount();

    // How long a stop waits for the request threads to end. Closing a
    // request's handles wakes a blocked call on Windows; under Wine such a
    // call runs to its time-out, and its thread is then left to end alone.
    static constexpr DWORD kStopWaitMs = 500;

private:
    std::shared_ptr<HttpRequestList> list_ = std::make_shared<HttpRequestList>();
    // Serialises StopAll.
    std::mutex stopMutex_;
    std::wstring userAgent_ = kDefaultUserAgent;
    ProxySettings defaultProxy_;
};

}  // namespace Utils
