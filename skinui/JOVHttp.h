// The engine's asynchronous HTTP client for windowed code. Each request runs
// its whole exchange on a worker thread of its own with WinINet and reports
// to the owner window by posted messages: kJOVHttpMsgProgress (1526) per
// piece read and kJOVHttpMsgComplete (1525) once at the end. The owner routes
// both to HandleHttpMessage, which calls OnRequestProgress and
// OnRequestComplete on the owner's thread; the owner then reads the request
// and removes it.
#pragma once

#include <windows.h>

#include <wininet.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "JOVHttpCore.h"
#include "win/Holders.h"

// One exchange. It belongs to the CJOVHttp that started it until the owner
// removes it; the owner reads it only in its message handlers.
class CJOVHttpRequest {
public:
    CJOVHttpRequest(const CJOVHttpRequest&) = delete;
    CJOVHttpRequest& operator=(const CJOVHttpRequest&) = delete;
    ~CJOVHttpRequest();

    int GetId() const { return id_; }
    // Text requests: the decoded body. Downloads: the file path, or
    // kJOVHttpCreateFileFailedText when the file could not be created.
    // Meaningful once the completion message has arrived.
    const std::wstring& GetResult() const { return result_; }
    // The response's Content-Length, 0 when it had none.
    std::int64_t GetContentLength() const { return contentLength_; }
    // Bytes of the body read so far.
    std::int64_t GetReceived() const { return received_; }
    bool IsDownload() const { return isDownload_; }
    bool IsRunning() const { return running_; }
    const std::wstring& GetUrl() const { return url_; }
    const std::wstring& GetFilePath() const { return filePath_; }

private:
    friend class CJOVHttp;
    CJOVHttpRequest() = default;

    // Keeps a handle the worker opened, unless the request was removed
    // meanwhile: then the handle is closed and false returned.
    bool Adopt(HINTERNET CJOVHttpRequest::*slot, HINTERNET handle);
    void CloseInternetHandles();

    HWND owner_ = nullptr;
    int id_ = 0;
    std::wstring result_;
    std::atomic<int> keepReading_{1};
    std::atomic<std::int64_t> contentLength_{0};
    std::atomic<std::int64_t> received_{0};
    std::mutex handleLock_;
    HINTERNET session_ = nullptr;
    HINTERNET connection_ = nullptr;
    HINTERNET requestHandle_ = nullptr;
    win::Handle doneEvent_;
    win::Handle thread_;
    std::atomic<bool> running_{false};
    // Set by RemoveRequest: the worker then reports nothing more.
    std::atomic<bool> removed_{false};
    // Messages posted for this request and not yet handled by the client.
    std::atomic<int> pendingMessages_{0};
    std::wstring extraHeaders_;
    std::wstring url_;
    std::wstring postData_;
    std::wstring verb_;
    INTERNET_SCHEME scheme_ = INTERNET_SCHEME_UNKNOWN;
    std::wstring host_;
    std::wstring urlPath_;
    INTERNET_PORT port_ = 0;
    std::wstring charsetName_;
    unsigned codePage_ = 65001;
    bool isDownload_ = false;
    std::wstring filePath_;
};

class CJOVHttp {
public:
    // `text` says how this program's text requests declare and decode
    // their bodies (skinui::kJOVHttpPluginText or kJOVHttpUpdaterText).
    explicit CJOVHttp(const skinui::JOVHttpTextSettings& text = skinui::kJOVHttpPluginText);
    CJOVHttp(const CJOVHttp&) = delete;
    CJOVHttp& operator=(const CJOVHttp&) = delete;
    // Removes every request as RemoveRequest does.
    virtual ~CJOVHttp();

    // The window that receives the client's messages.
    virtual HWND GetOwnerWindow() = 0;
    // A request finished with `status` (skinui::JOVHttpStatus); the
    // override reads the request and then calls RemoveRequest.
    virtual void OnRequestComplete(int status, CJOVHttpRequest* request) = 0;
    // `received` bytes of the request's body have arrived.
    virtual void OnRequestProgress(std::int64_t received, CJOVHttpRequest* request);

    // A text GET. False, with nothing posted, while a request with the same
    // id is in the list; otherwise true and the outcome arrives as messages.
    bool Request(int id, const std::wstring& url, const std::wstring& extraHeaders = {});
    // A download into `filePath` (id kJOVHttpDownloadId); POST when postData
    // is not empty. False while a request with that id is in the list.
    bool Download(const std::wstring& url, const std::wstring& filePath,
                  const std::wstring& postData, const std::wstring& charsetName);
    // Cancels the request if it still runs, waits until its worker has
    // ended, and frees it. No handler is called for it afterwards. Nothing
    // happens for a request that is not in the list.
    void RemoveRequest(CJOVHttpRequest* request);

    // The owner's window procedure hands messages 1525 and 1526 here. True
    // when the message belonged to this client (handled or dropped as stale).
    bool HandleHttpMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    bool Start(std::unique_ptr<CJOVHttpRequest> request);
    static DWORD WINAPI WorkerMain(void* request);

    skinui::JOVHttpTextSettings text_;
    std::mutex lock_;
    std::vector<CJOVHttpRequest*> requests_;  // active, in creation order
    // Removed requests whose posted messages are still queued: kept until
    // those messages arrive, so a message never names a freed request.
    std::vector<CJOVHttpRequest*> retired_;
};
