/*
 * Downloads every distinct picture address of one list on a worker thread and hands the bodies to
 * the UI thread through a map guarded by lock_. Start launches ThreadMain with a shared reference
 * to the job and a module reference. The worker runs Run, which calls Download for each new
 * address, stores the results in bodies_ and posts finishMessage with the generation to target.
 * Stop sets cancel_ and closes the open WinHTTP handles so that a blocked call fails. Adopt
 * registers each handle under the lock, or closes it at once when cancel_ is already set, so no
 * handle opened after Stop stays open.
 */
#include "media/JOVNetImgJob.h"

#include <winhttp.h>

#include <algorithm>
#include <memory>

#include "win/Thread.h"
#include "win/Trace.h"

using namespace skinui;

namespace {

// A picture that keeps trickling in is given up after this long.
constexpr DWORD kPictureDeadlineMs = 30000;
// Used for all four WinHTTP session timeouts: resolve, connect, send and receive.
constexpr int kWinHttpTimeoutMs = 10000;

// How long the UI thread waits for a cancelled worker. Closing its request
// ends a blocked call at once on Windows; where it does not (Wine keeps a
// read waiting until its timeout), the worker is let go: it owns its job and
// a reference to this module, and ends by itself within the WinHTTP timeouts.
constexpr DWORD kWorkerStopWaitMs = 1000;

// Reaches the new thread as a raw pointer and is owned by ThreadMain from then on, so the job
// outlives Stop and the module stays loaded until the worker exits.
struct ThreadStart {
    std::shared_ptr<CJOVNetImgJob> job;
    HMODULE module;
};

}  // namespace

void CJOVNetImgJob::Start() {
    // Without the unchanged-refcount flag, GetModuleHandleExW adds a reference to the module that
    // holds ThreadMain; the worker gives it back as it exits, or this method does when no thread
    // starts.
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<const wchar_t*>(&CJOVNetImgJob::ThreadMain), &module);
    // shared_from_this needs the job to be held by a std::shared_ptr already; otherwise it throws
    // std::bad_weak_ptr.
    auto start = std::make_unique<ThreadStart>(ThreadStart{shared_from_this(), module});
    thread_.Reset(::CreateThread(nullptr, 0, &CJOVNetImgJob::ThreadMain, start.get(), 0, nullptr));
    if (thread_.Valid()) {
        start.release();  // the thread's now
        return;
    }
    // Without a worker an empty map is handed over, so the TakeBodies call that follows the posted
    // message returns an empty rotation rather than nothing.
    win::TraceFailure(L"skinui", L"CreateThread (picture download)");
    if (module) {
        ::FreeLibrary(module);
    }
    {
        CJOVAutoLock guard(lock_);
        bodies_.emplace();  // an empty rotation
    }
    if (target) {
        ::PostMessageW(target, finishMessage, generation, 0);
    }
}

void CJOVNetImgJob::Stop() {
    // Setting cancel_ first means any handle adopted after this point is closed by Adopt, and Run
    // and the read loop stop at their next check.
    cancel_ = true;
    CloseHandles();
    if (thread_.Valid()) {
        ::WaitForSingleObject(thread_.Get(), kWorkerStopWaitMs);
        thread_.Reset();
    }
}

std::optional<CJOVNetImgJob::Bodies> CJOVNetImgJob::TakeBodies() {
    CJOVAutoLock guard(lock_);
    // Moving out of an optional leaves it engaged with a moved-from map, so the reset is what
    // makes a second call return nothing.
    std::optional<Bodies> taken = std::move(bodies_);
    bodies_.reset();
    return taken;
}

DWORD WINAPI CJOVNetImgJob::ThreadMain(void* param) {
    HMODULE module = nullptr;
    try {
        // Owning the start block from here frees it even when Run throws.
        std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(param));
        module = start->module;
        win::NameCurrentThread(L"skinui pictures");
        start->job->Run();
    } catch (...) {
        // Nothing is handed over; the control stays on its loading picture.
        win::TraceException(L"skinui", L"picture download worker");
    }
    ::FreeLibraryAndExitThread(module, 0);
    return 0;
}

bool CJOVNetImgJob::Adopt(void* handle, int slot) {
    // Holding the lock keeps this from interleaving with CloseHandles: either the handle is stored
    // and later closed by CloseHandles, or it is closed here and the caller must drop it.
    CJOVAutoLock guard(lock_);
    if (cancel_) {
        ::WinHttpCloseHandle(handle);
        return false;
    }
    handles_[slot] = handle;
    return true;
}

void CJOVNetImgJob::CloseHandles() {
    CJOVAutoLock guard(lock_);
    // Closes the request, then the connection, then the session, so children go before their
    // parent; each slot is nulled, so a later call closes nothing twice.
    for (int slot = 2; slot >= 0; --slot) {
        if (handles_[slot]) {
            ::WinHttpCloseHandle(handles_[slot]);
            handles_[slot] = nullptr;
        }
    }
}

void CJOVNetImgJob::Run() {
    std::map<std::wstring, std::vector<unsigned char>> fetched;
    for (const NetImgEntry& e : entries) {
        if (cancel_) {
            return;
        }
        // A duplicate address reuses the first result, and a failed download is stored as an empty
        // body, so it is not retried either.
        if (fetched.count(e.img) != 0) {
            continue;  // one download per address
        }
        auto body = Download(e.img);
        fetched.emplace(e.img, body ? std::move(*body) : std::vector<unsigned char>());
    }
    {
        CJOVAutoLock guard(lock_);
        // Checked again under the lock: after Stop nothing is handed over and no message is
        // posted, so TakeBodies keeps returning nothing.
        if (cancel_) {
            return;
        }
        // Every address now has an entry, which is empty when its download failed.
        bodies_ = std::move(fetched);
    }
    if (target) {
        ::PostMessageW(target, finishMessage, generation, 0);
    }
}

