/*
 * Ties the module table to the HTTP transport and the window. StartModule creates a module when
 * allowed, opens a new run and sends its command; the transport's callbacks, on request threads,
 * pass each reply to the table, which decodes it and posts its ticket. On the UI thread
 * DispatchModuleEvent takes the reply in and starts the successor. The responder pointer and the
 * closing and creation flags are atomics because request and worker threads read them.
 */
#include "modules/ModuleManager.h"

#include "app/Log.h"
#include "modules/Messages.h"
#include "modules/ServerApi.h"

namespace {

constexpr wchar_t kLogger[] = L"ModuleManager";

}  // namespace

CModuleManager::CModuleManager() {
    // Sets the transport's default proxy mode; each request in StartModule also sets this mode and
    // loads the IE settings itself.
    http_.DefaultProxy().mode = Utils::PROXY_IE_SETTINGS;
}

CModuleManager::~CModuleManager() {
    // Cut off first: from here on no worker posts an event or creates a
    // module, so nothing a worker does while it is being stopped waits for
    // the UI thread or for the table.
    closing_.store(true);
    createOnDemand_.store(false);
    SetEventResponser(nullptr);
    http_.StopAll();
    modules_.StopWork();
    ClearModules();
}

void CModuleManager::SetEventResponser(IEventResponser* responser) {
    responser_.store(responser);
}

IModule* CModuleManager::FindModule(int id) {
    return modules_.Find(id);
}

IModule* CModuleManager::GetModule(int id) {
    if (IModule* module = FindModule(id)) {
        return module;
    }
    // Ids outside 1 to 19 never reach the factory; with creation off, only a module already in the
    // table is returned.
    if (!createOnDemand_.load() || id < 1 || id >= MODULE_NONE) {
        return nullptr;
    }
    std::unique_ptr<IModule> created = factory_(id);
    if (!created) {
        return nullptr;
    }
    // Set before the module enters the table, so any thread that finds it under the table's lock
    // also finds its manager set.
    created->SetManager(this);
    return modules_.Add(std::move(created));
}

StartResult CModuleManager::StartModule(int id) {
    if (id == 0 || id == MODULE_NONE) {
        return StartResult::NoModule;
    }
    IModule* module = GetModule(id);
    if (!module) {
        return StartResult::NoModule;
    }
    // Checked before GetRequestUrl, which starts a thread-driven module.
    if (modules_.IsRunning(id)) {
        return StartResult::AlreadyRunning;
    }
    // Events of a thread-driven module's earlier run are stale from here on.
    if (KindOfModule(id) == ModuleKind::Thread) {
        // Done before GetRequestUrl, which starts the workers, so their first event already
        // carries the new run.
        modules_.BeginRun(id);
    }
    std::wstring url = module->GetRequestUrl();
    // A thread-driven module returns an empty URL after starting itself, so it ends here and never
    // enters the running set.
    if (url.empty()) {
        return StartResult::NoRequest;
    }
    // BeginRequest also advances the run, so a reply to an earlier request no longer matches; a
    // second caller that got past IsRunning at the same time is stopped here.
    if (!modules_.BeginRequest(id)) {
        return StartResult::AlreadyRunning;
    }
    auto request = std::make_unique<Utils::CHttpCommunicate>(L"POST", url);
    std::string body = tester::WideToUtf8(module->GetRequestBody());
    // The body goes out as UTF-8; a module with an empty body sends zero bytes.
    request->SetRequestBody(body.data(), static_cast<std::uint32_t>(body.size()));
    // The module id travels with the request and comes back as the id argument of OnHttpCompleted
    // and OnHttpFailed.
    request->SetObserver(this, id);
    request->SetProxyMode(Utils::PROXY_IE_SETTINGS);
    request->LoadIeProxySettings();
    if (!http_.AddRequest(std::move(request))) {
        // Leaving the running set lets the module be started again; the run stays advanced.
        modules_.EndRequest(id);
        LogErrorTo(kLogger, L"命令失败：%s，请求未能启动", url.c_str());
        return StartResult::NotSent;
    }
    return StartResult::Started;
}

bool CModuleManager::PostModuleEvent(int id, LPARAM extra) {
    IEventResponser* responser = responser_.load();
    // Checked on each call, so once the destructor sets closing_ or clears the responder no new
    // message is posted.
    if (closing_.load() || !responser) {
        return false;
    }
    // GetModule may create the module here when creation is on, so the posted ticket names a
    // module in the table.
    if (!GetModule(id)) {
        return false;
    }
    // The ticket is the run current now, so if the module starts anew before the window reads the
    // message, the event is dropped as stale.
    return ::PostMessageW(responser->GetEventWindow(), tester::EventResponserDispathMsg(),
                          PackModuleTicket(modules_.CurrentTicket(id)), extra) != FALSE;
}

