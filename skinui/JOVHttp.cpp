/*
 * Runs each CJOVHttp exchange on a WinINet worker thread of its own and reports back by messages
 * posted to the owner window. Start rejects duplicate ids, cracks and escapes the URL and opens
 * the session on the caller's thread; WorkerMain connects, sends, reads the body into a string or
 * a file and posts the completion. removed_ under handleLock_ makes a handle opened after removal
 * close at once, and pendingMessages_ keeps a removed request alive until every message naming it
 * has been handled.
 */
#include "JOVHttp.h"

#include <algorithm>
#include <string_view>

using namespace skinui;

namespace {

// Internal outcome of a worker whose request was removed while it ran.
constexpr int kCancelled = -1;

constexpr DWORD kHostMax = 256;
constexpr DWORD kPathMax = 2048;

// pending is raised before posting so that RemoveRequest, which checks it once the worker has
// ended, counts a message already in the queue; a post that finally fails lowers it again.
void PostToOwner(CJOVHttpRequest* request, HWND owner, std::atomic<int>& pending, UINT message,
                 WPARAM wParam, bool mustArrive, const std::atomic<bool>& removed) {
    if (!owner) {
        return;  // a null window would make this a message to the posting thread
    }
    ++pending;
    while (!::PostMessageW(owner, message, wParam, reinterpret_cast<LPARAM>(request))) {
        // A full message queue refuses posts; a completion is worth waiting
        // for as long as someone can still receive it.
        if (!mustArrive || ::GetLastError() != ERROR_NOT_ENOUGH_QUOTA || removed ||
            !::IsWindow(owner)) {
            --pending;
            return;
        }
        ::Sleep(20);
    }
}

// Two passes: the first call sizes the output, the second fills it. A failed conversion returns 0
// and yields an empty string.
std::string ToCodePage(const std::wstring& text, unsigned codePage) {
    if (text.empty()) {
        return {};
    }
    const int n = ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(n, 0)), '\0');
    if (n > 0) {
        ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(),
                              n, nullptr, nullptr);
    }
    return out;
}

std::wstring FromCodePage(const std::string& bytes, unsigned codePage) {
    if (bytes.empty()) {
        return {};
    }
    const int n = ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                                        nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(n, 0)), L'\0');
    if (n > 0) {
        ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(),
                              n);
    }
    return out;
}

}  // namespace

CJOVHttpRequest::~CJOVHttpRequest() {
    CloseInternetHandles();
}

// RemoveRequest sets removed_ under the same lock before closing handles, so a handle is either
// stored in time to be closed there or closed here; it is never left open.
bool CJOVHttpRequest::Adopt(HINTERNET CJOVHttpRequest::*slot, HINTERNET handle) {
    std::lock_guard<std::mutex> guard(handleLock_);
    if (removed_) {
        ::InternetCloseHandle(handle);
        return false;
    }
    this->*slot = handle;
    return true;
}

void CJOVHttpRequest::CloseInternetHandles() {
    std::lock_guard<std::mutex> guard(handleLock_);
    // Closing makes a WinINet call blocked on another thread fail.
    for (HINTERNET* h : {&requestHandle_, &connection_, &session_}) {
        if (*h) {
            ::InternetCloseHandle(*h);
            *h = nullptr;
        }
    }
}

CJOVHttp::CJOVHttp(const JOVHttpTextSettings& text) : text_(text) {}

CJOVHttp::~CJOVHttp() {
    // Copied under the lock and removed outside it, because RemoveRequest takes lock_ itself.
    std::vector<CJOVHttpRequest*> active;
    {
        std::lock_guard<std::mutex> guard(lock_);
        active = requests_;
    }
    for (CJOVHttpRequest* request : active) {
        RemoveRequest(request);
    }
    // Requests whose posted messages never arrived are freed here.
    for (CJOVHttpRequest* request : retired_) {
        delete request;
    }
}

void CJOVHttp::OnRequestProgress(std::int64_t, CJOVHttpRequest*) {}

bool CJOVHttp::Request(int id, const std::wstring& url, const std::wstring& extraHeaders) {
    // Built with new because the constructor is private and reachable only through the friend
    // declaration.
    auto request = std::unique_ptr<CJOVHttpRequest>(new CJOVHttpRequest);
    request->id_ = id;
    request->url_ = url;
    request->extraHeaders_ = extraHeaders;
    request->verb_ = L"GET";
    request->charsetName_ = text_.charsetName;
    request->codePage_ = text_.codePage;
    return Start(std::move(request));
}