std::optional<std::vector<unsigned char>> CJOVNetImgJob::Download(const std::wstring& address) {
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    // A length of -1 with a null pointer makes WinHttpCrackUrl point each component into address
    // instead of copying it.
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    // Addresses longer than 4096 characters, unparsable ones, schemes other than http and https,
    // and empty hosts are refused before any handle is opened.
    if (address.size() > 4096 ||
        !::WinHttpCrackUrl(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) ||
        parts.dwHostNameLength == 0) {
        return std::nullopt;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath ? parts.lpszUrlPath : L"", parts.dwUrlPathLength);
    if (parts.lpszExtraInfo) {
        path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    }
    if (path.empty()) {
        path = L"/";
    }

    std::optional<std::vector<unsigned char>> outcome;
    HINTERNET session = ::WinHttpOpen(L"AAA", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                      WINHTTP_NO_PROXY_BYPASS, 0);
    // A session that Adopt refuses is already closed. Once adopted, every handle is closed by
    // CloseHandles at the end, so later failures here only leave request null.
    if (!session || !Adopt(session, 0)) {
        return std::nullopt;
    }
    ::WinHttpSetTimeouts(session, kWinHttpTimeoutMs, kWinHttpTimeoutMs, kWinHttpTimeoutMs,
                         kWinHttpTimeoutMs);
    HINTERNET connection = ::WinHttpConnect(session, host.c_str(), parts.nPort, 0);
    HINTERNET request = nullptr;
    if (connection && Adopt(connection, 1)) {
        // WINHTTP_FLAG_REFRESH has the request go to the server rather than to a cached copy.
        DWORD flags = WINHTTP_FLAG_REFRESH;
        if (parts.nScheme == INTERNET_SCHEME_HTTPS) {
            flags |= WINHTTP_FLAG_SECURE;
        }
        request = ::WinHttpOpenRequest(connection, L"GET", path.c_str(), L"HTTP/1.1",
                                       WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
        if (request && !Adopt(request, 2)) {
            request = nullptr;
        }
    }
    if (request &&
        ::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                             0, 0) &&
        ::WinHttpReceiveResponse(request, nullptr)) {
        // If the status query fails, status stays 0 and the read loop never runs.
        DWORD status = 0, size = sizeof(status);
        ::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                              WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                              WINHTTP_NO_HEADER_INDEX);
        std::optional<std::uint64_t> declared;
        wchar_t lengthText[32] = {};
        DWORD lengthSize = sizeof(lengthText);
        // Only leading digits count, and parsing stops once the value reaches 2^40, far from
        // overflow. "2048" gives 2048, while a missing or non-numeric header leaves declared
        // empty.
        if (::WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH,
                                  WINHTTP_HEADER_NAME_BY_INDEX, lengthText, &lengthSize,
                                  WINHTTP_NO_HEADER_INDEX)) {
            std::uint64_t n = 0;
            bool digits = false;
            for (const wchar_t* p = lengthText; *p >= L'0' && *p <= L'9' && n < (1ull << 40); ++p) {
                n = n * 10 + static_cast<std::uint64_t>(*p - L'0');
                digits = true;
            }
            if (digits) {
                declared = n;
            }
        }
        std::vector<unsigned char> body;
        // A declared size over the limit skips reading altogether.
        bool overLimit = declared && *declared > kNetImgMaxPictureBytes;
        bool failed = false;
        const DWORD start = ::GetTickCount();
        while (status == 200 && !overLimit && !cancel_) {
            // The unsigned difference stays correct across the wrap of GetTickCount.
            if (::GetTickCount() - start > kPictureDeadlineMs) {
                failed = true;
                break;
            }
            DWORD available = 0;
            if (!::WinHttpQueryDataAvailable(request, &available)) {
                failed = true;
                break;
            }
            // Each read asks for between 1 KB and 64 KB; even with 0 bytes reported, 1024 are
            // requested so that the read can wait for data or report the end.
            const DWORD want = std::clamp<DWORD>(available, 1024, 65536);
            const std::size_t at = body.size();
            // The buffer never grows past the limit plus one byte, and that one extra byte is
            // enough to mark the body as over the limit. For example, 10 bytes short of the limit
            // with 1024 wanted, only 11 bytes are requested.
            if (at + want > kNetImgMaxPictureBytes + 1) {
                body.resize(kNetImgMaxPictureBytes + 1);
            } else {
                body.resize(at + want);
            }
            DWORD read = 0;
            if (!::WinHttpReadData(request, body.data() + at, static_cast<DWORD>(body.size() - at),
                                   &read)) {
                body.resize(at);
                failed = true;
                break;
            }
            body.resize(at + read);
            // A read of zero bytes is the end of the body.
            if (read == 0) {
                break;
            }
            if (body.size() > kNetImgMaxPictureBytes) {
                overLimit = true;
            }
        }
        // The final verdict on status, declared length, size and the over-limit flag comes from
        // AcceptPictureBody.
        if (!failed && !cancel_ && AcceptPictureBody(status, declared, body.size(), overLimit)) {
            outcome = std::move(body);
        }
    }
    // Empties all three slots, so the next address starts with none adopted.
    CloseHandles();
    return outcome;
}
