// Creates the numbered modules on demand, starts them, receives their
// replies on the transport's threads and hands each finished module to the
// window through "EventResponserDispathMsg", whose WPARAM is the ticket of
// the module's run (PackModuleTicket) and never a pointer. A reply is
// decoded on its request thread and taken into the module on the UI thread
// when the event arrives with a ticket that is still current
// (CModuleTable); any other event is dropped and logged. The values the
// environment modules announce (Announce) travel the same way.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "modules/EventResponser.h"
#include "modules/Module.h"
#include "modules/ModuleFactory.h"
#include "modules/ModuleTable.h"
#include "net/HttpCommunicate.h"

// What StartModule did.
enum class StartResult {
    Started,         // the request is on its way
    NoModule,        // id 0 or 20, no module of that id, or creation is off
    NoRequest,       // a thread-driven module (it started itself) or no URL
    AlreadyRunning,  // the module's previous request has not been answered yet
    NotSent,         // the transport could not start the request
};

class CModuleManager : public Utils::IHttpObserver {
public:
    CModuleManager();
    CModuleManager(const CModuleManager&) = delete;
    CModuleManager& operator=(const CModuleManager&) = delete;
    // Cuts the manager off from its responder and from creating modules,
    // stops every request and every module's workers, then destroys the
    // modules, so no reply or event can reach a module that is gone and no
    // worker waits for the table while it is being cleared.
    virtual ~CModuleManager();

    int OnHttpProgress(Utils::CHttpCommunicate* request, int step) override;
    int OnHttpFailed(Utils::CHttpCommunicate* request, int id) override;
    int OnHttpCompleted(Utils::CHttpCommunicate* request, int id) override;

    void SetEventResponser(IEventResponser* responser);
    IEventResponser* GetEventResponser() const { return responser_.load(); }
    void SetCreateOnDemand(bool create) { createOnDemand_.store(create); }
    // Where new modules come from (CreateModule unless set).
    void SetModuleFactory(ModuleCreator factory) { factory_ = factory ? factory : &CreateModule; }

    // The live module of that id; created when missing and creation is on.
    IModule* GetModule(int id);
    template <typename T>
    T* GetModuleAs(int id) {
        return dynamic_cast<T*>(GetModule(id));
    }
    // The live module of that id, never created.
    template <typename T>
    T* FindModuleAs(int id) {
        return dynamic_cast<T*>(FindModule(id));
    }
    // Refuses (AlreadyRunning) while the module's previous request runs.
    StartResult StartModule(int id);
    bool PostModuleEvent(int id, LPARAM extra);
    // Any thread: queues `notice` under the current ticket of the live
    // module `id` and posts "EventResponserDispathMsg" with it. False when
    // closing, without a responder, or when the module is not the manager's.
    bool Announce(int id, EnvironmentNotice notice);
    // The notice of an arrived "EventResponserDispathMsg", if one is queued
    // under its ticket (Dropped, and logged, when its module is gone or
    // started anew). UI thread only.
    CModuleTable::NoticeArrival TakeNotice(WPARAM wp, EnvironmentNotice* notice);
    void ClearModules();
    // The module of an arrived "EventResponserDispathMsg" (WPARAM: the
    // ticket), with its reply taken in; null when the ticket is stale or
    // unknown. UI thread only.
    IModule* TakeModuleEvent(WPARAM wp);

    Utils::CHttpManager& HttpManager() { return http_; }

private:
    // The live module of that id, never created (used on request threads).
    IModule* FindModule(int id);
    int Deliver(int id, const char* reply, bool* parsed);

    // Read on request and worker threads.
    std::atomic<IEventResponser*> responser_{nullptr};
    std::atomic<bool> createOnDemand_{false};
    std::atomic<bool> closing_{false};
    ModuleCreator factory_ = &CreateModule;
    CModuleTable modules_;
    Utils::CHttpManager http_;
};

// The window's handling of "EventResponserDispathMsg" from `manager`: a
// queued notice goes to the responder's OnEnvironmentNotice; otherwise checks
// the event's ticket and takes its reply in, then the responder's reaction,
// then the successor when the module ended with code 1 or 2.
void DispatchModuleEvent(CModuleManager& manager, WPARAM wp, LPARAM lp);
