// Creates the numbered modules on demand, starts them, receives their
// replies on the transport's threads and hands each finished module to the
// window through "EventResponserDispathMsg".
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "modules/EventResponser.h"
#include "modules/Module.h"
#include "modules/ModuleFactory.h"
#include "base/ThreadLock.h"
#include "net/HttpCommunicate.h"

class CModuleManager : public Utils::IHttpObserver {
public:
    CModuleManager();
    CModuleManager(const CModuleManager&) = delete;
    CModuleManager& operator=(const CModuleManager&) = delete;
    // Stops every request first, then destroys the modules, so no reply can
    // reach a module that is gone.
    virtual ~CModuleManager();

    int OnHttpProgress(Utils::CHttpCommunicate* request, int step) override;
    int OnHttpFailed(Utils::CHttpCommunicate* request, int id) override;
    int OnHttpCompleted(Utils::CHttpCommunicate* request, int id) override;

    void SetEventResponser(IEventResponser* responser) { responser_ = responser; }
    IEventResponser* GetEventResponser() const { return responser_; }
    void SetCreateOnDemand(bool create) { createOnDemand_ = create; }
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
    bool StartModule(int id);
    bool PostModuleEvent(int id, LPARAM extra);
    void ClearModules();

    Utils::CHttpManager& HttpManager() { return http_; }

private:
    // The live module of that id, never created (used on request threads).
    IModule* FindModule(int id);
    int Deliver(int id, const char* reply);

    IEventResponser* responser_ = nullptr;
    bool createOnDemand_ = false;
    ModuleCreator factory_ = &CreateModule;
    Utils::ThreadLock modulesLock_;
    std::vector<std::unique_ptr<IModule>> modules_;
    Utils::CHttpManager http_;
};

// The window's handling of "EventResponserDispathMsg": its reaction, then
// the successor when the module ended with code 1 or 2.
void DispatchModuleEvent(IEventResponser* responser, WPARAM wp, LPARAM lp);