bool CJOVHttp::Download(const std::wstring& url, const std::wstring& filePath,
                        const std::wstring& postData, const std::wstring& charsetName) {
    auto request = std::unique_ptr<CJOVHttpRequest>(new CJOVHttpRequest);
    request->id_ = kJOVHttpDownloadId;
    request->url_ = url;
    request->postData_ = postData;
    request->verb_ = postData.empty() ? L"GET" : L"POST";
    request->charsetName_ = charsetName;
    request->codePage_ = kJOVHttpDownloadCodePage;
    request->isDownload_ = true;
    request->filePath_ = filePath;
    return Start(std::move(request));
}

bool CJOVHttp::Start(std::unique_ptr<CJOVHttpRequest> owned) {
    CJOVHttpRequest* request = owned.get();
    request->owner_ = GetOwnerWindow();
    // Set before the id check; a duplicate request is freed when `owned` goes out of scope on the
    // false return.
    request->running_ = true;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const CJOVHttpRequest* active : requests_) {
            if (active->id_ == request->id_) {
                // Nothing is posted here, so the caller learns of the duplicate only from this
                // return value.
                return false;
            }
        }
        requests_.push_back(owned.release());
    }

    // An auto-reset event, created before anything can fail so that every
    // outcome signals it.
    const std::wstring eventName = JOVHttpDoneEventName(reinterpret_cast<std::uintptr_t>(request));
    // A named event that already exists is opened with its current state, hence the explicit
    // reset.
    request->doneEvent_.Reset(::CreateEventW(nullptr, FALSE, FALSE, eventName.c_str()));
    if (request->doneEvent_.Valid()) {
        ::ResetEvent(request->doneEvent_.Get());
    }
    // Every failure after the request joins the list still returns true: the status arrives as a
    // completion message and the owner removes the request as usual. No worker exists, so
    // RemoveRequest has no thread to wait for.
    auto fail = [request](int status) {
        request->running_ = false;
        if (request->doneEvent_.Valid()) {
            ::SetEvent(request->doneEvent_.Get());
        }
        PostToOwner(request, request->owner_, request->pendingMessages_, kJOVHttpMsgComplete,
                    static_cast<WPARAM>(status), true, request->removed_);
        return true;
    };

    // Each buffer has room for its maximum plus the terminator, matching the lengths given to
    // InternetCrackUrlW.
    wchar_t host[kHostMax + 1] = {};
    wchar_t path[kPathMax + 1] = {};
    wchar_t extra[kPathMax + 1] = {};
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = host;
    parts.dwHostNameLength = kHostMax + 1;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = kPathMax + 1;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = kPathMax + 1;
    // No ICU_ESCAPE: it would decode the caller's %xx escapes and change
    // what the query means; unsafe characters are encoded below instead.
    if (request->url_.empty() ||
        !::InternetCrackUrlW(request->url_.c_str(), static_cast<DWORD>(request->url_.size()), 0,
                             &parts) ||
        host[0] == L'\0' ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
        return fail(kJOVHttpBadUrl);
    }
    // The query (extra info) is sent as part of the path. Escaping can triple a character, so the
    // length limit is checked afterwards.
    std::wstring urlPath = EscapeJOVHttpPath(std::wstring(path) + extra);
    if (urlPath.empty()) {
        urlPath = L"/";
    }
    if (urlPath.size() > kPathMax) {
        return fail(kJOVHttpBadUrl);
    }
    request->scheme_ = parts.nScheme;
    request->host_ = host;
    request->urlPath_ = std::move(urlPath);
    request->port_ = parts.nPort;

    HINTERNET session =
        ::InternetOpenW(kJOVHttpUserAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    // The request is already listed, so the session goes through Adopt like the handles the worker
    // opens.
    if (!session || !request->Adopt(&CJOVHttpRequest::session_, session)) {
        return fail(kJOVHttpSessionFailed);
    }

    // Suspended until its handle is stored: once running, the worker may
    // finish and the owner remove the request before this thread goes on.
    HANDLE thread =
        ::CreateThread(nullptr, 0, &CJOVHttp::WorkerMain, request, CREATE_SUSPENDED, nullptr);
    if (!thread) {
        return fail(kJOVHttpThreadFailed);
    }
    // Kept so that removal can wait until the thread has left this code,
    // which matters when the engine lives in a DLL that is unloaded next.
    request->thread_.Reset(thread);
    ::ResumeThread(thread);
    return true;
}

