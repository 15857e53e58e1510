/*
 * Runs one HTTP request on its own thread as a step machine over whichever stack HttpApi loaded,
 * and lets a manager start, watch and stop many such requests. CHttpCommunicate splits the URL at
 * construction. RunThread then moves through session, connect, open request, send, body write,
 * receive, status, body preparation, reading and finish, with each step returning the next one.
 * Progress counters are guarded by progressMutex_, open handles by handleMutex_, and observer
 * callbacks by a gate's mutex that StopAll uses to cut them off. CHttpManager keeps requests in a
 * shared list that the request threads also reach.
 */
#include "net/HttpCommunicate.h"

#include <algorithm>
#include <cwctype>

namespace Utils {

namespace {

constexpr DWORD kAddReplace = 0x20000000 | 0x80000000;  // ADD | REPLACE, both stacks

// The comparison ignores case, so "post" also gets the form Content-Type and sends its body.
bool IsPost(const std::wstring& verb) {
    return EqualsNoCase(verb, L"POST");
}

// The lambda runs once, as a static local's initializer, so every request splits its URL with the
// same table. WinINet is loaded only when the shared WinHTTP table is incomplete.
HttpApi& CrackApi() {
    // Only for splitting URLs at construction; kept for the process.
    static HttpApi* api = [] {
        auto* a = new HttpApi;
        if (!a->LoadWinHttp()) {
            a->LoadWinInet();
        }
        return a;
    }();
    return *api;
}

}  // namespace

// ---------------------------------------------------------------- proxy

bool ProxySettings::LoadIeProxySettings() {
    winhttp::GetIeProxyConfigFn get = SharedWinHttp().WinHttpGetIEProxyConfigForCurrentUser;
    winhttp::CurrentUserIeProxyConfig config{};
    // A missing entry or a failed call leaves ok false and keeps the previous mode and lists
    // unchanged.
    bool ok = get && get(&config);
    if (ok) {
        mode = PROXY_IE_SETTINGS;
        fromIeSettings = true;
        // Null strings become empty. Each non-null string belongs to the caller and is freed with
        // GlobalFree once it has been copied.
        proxyList = config.lpszProxy ? config.lpszProxy : L"";
        bypassList = config.lpszProxyBypass ? config.lpszProxyBypass : L"";
        autoConfigUrl = config.lpszAutoConfigUrl ? config.lpszAutoConfigUrl : L"";
        for (LPWSTR s : {config.lpszProxy, config.lpszProxyBypass, config.lpszAutoConfigUrl}) {
            if (s) {
                ::GlobalFree(s);
            }
        }
    }
    return ok;
}

// ---------------------------------------------------------------- file sink

bool CFileStream::Open() {
    // A second Open reuses the handle. OPEN_ALWAYS keeps an existing file's contents, and writes
    // start at the current file pointer.
    if (file_ != INVALID_HANDLE_VALUE) {
        return true;
    }
    file_ = ::CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file_ != INVALID_HANDLE_VALUE;
}

bool CFileStream::Write(const void* data, std::uint32_t length, std::uint32_t* written) {
    DWORD n = 0;
    // With no open file nothing is written, and *written receives 0.
    bool ok = file_ != INVALID_HANDLE_VALUE && ::WriteFile(file_, data, length, &n, nullptr);
    if (written) {
        *written = n;
    }
    return ok;
}

bool CFileStream::WriteAt(std::uint64_t offset, const void* data, std::uint32_t length,
                          std::uint32_t* written) {
    LARGE_INTEGER pos;
    pos.QuadPart = static_cast<LONGLONG>(offset);
    // Seeks from the start of the file and then writes there. A failed seek writes nothing and
    // reports 0 bytes.
    if (file_ == INVALID_HANDLE_VALUE || !::SetFilePointerEx(file_, pos, nullptr, FILE_BEGIN)) {
        if (written) {
            *written = 0;
        }
        return false;
    }
    return Write(data, length, written);
}

void CFileStream::Close() {
    if (file_ != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }
}

// ---------------------------------------------------------------- request

CHttpCommunicate::CHttpCommunicate(const std::wstring& verb, const std::wstring& url)
    : url_(url), verb_(verb) {
    // PROXY_MANAGER_DEFAULT marks the proxy as not chosen, so CHttpManager::AddRequest later
    // replaces it with the manager's default.
    proxy_.mode = PROXY_MANAGER_DEFAULT;
    headers_[L"Pragma"] = L"no-cache";
    headers_[L"Cache-Control"] = L"no-cache";
    // These defaults live in headers_, so a caller setting the same names replaces them. StepSend
    // sends them with ADD and REPLACE.
    headers_[L"Connection"] = L"close";
    if (IsPost(verb_)) {
        headers_[L"Content-Type"] = L"application/x-www-form-urlencoded;Charset=UTF-8";
    }
    // A URL that cannot be split leaves scheme_ at 0.
    CrackUrl();
}

CHttpCommunicate::~CHttpCommunicate() {
    CloseHandles();
}

void CHttpCommunicate::CrackUrl() {
    HttpApi& api = CrackApi();
    // Every part fits in the length of the whole URL (decoding escapes only
    // shortens a part), so no part of a long URL is cut or refused.
    const DWORD size = static_cast<DWORD>(url_.size() + 1);
    std::vector<wchar_t> scheme(size), host(size), path(size), user(size), pass(size), extra(size);
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof(parts);
    parts.lpszScheme = scheme.data();
    parts.dwSchemeLength = size;
    parts.lpszHostName = host.data();
    parts.dwHostNameLength = size;
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = size;
    parts.lpszUserName = user.data();
    parts.dwUserNameLength = size;
    parts.lpszPassword = pass.data();
    parts.dwPasswordLength = size;
    parts.lpszExtraInfo = extra.data();
    parts.dwExtraInfoLength = size;
    constexpr DWORD kEscape = 0x80000000;  // ICU_ESCAPE
    BOOL ok = FALSE;
    if (api.WinHttpCrackUrl) {
        // The length is passed explicitly, so the terminator is not part of the input. WinHTTP's
        // scheme value is stored as it is.
        ok = api.WinHttpCrackUrl(url_.c_str(), static_cast<DWORD>(url_.size()), kEscape, &parts);
        scheme_ = parts.nScheme;
    } else if (api.InternetCrackUrlW) {
        ok = api.InternetCrackUrlW(url_.c_str(), static_cast<DWORD>(url_.size()), kEscape, &parts);
        // WinINet's scheme numbers are mapped onto SCHEME_HTTP and SCHEME_HTTPS; any other scheme
        // becomes 0.
        scheme_ = parts.nScheme == INTERNET_SCHEME_HTTP    ? SCHEME_HTTP
                  : parts.nScheme == INTERNET_SCHEME_HTTPS ? SCHEME_HTTPS
                                                           : 0;
    }
    // When neither split function is available, ok stays FALSE and the result is the same as a
    // failed split.
    if (!ok) {
        scheme_ = 0;
        return;
    }
    port_ = parts.nPort;
    // The call writes each part's length back as a character count, so each string takes exactly
    // its part, without the terminator.
    hostName_.assign(host.data(), parts.dwHostNameLength);
    urlPath_.assign(path.data(), parts.dwUrlPathLength);
    userName_.assign(user.data(), parts.dwUserNameLength);
    password_.assign(pass.data(), parts.dwPasswordLength);
    extraInfo_.assign(extra.data(), parts.dwExtraInfoLength);
}

// These values are only stored here. StepSession and StepOpenRequest apply them, so a change made
// after those steps have run has no effect on the request.
void CHttpCommunicate::SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) {
    resolveTimeout_ = resolveMs;
    connectTimeout_ = connectMs;
    sendTimeout_ = sendMs;
    receiveTimeout_ = receiveMs;
}

