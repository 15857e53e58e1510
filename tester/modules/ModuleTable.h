// The modules of one manager, the requests they have running and the
// replies on their way to the UI thread. The module manager adds the
// transport and the window messages around it.
//
// Every start of a module begins a new run of its id. An event for the UI
// thread carries a ticket (module id + run number), never a pointer. A reply
// is decoded on its request thread, outside the table's lock, into an object
// of its own (IModule::ReadReply) and queued under its ticket; the UI thread
// takes it into the module when the event with that ticket arrives
// (TakeEvent), and only while the ticket is current: an event of an earlier
// run, or of a module that is gone, is dropped. So the window never reads a
// module while a reply is being written into it. A module whose request
// still runs (its reply not yet taken) cannot be started again.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "modules/EnvironmentRules.h"
#include "modules/Module.h"

// Names one run of one module. Run 0 names none.
struct ModuleTicket {
    int moduleId = 0;
    std::uint32_t run = 0;

    friend bool operator==(const ModuleTicket& a, const ModuleTicket& b) {
        return a.moduleId == b.moduleId && a.run == b.run;
    }
};

// A ticket in the one number a window message carries (its WPARAM, 32 bits
// on the shipping build): the module id in the low 8 bits, the run number's
// low 24 bits above. Ids are below 256; a run number wraps after 16 million
// starts of one module, far beyond the queue's reach.
std::uintptr_t PackModuleTicket(const ModuleTicket& ticket);
ModuleTicket UnpackModuleTicket(std::uintptr_t packed);

// What a module's background work announces to the window, as a value: a
// LAN device that answered (module 15), the size of a new program list
// (module 16), the traffic of the last second (module 14). It travels the
// way replies do: queued under the module's current ticket, taken on the UI
// thread when the event with that ticket arrives.
struct EnvironmentNotice {
    enum class Kind { LanDevice, Programs, Traffic };
    Kind kind = Kind::LanDevice;
    envrules::LanDevice device;     // LanDevice
    int programCount = 0;           // Programs
    std::uint32_t receivedRate = 0;  // Traffic, bytes per second
    std::uint32_t sentRate = 0;      // Traffic, bytes per second
};

class CModuleTable {
public:
    // Tells the UI thread that the run `ticket` names has an event; false
    // when it could not.
    using PostEvent = std::function<bool(const ModuleTicket& ticket)>;

    // What became of an event on arrival.
    enum class Arrival {
        Reply,    // a queued reply was taken into its module
        Event,    // a current event without a reply (a thread module's own)
        Stale,    // of an earlier run, or its module is gone: dropped
        Unknown,  // names no module and no queued reply: dropped
    };

    CModuleTable() = default;
    CModuleTable(const CModuleTable&) = delete;
    CModuleTable& operator=(const CModuleTable&) = delete;

    // The live module of that id, first in creation order (any thread).
    IModule* Find(int id) const;
    IModule* Add(std::unique_ptr<IModule> module);
    // Asks every module to stop its workers and waits for them (any thread
    // but a module's own worker).
    void StopWork();
    // Destroys every module and forgets running requests and queued replies;
    // every ticket handed out so far stops being current. The modules are
    // destroyed after the table has let go of its lock, so a worker ending
    // meanwhile finds the table empty instead of waiting.
    void Clear();

    // A request of module `id` is about to be sent: false when one still
    // runs, else a new run begins and counts as running until its reply is
    // taken.
    bool BeginRequest(int id);
    // The request could not be sent after all.
    void EndRequest(int id);
    bool IsRunning(int id) const;
    // A thread-driven module of that id is about to start a new run.
    void BeginRun(int id);
    // The ticket of the current run of module `id` (run 0 before any).
    ModuleTicket CurrentTicket(int id) const;

    // On the request thread: decodes the reply of module `id`'s request for
    // its result target (outside the lock) and queues it under the run's
    // ticket, then calls `post` (under the table's lock, so events arrive in
    // the order of the queue). When `post` fails, or the run is no longer
    // current, the reply is dropped and the request ends. Without `post` (no
    // window) the reply is taken into the target at once. Returns the
    // target, null when the module or its target is gone; `parsed` tells
    // whether the reply was XML.
    IModule* DeliverReply(int id, const char* text, const PostEvent& post, bool* parsed = nullptr);

    // On the UI thread, when an event with `ticket` arrives: the module the
    // event is for, with its queued reply taken in and that request ended;
    // null when the event is dropped (`arrival` tells why).
    IModule* TakeEvent(const ModuleTicket& ticket, Arrival* arrival = nullptr);

    // On a module's worker: queues `notice` under the current ticket of the
    // live module `id` and calls `post` (under the lock, so notices arrive in
    // order). False, and nothing queued, when the module is not in the table
    // or `post` fails.
    bool DeliverNotice(int id, EnvironmentNotice notice, const PostEvent& post);

    // What TakeNotice found for an arrived event.
    enum class NoticeArrival {
        None,     // no notice queued under that ticket: not a notice's event
        Taken,    // the notice, its ticket current and its module alive
        Dropped,  // queued, but its module is gone or started anew
    };
    // On the UI thread, when an event with `ticket` arrives, before
    // TakeEvent: the notice queued under it, if any.
    NoticeArrival TakeNotice(const ModuleTicket& ticket, EnvironmentNotice* notice);

private:
    struct PendingReply {
        ModuleTicket ticket;
        int targetId;
        std::unique_ptr<ModuleReply> reply;
    };

    std::shared_ptr<IModule> FindLocked(int id) const;
    bool IsCurrentLocked(const ModuleTicket& ticket) const;

    mutable std::mutex lock_;
    // Shared so that a request thread can decode a reply for a module
    // without holding the lock.
    std::vector<std::shared_ptr<IModule>> modules_;
    std::set<int> running_;
    std::map<int, std::uint32_t> runs_;
    std::deque<PendingReply> pending_;
    std::deque<std::pair<ModuleTicket, EnvironmentNotice>> notices_;
};
