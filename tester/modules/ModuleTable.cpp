/*
 * Keeps the live modules, a run number per id, the ids with a request in flight and queues of
 * decoded replies and notices, all under one mutex. A ticket is an id with a run number; each new
 * request or thread run advances the run, so an event carrying an older ticket is dropped. Replies
 * are decoded outside the lock and queued until the UI thread applies them, and shared pointers
 * keep a module alive while it is being decoded for or stopped during a clear.
 */
#include "modules/ModuleTable.h"

#include <algorithm>

std::uintptr_t PackModuleTicket(const ModuleTicket& ticket) {
    // The id gets 8 bits and the run 24: id 7 with run 0x1000005 packs to 0x507, since the run
    // keeps only its low bits, 5.
    return (static_cast<std::uintptr_t>(ticket.run & 0xFFFFFFu) << 8) |
           static_cast<std::uintptr_t>(ticket.moduleId & 0xFF);
}

ModuleTicket UnpackModuleTicket(std::uintptr_t packed) {
    // Only those low 24 bits come back, so runs are compared modulo 2^24 in IsCurrentLocked.
    return ModuleTicket{static_cast<int>(packed & 0xFF),
                        static_cast<std::uint32_t>((packed >> 8) & 0xFFFFFFu)};
}

std::shared_ptr<IModule> CModuleTable::FindLocked(int id) const {
    for (const auto& module : modules_) {
        if (module->GetModuleId() == id) {
            return module;
        }
    }
    return nullptr;
}

// Run 0, which CurrentTicket gives for an id without an entry, is never current, nor is an id with
// no entry.
bool CModuleTable::IsCurrentLocked(const ModuleTicket& ticket) const {
    auto run = runs_.find(ticket.moduleId);
    // Compared as packed: a ticket carries the run's low 24 bits.
    return ticket.run != 0 && run != runs_.end() &&
           (run->second & 0xFFFFFFu) == (ticket.run & 0xFFFFFFu);
}

IModule* CModuleTable::Find(int id) const {
    std::lock_guard<std::mutex> guard(lock_);
    // The raw pointer outlives the lock and stays valid only while the table or another holder
    // keeps the module.
    return FindLocked(id).get();
}

IModule* CModuleTable::Add(std::unique_ptr<IModule> module) {
    std::lock_guard<std::mutex> guard(lock_);
    // A live module always has a current run, so run 0 is never current.
    std::uint32_t& run = runs_[module->GetModuleId()];
    if (run == 0) {
        run = 1;
    }
    modules_.push_back(std::move(module));
    return modules_.back().get();
}

void CModuleTable::StopWork() {
    std::vector<std::shared_ptr<IModule>> live;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Copying the shared pointers keeps each module alive even if Clear runs meanwhile.
        live = modules_;
    }
    // Outside the lock: a worker that is being stopped may still look a
    // module up before it ends.
    for (const auto& module : live) {
        module->StopWork();
    }
}

void CModuleTable::Clear() {
    std::vector<std::shared_ptr<IModule>> gone;
    std::deque<PendingReply> dropped;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Swapping empties the table under the lock; the modules and queued replies are released
        // after it.
        gone.swap(modules_);
        dropped.swap(pending_);
        notices_.clear();
        running_.clear();
        // Events already on their way belong to modules that are going.
        for (auto& [id, run] : runs_) {
            // For example a run of 4 becomes 5, so an event posted with run 4 is Stale even if the
            // module is created again.
            ++run;
        }
    }
    // Destroyed outside the lock: a module's destructor waits for its worker
    // threads, and a worker that looks a module up takes the lock.
    dropped.clear();
    gone.clear();
}

bool CModuleTable::BeginRequest(int id) {
    std::lock_guard<std::mutex> guard(lock_);
    // A duplicate id is refused without touching the run, so the ticket of the request in flight
    // stays current.
    if (!running_.insert(id).second) {
        return false;
    }
    // Each request gets a fresh run: the first request after Add moves run 1 to 2.
    ++runs_[id];
    return true;
}

void CModuleTable::EndRequest(int id) {
    std::lock_guard<std::mutex> guard(lock_);
    running_.erase(id);
}

bool CModuleTable::IsRunning(int id) const {
    std::lock_guard<std::mutex> guard(lock_);
    return running_.count(id) != 0;
}

void CModuleTable::BeginRun(int id) {
    std::lock_guard<std::mutex> guard(lock_);
    // An id never seen starts at 1 here, so even a run before Add has a nonzero run.
    ++runs_[id];
}

ModuleTicket CModuleTable::CurrentTicket(int id) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto run = runs_.find(id);
    return ModuleTicket{id, run == runs_.end() ? 0u : run->second};
}