void CHttpCommunicate::SetRequestBody(const void* data, std::uint32_t length) {
    requestBody_.Grow(length, false);
    requestBody_.Write(data, length, nullptr);
}

HttpProgressState CHttpCommunicate::GetDownloadProgress() const {
    // Returns a copy taken under progressMutex_, so a reader never sees a state half-updated by
    // the request thread.
    std::lock_guard<std::mutex> lock(progressMutex_);
    return download_;
}

HttpProgressState CHttpCommunicate::GetUploadProgress() const {
    std::lock_guard<std::mutex> lock(progressMutex_);
    return upload_;
}

void CHttpCommunicate::RunThread() {
    // Loading happens on the request thread. If neither stack loads, failure is reported and no
    // step runs.
    if (!api_.Load(preferWinInet_)) {
        ReportEnd(HTTP_STEP_FAILED);
    } else {
        int step = HTTP_STEP_SESSION;
        // step_ is updated after every step, so the current step can be read while the loop runs.
        step_ = step;
        while (step != HTTP_STEP_COMPLETED && step != HTTP_STEP_FAILED) {
            // Checked without waiting: a stop is seen between two reads, and
            // reading is not slowed down.
            if (stopRequested_.load(std::memory_order_acquire)) {
                // A stop ends the loop as a failure. Stop also closes the handles, which is how a
                // step blocked inside the stack is ended.
                step = HTTP_STEP_FAILED;
                break;
            }
            step = RunStep(step);
            step_ = step;
        }
        step_ = step;
        // Remaining handles are closed before the end is reported.
        CloseHandles();
        ReportEnd(step);
    }
}

