#include "ContentRequests.h"

#include <mutex>
#include <stdexcept>

#include "AdPanes.h"
#include "ContentFeed.h"
#include "ContentPanes.h"
#include "MainFrame.h"
#include "win/RunsUnderWine.h"

CContentRequests::CContentRequests(CMainFrame& frame, const plugin::PaneContext& context)
    : BaseThread(L"JOVFast content"), frame_(frame), context_(context) {
    frame_.SetHttpClient(this);
}

CContentRequests::~CContentRequests() {
    // The worker ends before anything it could touch goes away.
    StopAndJoin();
    frame_.SetHttpClient(nullptr);
}

HWND CContentRequests::GetOwnerWindow() {
    return frame_.GetHWND();
}

DWORD CContentRequests::Run() {
    if (RunWorkerTestSeam()) {
        return 0;
    }
    // The operator's content, requested once; the reply is read on the UI
    // thread (OnRequestComplete).
    const plugin::FeedConfig& feeds = context_.config.feeds;
    if (feeds.contentSource == plugin::kContentSourceJson) {
        Request(kContentJsonId, feeds.contentUrlPl);
    } else if (!feeds.contentUrl.empty()) {
        Request(kContentXmlId, feeds.contentUrl);
    }
    return 0;
}

namespace {

std::mutex& WorkerTestSeamLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

bool CContentRequests::RunWorkerTestSeam() {
    // Test seams, acting only under Wine: a worker that faults (with a lock
    // held or not), throws, waits until it is stopped, or reports whether
    // the lock a faulting worker held was released.
    if (!win::RunsUnderWine()) {
        return false;
    }
    wchar_t mode[32] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"NORVIX_PLUGIN_TEST_WORKER", mode, 32);
    if (length == 0 || length >= 32) {
        return false;
    }
    const std::wstring value = mode;
    if (value == L"access") {
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
    } else if (value == L"access-locked") {
        const std::lock_guard<std::mutex> held(WorkerTestSeamLock());
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
    } else if (value == L"lock-probe") {
        const bool free = WorkerTestSeamLock().try_lock();
        if (free) {
            WorkerTestSeamLock().unlock();
        }
        ::SetEnvironmentVariableW(L"NORVIX_PLUGIN_TEST_LOCK", free ? L"free" : L"held");
    } else if (value == L"throw") {
        throw std::runtime_error("test");
    } else if (value == L"wait") {
        while (!IsStopping()) {
            Wait(INFINITE);
        }
    } else {
        return false;
    }
    return true;
}

void CContentRequests::StartAccountCheck(const std::wstring& url) {
    Request(kAccountCheckId, url);
}

void CContentRequests::OnRequestComplete(int status, CJOVHttpRequest* request) {
    if (!request) {
        return;
    }
    const int id = request->GetId();
    const std::wstring body = request->GetResult();
    RemoveRequest(request);
    if (id == kAccountCheckId) {
        if (plugin::CFastStateManager* manager = context_.stateManager) {
            manager->OnAccountCheckDone(status == skinui::kJOVHttpOk, body);
        }
        return;
    }
    if (id != kContentXmlId && id != kContentJsonId) {
        return;
    }
    // Whatever the outcome the panes are asked to show the lists (then empty,
    // which creates nothing); nothing a reply holds may end the host.
    plugin::ContentLists lists;
    try {
        if (status == skinui::kJOVHttpOk) {
            lists = id == kContentXmlId
                        ? plugin::ReadXmlContent(body)
                        : plugin::ReadJsonContent(body, context_.config.feeds.contentMap);
        }
        ShowContent(&frame_, lists);
        ShowPictureContent(&frame_, lists);
    } catch (const std::exception&) {
        plugin::Trace(L"content: reply dropped");
    }
}