DWORD WINAPI CJOVHttp::WorkerMain(void* param) {
    auto* request = static_cast<CJOVHttpRequest*>(param);

    // Returns a status for the owner or kCancelled; WorkerMain posts nothing for kCancelled.
    auto exchange = [request]() -> int {
        HINTERNET session;
        {
            std::lock_guard<std::mutex> guard(request->handleLock_);
            session = request->session_;
        }
        // A null session means removal has already closed the handles.
        if (!session) {
            return kCancelled;
        }
        HINTERNET connection = ::InternetConnectW(session, request->host_.c_str(), request->port_,
                                                  nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        if (!connection) {
            // A call that failed because removal closed a handle counts as cancelled, not as an
            // error.
            return request->removed_ ? kCancelled : kJOVHttpConnectFailed;
        }
        if (!request->Adopt(&CJOVHttpRequest::connection_, connection)) {
            return kCancelled;
        }

        static const wchar_t* kAccept[] = {L"*/*", nullptr};
        DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
        if (request->scheme_ == INTERNET_SCHEME_HTTPS) {
            flags |= INTERNET_FLAG_SECURE;
        }
        HINTERNET handle =
            ::HttpOpenRequestW(connection, request->verb_.c_str(), request->urlPath_.c_str(),
                               nullptr, nullptr, kAccept, flags, 0);
        if (!handle) {
            return request->removed_ ? kCancelled : kJOVHttpOpenRequestFailed;
        }
        if (!request->Adopt(&CJOVHttpRequest::requestHandle_, handle)) {
            return kCancelled;
        }

        const std::wstring headers =
            BuildJOVHttpHeaders(request->charsetName_, request->extraHeaders_);
        // The body is encoded as its Content-Type declares it.
        std::string body = ToCodePage(request->postData_,
                                      JOVHttpCodePageForCharset(request->charsetName_, CP_ACP));
        if (!::HttpSendRequestW(handle, headers.c_str(), static_cast<DWORD>(headers.size()),
                                body.empty() ? nullptr : body.data(),
                                static_cast<DWORD>(body.size()))) {
            return request->removed_ ? kCancelled : kJOVHttpSendFailed;
        }

        DWORD code = 0;
        DWORD size = sizeof(code);
        if (!::HttpQueryInfoW(handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size,
                              nullptr) ||
            code != HTTP_STATUS_OK) {
            return request->removed_ ? kCancelled : kJOVHttpNotOk;
        }
        char length[32] = {};
        // The narrow query writes the digits without a terminator into at most 31 bytes; size then
        // holds their count.
        size = sizeof(length) - 1;
        if (::HttpQueryInfoA(handle, HTTP_QUERY_CONTENT_LENGTH, length, &size, nullptr)) {
            request->contentLength_ = ParseJOVHttpContentLength(std::string_view(length, size));
        }

        const HWND owner = request->owner_;
        JOVHttpBodyReader reader;
        reader.read = [handle](char* buffer, std::size_t want, std::size_t& got) {
            DWORD n = 0;
            const BOOL ok = ::InternetReadFile(handle, buffer, static_cast<DWORD>(want), &n);
            got = n;
            return ok != FALSE;
        };
        reader.progress = [request, owner](std::int64_t received) {
            // Progress is not worth waiting for: a full queue drops it, and pendingMessages_ is
            // not raised for a dropped post.
            PostToOwner(request, owner, request->pendingMessages_, kJOVHttpMsgProgress,
                        static_cast<WPARAM>(received), false, request->removed_);
        };

        if (!request->isDownload_) {
            // A reply announced beyond the limit is not read at all.
            if (request->contentLength_ > static_cast<std::int64_t>(kJOVHttpTextMax)) {
                // An unannounced length (0) is not caught here; AppendJOVHttpText then stops the
                // read at the same limit.
                return kJOVHttpReadFailed;
            }
            std::string bytes;
            reader.sink = [&bytes](const char* data, std::size_t n) {
                return AppendJOVHttpText(bytes, data, n);
            };
            const JOVHttpReadEnd end =
                ReadJOVHttpBody(reader, kJOVHttpTextPiece, request->contentLength_,
                                request->keepReading_, request->received_);
            if (end == JOVHttpReadEnd::kCancelled) {
                return kCancelled;
            }
            if (end != JOVHttpReadEnd::kComplete) {
                return kJOVHttpReadFailed;
            }
            // The body is decoded with the client's code page, not with the charset that was sent.
            request->result_ = FromCodePage(bytes, request->codePage_);
            return kJOVHttpOk;
        }

        // Each directory level is created in turn; a level that already exists fails, and failures
        // are ignored.
        for (const std::wstring& dir : JOVHttpDirectoriesFor(request->filePath_)) {
            ::CreateDirectoryW(dir.c_str(), nullptr);
        }
        win::Handle file(::CreateFileW(request->filePath_.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                       nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid()) {
            request->result_ = kJOVHttpCreateFileFailedText;
            return kJOVHttpCreateFileFailed;
        }
        reader.sink = [&file](const char* data, std::size_t n) {
            DWORD written = 0;
            return ::WriteFile(file.Get(), data, static_cast<DWORD>(n), &written, nullptr) &&
                   written == n;
        };
        const JOVHttpReadEnd end =
            ReadJOVHttpBody(reader, kJOVHttpDownloadPiece, request->contentLength_,
                            request->keepReading_, request->received_);
        // Closed before the completion is posted, so the owner finds the file finished; a failed
        // or cancelled download leaves its partial file in place.
        file.Reset();
        if (end == JOVHttpReadEnd::kCancelled) {
            return kCancelled;
        }
        if (end != JOVHttpReadEnd::kComplete) {
            return kJOVHttpReadFailed;
        }
        request->result_ = request->filePath_;
        return kJOVHttpOk;
    };

    const int status = exchange();
    request->running_ = false;
    ::SetEvent(request->doneEvent_.Get());
    if (status != kCancelled && !request->removed_) {
        PostToOwner(request, request->owner_, request->pendingMessages_, kJOVHttpMsgComplete,
                    static_cast<WPARAM>(status), true, request->removed_);
    }
    return 0;
}

void CJOVHttp::RemoveRequest(CJOVHttpRequest* request) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = std::find(requests_.begin(), requests_.end(), request);
        if (it == requests_.end()) {
            return;
        }
        requests_.erase(it);
    }
    {
        std::lock_guard<std::mutex> guard(request->handleLock_);
        request->removed_ = true;
    }
    // Ending the read loop and closing the handles together unblock a worker inside either
    // ReadJOVHttpBody or a WinINet call.
    request->keepReading_ = 0;
    request->CloseInternetHandles();
    if (request->thread_.Valid()) {
        ::WaitForSingleObject(request->thread_.Get(), INFINITE);
    }
    // Checked only after the worker has ended, so no new message can be posted for this request.
    if (request->pendingMessages_ == 0) {
        delete request;
        return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    retired_.push_back(request);
}

bool CJOVHttp::HandleHttpMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kJOVHttpMsgComplete && message != kJOVHttpMsgProgress) {
        return false;
    }
    // lParam is only compared against the lists before it is used, so an address that is in
    // neither is never dereferenced.
    auto* request = reinterpret_cast<CJOVHttpRequest*>(lParam);
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (std::find(requests_.begin(), requests_.end(), request) == requests_.end()) {
            auto it = std::find(retired_.begin(), retired_.end(), request);
            if (it == retired_.end()) {
                return false;
            }
            // A message that was queued before its request was removed.
            if (--request->pendingMessages_ == 0) {
                retired_.erase(it);
                delete request;
            }
            return true;
        }
    }
    // Lowered before the handler runs, so a RemoveRequest inside OnRequestComplete sees no pending
    // message and frees the request at once.
    --request->pendingMessages_;
    if (message == kJOVHttpMsgComplete) {
        // Handlers run outside lock_, since they may call RemoveRequest or start requests.
        OnRequestComplete(static_cast<int>(wParam), request);
    } else {
        OnRequestProgress(static_cast<std::int64_t>(wParam), request);
    }
    return true;
}