bool CHttpCommunicate::ObserverReachable() const {
    // Callbacks are refused once StopAll has closed the gate or a stop was requested. Callers hold
    // gate_->mutex, so closing the gate waits for any callback in progress.
    return observer_ && !gate_->closed && !stopRequested_.load(std::memory_order_acquire);
}

void CHttpCommunicate::ReportProgress(int step) {
    std::lock_guard<std::mutex> lock(gate_->mutex);
    if (ObserverReachable()) {
        observer_->OnHttpProgress(this, step);
    }
}

void CHttpCommunicate::ReportEnd(int step) {
    std::lock_guard<std::mutex> lock(gate_->mutex);
    if (!ObserverReachable()) {
        return;
    }
    // A result of 0 from the completed or failed callback means it was not handled. The end is
    // then passed on as a progress callback with the final step.
    int handled = step == HTTP_STEP_COMPLETED ? observer_->OnHttpCompleted(this, tag_)
                                              : observer_->OnHttpFailed(this, tag_);
    if (handled == 0) {
        observer_->OnHttpProgress(this, step);
    }
}

int CHttpCommunicate::Fail() {
    // Must run right after the failing call, before anything else can overwrite the thread's last
    // error.
    lastError_ = ::GetLastError();
    return HTTP_STEP_FAILED;
}

void CHttpCommunicate::CloseInternetHandle(void* handle) {
    if (api_.useWinHttp) {
        api_.WinHttpCloseHandle(handle);
    } else {
        api_.InternetCloseHandle(handle);
    }
}

// Takes handleMutex_, the lock that CloseHandles also takes. A handle opened after a stop is
// therefore closed here at once instead of being listed after Stop has emptied the list; the step
// then fails.
bool CHttpCommunicate::Adopt(void* handle) {
    std::lock_guard<std::mutex> lock(handleMutex_);
    if (stopRequested_.load(std::memory_order_acquire)) {
        CloseInternetHandle(handle);
        return false;
    }
    openHandles_.push_back(handle);
    return true;
}

void CHttpCommunicate::CloseHandles() {
    std::lock_guard<std::mutex> lock(handleMutex_);
    // The request handle first: it is the one a blocked call waits on.
    for (auto it = openHandles_.rbegin(); it != openHandles_.rend(); ++it) {
        CloseInternetHandle(*it);
    }
    // Clearing the list means a second call, from Stop and then from RunThread, closes nothing
    // twice.
    openHandles_.clear();
}

void CHttpCommunicate::Stop() {
    stopRequested_.store(true, std::memory_order_release);
    // The flag is set before closing, so any later Adopt closes its own handle.
    CloseHandles();
}

int CHttpCommunicate::RunStep(int step) {
    int next = HTTP_STEP_FAILED;
    switch (step) {
        case HTTP_STEP_SESSION:
            next = StepSession();
            break;
        case HTTP_STEP_CONNECT:
            next = StepConnect();
            break;
        case HTTP_STEP_OPEN_REQUEST:
            next = StepOpenRequest();
            break;
        case HTTP_STEP_SEND:
            next = StepSend();
            break;
        case HTTP_STEP_WRITE_BODY:
            // Body writing, reading and finishing return directly, so no progress is reported
            // after those steps here. Reading reports through its own gate.
            return StepWriteBody();
        case HTTP_STEP_RECEIVE:
            next = StepReceive();
            break;
        case HTTP_STEP_STATUS:
            next = StepStatus();
            break;
        case HTTP_STEP_PREPARE_BODY:
            next = StepPrepareBody();
            break;
        case HTTP_STEP_READ:
            return StepRead();
        case HTTP_STEP_FINISH:
            return StepFinish();
        default:
            return HTTP_STEP_FAILED;
    }
    // Step 8 ending the exchange at once (no body) is its failure path.
    if (next == step + 1) {
        // Progress is reported only when a step moved on to the step numbered right after it. A
        // jump to failure or to completion is not reported.
        ReportProgress(step);
        // With completeAfterHeaders_, the request ends after body preparation: the download is
        // marked finished and no body is read.
        if (step == HTTP_STEP_PREPARE_BODY && completeAfterHeaders_) {
            std::lock_guard<std::mutex> lock(progressMutex_);
            download_.Finish(TickNow());
            return HTTP_STEP_COMPLETED;
        }
    }
    return next;
}