bool CModuleManager::Announce(int id, EnvironmentNotice notice) {
    IEventResponser* responser = responser_.load();
    if (closing_.load() || !responser) {
        return false;
    }
    HWND window = responser->GetEventWindow();
    // The table queues the notice and posts under its lock, and takes the notice back out when
    // posting fails.
    return modules_.DeliverNotice(id, std::move(notice), [window](const ModuleTicket& ticket) {
        return ::PostMessageW(window, tester::EventResponserDispathMsg(), PackModuleTicket(ticket),
                              0) != FALSE;
    });
}

CModuleTable::NoticeArrival CModuleManager::TakeNotice(WPARAM wp, EnvironmentNotice* notice) {
    ModuleTicket ticket = UnpackModuleTicket(wp);
    CModuleTable::NoticeArrival arrival = modules_.TakeNotice(ticket, notice);
    // None is not logged: the message then carries a module event rather than a notice.
    if (arrival == CModuleTable::NoticeArrival::Dropped) {
        LogDebugTo(kLogger, L"notice of module %d, run %u dropped: stale", ticket.moduleId,
                   ticket.run);
    }
    return arrival;
}

void CModuleManager::ClearModules() {
    modules_.Clear();
}

int CModuleManager::OnHttpProgress(Utils::CHttpCommunicate*, int) {
    return 0;
}

int CModuleManager::Deliver(int id, const char* reply, bool* parsed) {
    // Once the destructor sets closing_, replies are neither decoded nor posted.
    if (closing_.load()) {
        return 0;
    }
    CModuleTable::PostEvent post;
    // Without a responder `post` stays empty, and the table then applies the reply at once on this
    // request thread instead of queuing it.
    if (IEventResponser* responser = responser_.load()) {
        HWND window = responser->GetEventWindow();
        post = [window](const ModuleTicket& ticket) {
            return ::PostMessageW(window, tester::EventResponserDispathMsg(),
                                  PackModuleTicket(ticket), 0) != FALSE;
        };
    }
    // 1 whenever the table found a target for the id, even when the reply turned out stale and was
    // discarded.
    return modules_.DeliverReply(id, reply, post, parsed) ? 1 : 0;
}

int CModuleManager::OnHttpFailed(Utils::CHttpCommunicate* request, int id) {
    // One line per failed command, whatever the threshold below ERROR.
    if (DWORD status = request->GetStatusCode()) {
        LogErrorTo(kLogger, L"命令失败：%s，HTTP %lu", request->GetUrl().c_str(), status);
    } else {
        LogErrorTo(kLogger, L"命令失败：%s，系统错误 %lu", request->GetUrl().c_str(),
                   request->GetSystemError());
    }
    // A failure is delivered as an empty reply, which decodes to code 0, so the window still hears
    // of the module and no successor starts.
    return Deliver(id, "", nullptr);
}

int CModuleManager::OnHttpCompleted(Utils::CHttpCommunicate* request, int id) {
    const Utils::CMemBuffer& body = request->GetResponseBody();
    bool parsed = false;
    int delivered = Deliver(
        id, body.HasBlock() ? reinterpret_cast<const char*>(body.Data()) : nullptr, &parsed);
    // A reply that found no target, or that came while closing, returns 0 and is not logged here.
    if (delivered && !parsed) {
        LogErrorTo(kLogger, L"命令失败：%s，HTTP %lu，回复不是XML", request->GetUrl().c_str(),
                   request->GetStatusCode());
    }
    return delivered;
}

IModule* CModuleManager::TakeModuleEvent(WPARAM wp) {
    ModuleTicket ticket = UnpackModuleTicket(wp);
    CModuleTable::Arrival arrival = CModuleTable::Arrival::Unknown;
    IModule* module = modules_.TakeEvent(ticket, &arrival);
    if (!module) {
        LogDebugTo(kLogger, L"event of module %d, run %u dropped: %s", ticket.moduleId, ticket.run,
                   arrival == CModuleTable::Arrival::Stale ? L"stale" : L"unknown");
    }
    return module;
}

void DispatchModuleEvent(CModuleManager& manager, WPARAM wp, LPARAM lp) {
    // With no responder the message is ignored; a queued reply or notice for it stays in the table
    // until Clear.
    IEventResponser* responser = manager.GetEventResponser();
    if (!responser) {
        return;
    }
    EnvironmentNotice notice;
    // Notices are looked up first because notices and module events share the message and the
    // ticket form; None means this message is a module event.
    switch (manager.TakeNotice(wp, &notice)) {
        case CModuleTable::NoticeArrival::Taken:
            responser->OnEnvironmentNotice(UnpackModuleTicket(wp).moduleId, notice);
            return;
        case CModuleTable::NoticeArrival::Dropped:
            return;
        case CModuleTable::NoticeArrival::None:
            break;
    }
    IModule* module = manager.TakeModuleEvent(wp);
    if (!module) {
        return;
    }
    responser->OnModuleEvent(module, lp);
    int code = module->GetResultCode();
    if (code == RESULT_OK || code == RESULT_OK_GUEST) {
        // StartModule answers NoModule for 0 or 20, so a responder that names no successor ends
        // the chain here.
        manager.StartModule(responser->GetNextModule(module));
    }
}