IModule* CModuleTable::DeliverReply(int id, const char* text, const PostEvent& post, bool* parsed) {
    ModuleTicket ticket;
    std::shared_ptr<IModule> target;
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::shared_ptr<IModule> module = FindLocked(id);
        // The reply is decoded by, and later applied to, the result target, which may be another
        // module than the one that sent the request.
        target = module ? FindLocked(module->GetResultTargetId()) : nullptr;
        if (!target) {
            // With no target the request simply ends and nothing is posted.
            running_.erase(id);
            return nullptr;
        }
        auto run = runs_.find(id);
        // Taken now, so a restart while the reply is decoded makes this ticket stale below.
        ticket = ModuleTicket{id, run == runs_.end() ? 0u : run->second};
    }
    // Decoded without the lock: the UI thread is never held up by a reply.
    // The shared holder keeps the target alive meanwhile; ReadReply leaves
    // the module itself untouched.
    std::unique_ptr<ModuleReply> reply = target->ReadReply(text);
    if (parsed) {
        *parsed = reply->parsed;
    }
    std::lock_guard<std::mutex> guard(lock_);
    // Compared by pointer, so a module cleared and created again under the same id counts as gone.
    bool live = std::find(modules_.begin(), modules_.end(), target) != modules_.end();
    if (!live || !IsCurrentLocked(ticket)) {
        // Cleared, or the module started anew, while the reply was decoded.
        if (live) {
            running_.erase(id);
        }
        return target.get();
    }
    if (!post) {
        // Without a way to post, the module's fields change here on the request thread, under the
        // table's lock.
        target->ApplyReply(*reply);
        running_.erase(id);
        return target.get();
    }
    // Queued under the same lock as the post, so the message never reaches the UI thread ahead of
    // its reply.
    pending_.push_back(PendingReply{ticket, target->GetModuleId(), std::move(reply)});
    if (!post(ticket)) {
        // A failed post takes the reply back out and ends the request, so the module can be
        // started again.
        pending_.pop_back();
        running_.erase(id);
    }
    return target.get();
}

IModule* CModuleTable::TakeEvent(const ModuleTicket& ticket, Arrival* arrival) {
    Arrival ignored;
    // A null arrival pointer is allowed; the reason then goes to a local.
    Arrival& why = arrival ? *arrival : ignored;
    std::lock_guard<std::mutex> guard(lock_);
    auto queued = std::find_if(pending_.begin(), pending_.end(), [&ticket](const PendingReply& p) {
        return (PackModuleTicket(p.ticket) == PackModuleTicket(ticket));
    });
    if (queued != pending_.end()) {
        std::unique_ptr<ModuleReply> reply = std::move(queued->reply);
        int targetId = queued->targetId;
        // Removed even when stale, so no later message can take it.
        pending_.erase(queued);
        std::shared_ptr<IModule> target = FindLocked(targetId);
        if (!target || !IsCurrentLocked(ticket)) {
            why = Arrival::Stale;
            return nullptr;
        }
        target->ApplyReply(*reply);
        // Ends the request of the sender, whose id may differ from the target's.
        running_.erase(ticket.moduleId);
        why = Arrival::Reply;
        return target.get();
    }
    std::shared_ptr<IModule> module = FindLocked(ticket.moduleId);
    // No queued reply: a plain event from PostModuleEvent, valid while its run is current.
    if (module && IsCurrentLocked(ticket)) {
        why = Arrival::Event;
        return module.get();
    }
    // Stale when the id is or was known and the ticket carries a run; Unknown for ids never seen
    // or for run 0.
    why = (module || runs_.count(ticket.moduleId)) && ticket.run != 0 ? Arrival::Stale
                                                                      : Arrival::Unknown;
    return nullptr;
}

bool CModuleTable::DeliverNotice(int id, EnvironmentNotice notice, const PostEvent& post) {
    std::lock_guard<std::mutex> guard(lock_);
    auto run = runs_.find(id);
    // Needs a way to post, a live module and a run entry; the notice takes the current run as its
    // ticket.
    if (!post || !FindLocked(id) || run == runs_.end()) {
        return false;
    }
    ModuleTicket ticket{id, run->second};
    notices_.emplace_back(ticket, std::move(notice));
    if (!post(ticket)) {
        // Undone on a failed post, so no notice waits for a message that will never come.
        notices_.pop_back();
        return false;
    }
    return true;
}

CModuleTable::NoticeArrival CModuleTable::TakeNotice(const ModuleTicket& ticket,
                                                     EnvironmentNotice* notice) {
    std::lock_guard<std::mutex> guard(lock_);
    auto queued = std::find_if(notices_.begin(), notices_.end(), [&ticket](const auto& n) {
        return PackModuleTicket(n.first) == PackModuleTicket(ticket);
    });
    if (queued == notices_.end()) {
        return NoticeArrival::None;
    }
    EnvironmentNotice taken = std::move(queued->second);
    notices_.erase(queued);
    // A stale notice is still removed from the queue before Dropped is returned.
    if (!FindLocked(ticket.moduleId) || !IsCurrentLocked(ticket)) {
        return NoticeArrival::Dropped;
    }
    // A null out-pointer still consumes the notice.
    if (notice) {
        *notice = std::move(taken);
    }
    return NoticeArrival::Taken;
}