int CHttpCommunicate::StepSession() {
    DWORD access = 0;  // WINHTTP_ACCESS_TYPE_DEFAULT_PROXY / INTERNET_OPEN_TYPE_PRECONFIG
    switch (proxy_.mode) {
        case PROXY_DIRECT:
            access = 1;
            break;
        case PROXY_IE_SETTINGS:
            proxy_.LoadIeProxySettings();
            // IE settings without a proxy list use the same access value as PROXY_DIRECT; with a
            // list, they use the value of PROXY_NAMED.
            access = proxy_.proxyList.empty() ? 1 : 3;
            break;
        case PROXY_NAMED:
            access = 3;
            break;
        default:
            access = 0;
            break;
    }
    const wchar_t* proxyName =
        access == 3 && !proxy_.proxyList.empty() ? proxy_.proxyList.c_str() : nullptr;
    if (api_.useWinHttp) {
        session_ = api_.WinHttpOpen(userAgent_.c_str(), access, proxyName, nullptr, 0);
        // If Adopt refuses the handle because a stop came first, the handle is already closed and
        // the step fails.
        if (!session_ || !Adopt(session_)) {
            return Fail();
        }
        if (!api_.WinHttpSetTimeouts(session_, resolveTimeout_, connectTimeout_, sendTimeout_,
                                     receiveTimeout_)) {
            return Fail();
        }
    } else {
        session_ = api_.InternetOpenW(userAgent_.c_str(), access, proxyName, nullptr, 0);
        if (!session_ || !Adopt(session_)) {
            return Fail();
        }
        // The same time-outs as over WinHTTP, so a silent server ends the
        // request on both stacks.
        SetWinInetTimeouts(session_);
    }
    return HTTP_STEP_CONNECT;
}

void CHttpCommunicate::SetWinInetTimeouts(void* handle) {
    // This table has no resolve time-out, so resolveTimeout_ is used only over WinHTTP. A failure
    // to set an option is ignored.
    DWORD timeouts[][2] = {{INTERNET_OPTION_CONNECT_TIMEOUT, static_cast<DWORD>(connectTimeout_)},
                           {INTERNET_OPTION_SEND_TIMEOUT, static_cast<DWORD>(sendTimeout_)},
                           {INTERNET_OPTION_RECEIVE_TIMEOUT, static_cast<DWORD>(receiveTimeout_)}};
    for (auto& t : timeouts) {
        api_.InternetSetOptionW(handle, t[0], &t[1], sizeof(DWORD));
    }
}

int CHttpCommunicate::StepConnect() {
    if (api_.useWinHttp) {
        connection_ = api_.WinHttpConnect(session_, hostName_.c_str(), port_, 0);
    } else {
        connection_ = api_.InternetConnectW(session_, hostName_.c_str(), port_, nullptr, nullptr,
                                            INTERNET_SERVICE_HTTP, 0, 0);
    }
    return connection_ && Adopt(connection_) ? HTTP_STEP_OPEN_REQUEST : Fail();
}

