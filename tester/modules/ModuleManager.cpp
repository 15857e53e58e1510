#include "modules/ModuleManager.h"

#include "modules/Messages.h"
#include "modules/ServerApi.h"

CModuleManager::CModuleManager() {
    http_.DefaultProxy().mode = Utils::PROXY_IE_SETTINGS;
}

CModuleManager::~CModuleManager() {
    http_.StopAll();
    ClearModules();
}

IModule* CModuleManager::FindModule(int id) {
    Utils::ScopedLock lock(modulesLock_);
    for (auto& module : modules_) {
        if (module->GetModuleId() == id) {
            return module.get();
        }
    }
    return nullptr;
}

IModule* CModuleManager::GetModule(int id) {
    if (IModule* module = FindModule(id)) {
        return module;
    }
    if (!createOnDemand_ || id < 1 || id >= MODULE_NONE) {
        return nullptr;
    }
    std::unique_ptr<IModule> created = factory_(id);
    if (!created) {
        return nullptr;
    }
    created->SetManager(this);
    Utils::ScopedLock lock(modulesLock_);
    modules_.push_back(std::move(created));
    return modules_.back().get();
}

bool CModuleManager::StartModule(int id) {
    if (id == 0 || id == MODULE_NONE) {
        return false;
    }
    IModule* module = GetModule(id);
    if (!module) {
        return false;
    }
    std::wstring url = module->GetRequestUrl();
    if (url.empty()) {
        return false;
    }
    auto* request = new Utils::CHttpCommunicate(L"POST", url);
    std::string body = tester::WideToUtf8(module->GetRequestBody());
    request->SetRequestBody(body.data(), static_cast<std::uint32_t>(body.size()));
    request->SetObserver(this, id);
    request->SetProxyMode(Utils::PROXY_IE_SETTINGS);
    request->LoadIeProxySettings();
    return http_.AddRequest(request);
}

bool CModuleManager::PostModuleEvent(int id, LPARAM extra) {
    if (!responser_) {
        return false;
    }
    IModule* module = GetModule(id);
    if (!module) {
        return false;
    }
    return ::PostMessageW(responser_->GetEventWindow(), tester::EventResponserDispathMsg(),
                          reinterpret_cast<WPARAM>(module), extra) != FALSE;
}

void CModuleManager::ClearModules() {
    Utils::ScopedLock lock(modulesLock_);
    modules_.clear();
}

int CModuleManager::OnHttpProgress(Utils::CHttpCommunicate*, int) {
    return 0;
}

int CModuleManager::Deliver(int id, const char* reply) {
    IModule* module = FindModule(id);
    if (!module) {
        return 0;
    }
    IModule* target = FindModule(module->GetResultTargetId());
    if (!target) {
        return 0;
    }
    target->ParseReply(reply);
    if (responser_) {
        ::PostMessageW(responser_->GetEventWindow(), tester::EventResponserDispathMsg(),
                       reinterpret_cast<WPARAM>(target), 0);
    }
    return 1;
}

int CModuleManager::OnHttpFailed(Utils::CHttpCommunicate*, int id) {
    return Deliver(id, "");
}

int CModuleManager::OnHttpCompleted(Utils::CHttpCommunicate* request, int id) {
    const Utils::CMemBuffer& body = request->GetResponseBody();
    return Deliver(id, body.HasBlock() ? reinterpret_cast<const char*>(body.Data()) : nullptr);
}

void DispatchModuleEvent(IEventResponser* responser, WPARAM wp, LPARAM lp) {
    auto* module = reinterpret_cast<IModule*>(wp);
    if (!responser || !module) {
        return;
    }
    responser->OnModuleEvent(module, lp);
    int code = module->GetResultCode();
    if ((code == RESULT_OK || code == RESULT_OK_GUEST) && module->GetManager()) {
        module->GetManager()->StartModule(responser->GetNextModule(module));
    }
}
