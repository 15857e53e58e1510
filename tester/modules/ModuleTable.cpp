#include "modules/ModuleTable.h"

#include <algorithm>

IModule* CModuleTable::FindLocked(int id) const {
    for (const auto& module : modules_) {
        if (module->GetModuleId() == id) {
            return module.get();
        }
    }
    return nullptr;
}

IModule* CModuleTable::Find(int id) const {
    std::lock_guard<std::mutex> guard(lock_);
    return FindLocked(id);
}

IModule* CModuleTable::Add(std::unique_ptr<IModule> module) {
    std::lock_guard<std::mutex> guard(lock_);
    modules_.push_back(std::move(module));
    return modules_.back().get();
}

void CModuleTable::StopWork() {
    std::vector<IModule*> live;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto& module : modules_) {
            live.push_back(module.get());
        }
    }
    // Outside the lock: a worker that is being stopped may still look a
    // module up before it ends.
    for (IModule* module : live) {
        module->StopWork();
    }
}

void CModuleTable::Clear() {
    std::vector<std::unique_ptr<IModule>> gone;
    std::deque<PendingReply> dropped;
    {
        std::lock_guard<std::mutex> guard(lock_);
        gone.swap(modules_);
        dropped.swap(pending_);
        running_.clear();
    }
    // Destroyed outside the lock: a module's destructor waits for its worker
    // threads, and a worker that looks a module up takes the lock.
    dropped.clear();
    gone.clear();
}

bool CModuleTable::BeginRequest(int id) {
    std::lock_guard<std::mutex> guard(lock_);
    return running_.insert(id).second;
}

void CModuleTable::EndRequest(int id) {
    std::lock_guard<std::mutex> guard(lock_);
    running_.erase(id);
}

bool CModuleTable::IsRunning(int id) const {
    std::lock_guard<std::mutex> guard(lock_);
    return running_.count(id) != 0;
}

IModule* CModuleTable::DeliverReply(int id, const char* text, const PostEvent& post, bool* parsed) {
    // Held while decoding too: the UI thread must not destroy the target
    // meanwhile. ReadReply leaves the module itself untouched.
    std::lock_guard<std::mutex> guard(lock_);
    IModule* module = FindLocked(id);
    IModule* target = module ? FindLocked(module->GetResultTargetId()) : nullptr;
    if (!target) {
        running_.erase(id);
        return nullptr;
    }
    std::unique_ptr<ModuleReply> reply = target->ReadReply(text);
    if (parsed) {
        *parsed = reply->parsed;
    }
    if (!post) {
        target->ApplyReply(*reply);
        running_.erase(id);
        return target;
    }
    pending_.push_back(PendingReply{target, id, std::move(reply)});
    if (!post(target)) {
        pending_.pop_back();
        running_.erase(id);
    }
    return target;
}

IModule* CModuleTable::TakeEvent(const void* module) {
    std::lock_guard<std::mutex> guard(lock_);
    auto live = std::find_if(modules_.begin(), modules_.end(),
                             [module](const auto& m) { return m.get() == module; });
    if (live == modules_.end()) {
        return nullptr;
    }
    IModule* target = live->get();
    auto queued = std::find_if(pending_.begin(), pending_.end(),
                               [target](const PendingReply& p) { return p.target == target; });
    if (queued != pending_.end()) {
        target->ApplyReply(*queued->reply);
        running_.erase(queued->requestId);
        pending_.erase(queued);
    }
    return target;
}