int CHttpCommunicate::StepOpenRequest() {
    // The object name is the path followed by the query, e.g. "/a/b" and "?x=1" give "/a/b?x=1".
    std::wstring object = urlPath_ + extraInfo_;
    const wchar_t* referrer = referrer_.empty() ? nullptr : referrer_.c_str();
    if (api_.useWinHttp) {
        // Refresh is always set. The secure flag is added only when the URL's scheme was https.
        DWORD flags = winhttp::kFlagRefresh;
        if (scheme_ == SCHEME_HTTPS) {
            flags |= winhttp::kFlagSecure;
        }
        request_ = api_.WinHttpOpenRequest(connection_, verb_.c_str(), object.c_str(), L"HTTP/1.1",
                                           referrer, nullptr, flags);
        if (request_) {
            // Waiting for the reply's headers has a time-out of its own
            // (unlimited under Wine); a silent server must end like a slow one.
            DWORD responseTimeout = static_cast<DWORD>(receiveTimeout_);
            api_.WinHttpSetOption(request_, winhttp::kOptionReceiveResponseTimeout,
                                  &responseTimeout, sizeof(responseTimeout));
        }
    } else {
        request_ =
            api_.HttpOpenRequestW(connection_, verb_.c_str(), object.c_str(), L"HTTP/1.1", referrer,
                                  nullptr, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
        if (request_) {
            // Wine's WinINet takes the time-outs from the request handle only.
            SetWinInetTimeouts(request_);
        }
    }
    // Same ownership rule as the earlier handles: only an adopted handle lets the request go on.
    return request_ && Adopt(request_) ? HTTP_STEP_SEND : Fail();
}

int CHttpCommunicate::StepSend() {
    std::wstring text;
    // All headers go in one block, e.g. Connection becomes "Connection: close\r\n".
    for (const auto& [name, value] : headers_) {
        text += name + L": " + value + L"\r\n";
    }
    // Only a POST sends the stored body; for any other verb the length is 0.
    bodyLength_ = IsPost(verb_) ? requestBody_.GetUsed() : 0;
    // Proxy credentials are set only when a proxy may be used and the settings ask for them.
    bool proxied = proxy_.mode != PROXY_DIRECT && proxy_.useCredentials;
    if (api_.useWinHttp) {
        if (!text.empty() &&
            !api_.WinHttpAddRequestHeaders(request_, text.c_str(), static_cast<DWORD>(text.size()),
                                           kAddReplace)) {
            return Fail();
        }
        if (proxied) {
            api_.WinHttpSetOption(request_, winhttp::kOptionProxyUserName, proxy_.userName.data(),
                                  static_cast<DWORD>(proxy_.userName.size()));
            api_.WinHttpSetOption(request_, winhttp::kOptionProxyPassword, proxy_.password.data(),
                                  static_cast<DWORD>(proxy_.password.size()));
        }
        // WinHTTP is given the total length here, and the bytes follow in StepWriteBody through
        // WinHttpWriteData.
        if (!api_.WinHttpSendRequest(request_, nullptr, 0, nullptr, 0, bodyLength_, 0)) {
            return Fail();
        }
    } else {
        if (!text.empty() &&
            !api_.HttpAddRequestHeadersW(request_, text.c_str(), static_cast<DWORD>(text.size()),
                                         kAddReplace)) {
            return Fail();
        }
        if (proxied) {
            api_.InternetSetOptionW(request_, INTERNET_OPTION_PROXY_USERNAME,
                                    proxy_.userName.data(),
                                    static_cast<DWORD>(proxy_.userName.size()));
            api_.InternetSetOptionW(request_, INTERNET_OPTION_PROXY_PASSWORD,
                                    proxy_.password.data(),
                                    static_cast<DWORD>(proxy_.password.size()));
        }
        if (api_.HttpSendRequestExW && api_.InternetWriteFile && api_.HttpEndRequestW) {
            INTERNET_BUFFERSW buffers{};
            buffers.dwStructSize = sizeof(buffers);
            // dwBufferTotal announces the length. The bytes follow with InternetWriteFile, and
            // HttpEndRequestW in StepReceive ends the request.
            buffers.dwBufferTotal = bodyLength_;
            if (!api_.HttpSendRequestExW(request_, &buffers, nullptr, 0, 0)) {
                return Fail();
            }
        } else {
            // Without the streaming calls the body travels with the send.
            if (!api_.HttpSendRequestW(request_, nullptr, 0,
                                       bodyLength_ ? requestBody_.Data() : nullptr, bodyLength_)) {
                return Fail();
            }
        }
    }
    std::lock_guard<std::mutex> lock(progressMutex_);
    // Upload timing starts after the send call, even when the body already went with it.
    upload_.Start(TickNow());
    return HTTP_STEP_WRITE_BODY;
}

int CHttpCommunicate::StepWriteBody() {
    // The same test as in StepSend, so bytes are written here only when they were not sent with
    // HttpSendRequestW.
    bool streamed = api_.useWinHttp ||
                    (api_.HttpSendRequestExW && api_.InternetWriteFile && api_.HttpEndRequestW);
    std::uint32_t done = 0;
    while (streamed && done < bodyLength_) {
        DWORD n = 0;
        const std::uint8_t* data = requestBody_.Data() + done;
        BOOL ok = api_.useWinHttp ? api_.WinHttpWriteData(request_, data, bodyLength_ - done, &n)
                                  : api_.InternetWriteFile(request_, data, bodyLength_ - done, &n);
        // A write that moves no bytes fails the request, so the loop cannot spin without progress.
        if (!ok || n == 0) {
            return Fail();
        }
        done += n;
        std::lock_guard<std::mutex> lock(progressMutex_);
        upload_.AddBytes(n, TickNow());
    }
    return HTTP_STEP_RECEIVE;
}

int CHttpCommunicate::StepReceive() {
    BOOL ok = TRUE;
    // Over WinINet without the streaming calls there is no request to end, so ok stays TRUE.
    if (api_.useWinHttp) {
        ok = api_.WinHttpReceiveResponse(request_, nullptr);
    } else if (api_.HttpSendRequestExW && api_.InternetWriteFile && api_.HttpEndRequestW) {
        ok = api_.HttpEndRequestW(request_, nullptr, 0, 0);
    }
    if (!ok) {
        return Fail();
    }
    std::lock_guard<std::mutex> lock(progressMutex_);
    upload_.Finish(TickNow());
    return HTTP_STEP_STATUS;
}

bool CHttpCommunicate::QueryHeaderNumber(DWORD query, DWORD* value) {
    // A number query fills one DWORD, e.g. 200 for the status code.
    DWORD size = sizeof(DWORD);
    query |= 0x20000000;  // FLAG_NUMBER, both stacks
    return api_.useWinHttp
               ? api_.WinHttpQueryHeaders(request_, query, nullptr, value, &size, nullptr)
               : api_.HttpQueryInfoW(request_, query, value, &size, nullptr);
}

bool CHttpCommunicate::QueryHeaderText(DWORD query, std::wstring* text) {
    DWORD size = 0;
    BOOL ok = api_.useWinHttp
                  ? api_.WinHttpQueryHeaders(request_, query, nullptr, nullptr, &size, nullptr)
                  : api_.HttpQueryInfoW(request_, query, nullptr, &size, nullptr);
    // The first call, made without a buffer, asks for the size in bytes. Only
    // ERROR_INSUFFICIENT_BUFFER with a non-zero size goes on, so an absent header gives false.
    if (ok || ::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) {
        return false;
    }
    // Bytes become characters plus one spare, e.g. 20 bytes give a buffer of 11 wchar_t.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1);
    ok = api_.useWinHttp
             ? api_.WinHttpQueryHeaders(request_, query, nullptr, buffer.data(), &size, nullptr)
             : api_.HttpQueryInfoW(request_, query, buffer.data(), &size, nullptr);
    if (!ok) {
        return false;
    }
    // min keeps the length inside the buffer, whichever unit the stack reports.
    text->assign(buffer.data(), std::min<std::size_t>(size / sizeof(wchar_t), buffer.size()));
    // WinINet counts characters without the terminator; keep the text up to it.
    text->resize(std::wcslen(text->c_str()));
    return true;
}

int CHttpCommunicate::StepStatus() {
    DWORD status = 0;
    if (!QueryHeaderNumber(HTTP_QUERY_STATUS_CODE, &status)) {
        return Fail();
    }
    // The status is stored before the checks, so a failing status can still be read afterwards.
    statusCode_ = status;
    // No status at all (WinINet's reading of a silent or vanished server as
    // an HTTP/0.9 reply) is a failure, not an empty success.
    if (status == 0 || IsFailingStatus(status)) {
        return HTTP_STEP_FAILED;
    }
    std::wstring raw;
    if (QueryHeaderText(HTTP_QUERY_RAW_HEADERS_CRLF, &raw)) {
        for (auto& [name, value] : SplitRawHeaders(raw)) {
            // A header name that appears twice keeps its last value.
            responseHeaders_[name] = value;
        }
    }
    return HTTP_STEP_PREPARE_BODY;
}

int CHttpCommunicate::StepPrepareBody() {
    std::wstring text;
    // acceptRanges_ is true when the header is present at all, whatever its value.
    acceptRanges_ = QueryHeaderText(HTTP_QUERY_ACCEPT_RANGES, &text);
    auto te = responseHeaders_.find(L"Transfer-Encoding");
    chunked_ = te != responseHeaders_.end() && EqualsNoCase(te->second, L"chunked");
    if (chunked_) {
        // A chunked body has no length until it ends; StepFinish sets it from the bytes counted.
        contentLength_ = 0;
    } else {
        text.clear();
        std::optional<std::uint64_t> length;
        if (QueryHeaderText(HTTP_QUERY_CONTENT_LENGTH, &text)) {
            length = ContentLengthFromText(text);
        }
        // Without a usable length the body ends where the server closes the
        // connection (HTTP/1.1), so it is read to that end.
        closeDelimited_ = !length;
        contentLength_ = length.value_or(0);
        // A Content-Length of 0 completes without reading and without starting the download
        // counters.
        if (length && *length == 0) {
            return HTTP_STEP_COMPLETED;
        }
    }
    // With discardBody_ nothing is stored and the size limit does not apply. For an unknown
    // length, StepRead checks the limit on each read.
    sink_ = discardBody_ ? nullptr : &responseBody_;
    if (sink_ && contentLength_ > kMaxTextReplyBytes) {
        lastError_ = ERROR_FILE_TOO_LARGE;
        return HTTP_STEP_FAILED;
    }
    std::uint32_t now = TickNow();
    // The gate restarts here, so the first progress report while reading is timed from the start
    // of the body.
    progressGate_.Restart(now);
    std::lock_guard<std::mutex> lock(progressMutex_);
    download_.Start(now);
    return HTTP_STEP_READ;
}

int CHttpCommunicate::StepRead() {
    if (!discardBody_) {
        readBuffer_.ZeroUsed();
    }
    DWORD available = 0;
    BOOL ok = api_.useWinHttp ? api_.WinHttpQueryDataAvailable(request_, &available)
                              : api_.InternetQueryDataAvailable(request_, &available, 0, 0);
    // A failed WinHTTP query is a timed-out or broken connection: the body
    // ends there, as on a read error. (Wine's WinHTTP, asked to read after
    // such a failure, hands out stale bytes of its buffer, and then answers
    // a count near 4 GiB, whose read copies past that buffer. No stack
    // buffers 2 GiB.)
    if ((!ok && api_.useWinHttp) || (ok && available >= 0x80000000u)) {
        lastError_ = ok ? 12002 : ::GetLastError();  // 12002: the time-out of both stacks
        bodyBroken_ = true;
        return HTTP_STEP_FINISH;
    }
    // When the query failed (possible here only over WinINet) or reports nothing, one byte is
    // asked for, so the read waits for data or reports the end. Otherwise the count is capped at
    // kReadBufferSize.
    DWORD want = (!ok || available == 0) ? 1 : std::min<DWORD>(available, kReadBufferSize);
    DWORD got = 0;
    ok = api_.useWinHttp ? api_.WinHttpReadData(request_, readBuffer_.Data(), want, &got)
                         : api_.InternetReadFile(request_, readBuffer_.Data(), want, &got);
    if (!ok) {
        // A broken connection ends the body like its end: what arrived counts.
        lastError_ = ::GetLastError();
        bodyBroken_ = true;
        return HTTP_STEP_FINISH;
    }
    // A successful read of zero bytes is the end of the body.
    if (got == 0) {
        return HTTP_STEP_FINISH;
    }
    // The limit counts bytes already kept plus this read. Going over fails the whole request,
    // unlike a broken connection, which keeps what arrived.
    if (sink_ && bytesReceived_ + got > kMaxTextReplyBytes) {
        lastError_ = ERROR_FILE_TOO_LARGE;
        return HTTP_STEP_FAILED;
    }
    // A sink that cannot store the bytes ends the body as broken instead of failing the request.
    if (sink_ && !sink_->Write(readBuffer_.Data(), got, nullptr)) {
        lastError_ = ERROR_NOT_ENOUGH_MEMORY;
        bodyBroken_ = true;
        return HTTP_STEP_FINISH;
    }
    bytesReceived_ += got;
    std::uint32_t now = TickNow();
    {
        std::lock_guard<std::mutex> lock(progressMutex_);
        download_.AddBytes(got, now);
    }
    // Only reads that find the gate due call the observer, so not every read causes a callback.
    if (progressGate_.Due(now)) {
        ReportProgress(HTTP_STEP_READ);
    }
    return HTTP_STEP_READ;
}

int CHttpCommunicate::StepFinish() {
    {
        std::lock_guard<std::mutex> lock(progressMutex_);
        download_.Finish(TickNow());
    }
    if (chunked_ || closeDelimited_) {
        // With no announced length, the bytes received become the length, so such a body is never
        // marked short.
        contentLength_ = bytesReceived_;
    }
    if (bytesReceived_ < contentLength_) {
        // E.g. a Content-Length of 1000 with 600 bytes before the server closed: the body is
        // marked broken, but the request still completes.
        bodyBroken_ = true;
    }
    ReportProgress(HTTP_STEP_FINISH);
    return HTTP_STEP_COMPLETED;
}

// ---------------------------------------------------------------- manager

CHttpManager::~CHttpManager() {
    StopAll();
}

HttpRequestId CHttpManager::AddRequest(std::unique_ptr<CHttpCommunicate> request) {
    // The manager fills in the proxy and user agent only where the request left them unset.
    if (request->proxy_.mode == PROXY_MANAGER_DEFAULT) {
        request->proxy_ = defaultProxy_;
    }
    if (request->userAgent_.empty()) {
        request->userAgent_ = userAgent_;
    }
    // Declared before the lock, so the entries moved into it are destroyed after the lock is
    // released.
    std::vector<HttpRequestEntry> gone;
    ScopedLock lock(list_->lock);
    // Requests whose thread has ended are let go here, so the table stays
    // short. They are destroyed after the lock is released.
    list_->requests.TakeIf(
        [](const HttpRequestEntry& e) { return e.ended && !e.thread->Running(); }, gone);
    auto thread = std::make_shared<win::JoinedThread>();
    // Listed before its thread starts, so a manager destroyed right now
    // still finds and stops it. The thread waits for this lock before it
    // looks its request up.
    HttpRequestId id = list_->requests.Add(HttpRequestEntry{std::move(request), thread, false});
    // The thread holds its own pointer to the list, so the list stays alive for it even after the
    // manager is gone.
    std::shared_ptr<HttpRequestList> list = list_;
    bool started = thread->Start(L"HTTP request", [list, id](const win::Event&) {
        CHttpCommunicate* running = nullptr;
        {
            ScopedLock guard(list->lock);
            running = list->requests.Find(id)->request.get();
        }
        // The entry, and the request in it, stay until this thread has
        // ended: only ended entries whose thread is gone are let go.
        running->RunThread();
        ScopedLock guard(list->lock);
        // ended is set under the list's lock only after RunThread returns, so an ended entry's
        // counters no longer change.
        list->requests.Find(id)->ended = true;
    });
    if (!started) {
        // When the thread cannot start, the entry is taken back into gone and the caller gets an
        // empty id.
        gone.push_back(std::move(*list_->requests.Take(id)));
        return HttpRequestId{};
    }
    return id;
}

std::optional<HttpProgressState> CHttpManager::GetActiveProgress(HttpRequestId id) {
    ScopedLock lock(list_->lock);
    const HttpRequestEntry* entry = list_->requests.Find(id);
    // An ended or unknown request has no active progress.
    if (!entry || entry->ended) {
        return std::nullopt;
    }
    return entry->request->GetDownloadProgress();
}

std::optional<HttpTransferCount> CHttpManager::GetTransferCount(HttpRequestId id) {
    ScopedLock lock(list_->lock);
    const HttpRequestEntry* entry = list_->requests.Find(id);
    if (!entry) {
        return std::nullopt;
    }
    // An ended request is written by nobody any more.
    if (entry->ended) {
        return HttpTransferCount{entry->request->GetBytesReceived(), true};
    }
    // A running request's count comes from its progress state, read under that request's own
    // mutex.
    return HttpTransferCount{entry->request->GetDownloadProgress().GetBytes(), false};
}

std::size_t CHttpManager::RunningCount() {
    ScopedLock lock(list_->lock);
    std::size_t running = 0;
    list_->requests.ForEach(
        [&running](HttpRequestId, const HttpRequestEntry& e) { running += e.ended ? 0 : 1; });
    return running;
}

void CHttpManager::StopAll() {
    // stopMutex_ keeps two StopAll calls from interleaving.
    std::lock_guard<std::mutex> stopping(stopMutex_);
    std::vector<std::shared_ptr<HttpCallbackGate>> gates;
    std::vector<std::shared_ptr<win::JoinedThread>> threads;
    {
        ScopedLock lock(list_->lock);
        list_->requests.ForEach([&](HttpRequestId, HttpRequestEntry& e) {
            if (!e.ended) {
                // Ended requests are not stopped again, but their gates and threads are still
                // collected.
                e.request->Stop();
            }
            gates.push_back(e.request->gate_);
            threads.push_back(e.thread);
        });
    }
    // Cut every request from its observer; a callback in progress finishes
    // first. The list's lock is not held here, so an observer may still call
    // GetActiveProgress meanwhile.
    for (const auto& gate : gates) {
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->closed = true;
    }
    // One time budget covers all threads. E.g. if the first wait uses 3000 ms of a 5000 ms budget,
    // the others share the remaining 2000 ms.
    DWORD start = ::GetTickCount();
    for (const auto& thread : threads) {
        // Unsigned subtraction gives the right span even across GetTickCount's wraparound.
        DWORD spent = ::GetTickCount() - start;
        DWORD left = spent < kStopWaitMs ? kStopWaitMs - spent : 0;
        // A thread still blocked in the HTTP stack keeps its entry; the
        // shared holder lets this wait outlive the entry's removal.
        ::WaitForSingleObject(thread->Get(), left);
    }
}

}  // namespace Utils
