// The modules of one manager, the requests they have running and the
// replies on their way to the UI thread. The module manager adds the
// transport and the window messages around it.
//
// A reply is decoded on its request thread into an object of its own
// (IModule::ReadReply) and queued; the UI thread takes it into the module
// when the event for that module arrives (TakeEvent). So the window never
// reads a module while a reply is being written into it, and an event for a
// module that is gone is dropped on arrival. A module whose request still
// runs (its reply not yet taken) cannot be started again.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "modules/Module.h"

class CModuleTable {
public:
    // Tells the UI thread that `target` has an event; false when it could not.
    using PostEvent = std::function<bool(IModule* target)>;

    CModuleTable() = default;
    CModuleTable(const CModuleTable&) = delete;
    CModuleTable& operator=(const CModuleTable&) = delete;

    // The live module of that id, first in creation order (any thread).
    IModule* Find(int id) const;
    IModule* Add(std::unique_ptr<IModule> module);
    // Asks every module to stop its workers and waits for them (any thread
    // but a module's own worker).
    void StopWork();
    // Destroys every module and forgets running requests and queued replies.
    // The modules are destroyed after the table has let go of its lock, so a
    // worker ending meanwhile finds the table empty instead of waiting.
    void Clear();

    // A request of module `id` is about to be sent: false when one still
    // runs, else it counts as running until its reply is taken.
    bool BeginRequest(int id);
    // The request could not be sent after all.
    void EndRequest(int id);
    bool IsRunning(int id) const;

    // On the request thread: decodes the reply of module `id`'s request for
    // its result target and queues it, then calls `post` (under the table's
    // lock, so events arrive in the order of the queue). When `post` fails
    // the reply is dropped and the request ends. Without `post` (no window)
    // the reply is taken into the target at once. Returns the target, null
    // when the module or its target is gone; `parsed` tells whether the
    // reply was XML.
    IModule* DeliverReply(int id, const char* text, const PostEvent& post, bool* parsed = nullptr);

    // On the UI thread, when an event for `module` arrives: null when it is
    // not a live module of this table; otherwise its oldest queued reply, if
    // any, is taken into it and that request ends.
    IModule* TakeEvent(const void* module);

private:
    struct PendingReply {
        IModule* target;
        int requestId;
        std::unique_ptr<ModuleReply> reply;
    };

    IModule* FindLocked(int id) const;

    mutable std::mutex lock_;
    std::vector<std::unique_ptr<IModule>> modules_;
    std::set<int> running_;
    std::deque<PendingReply> pending_;
};
