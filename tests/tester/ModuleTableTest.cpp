/*
 * Tests CModuleTable, which owns the modules and stands between request threads and the UI thread.
 * BeginRequest marks a module id as running. DeliverReply decodes a reply on the calling thread,
 * queues it and posts a ModuleTicket through the given PostEvent. TakeEvent applies the queued
 * reply on the UI side and ends the request. A ticket pairs a module id with a run number, and
 * BeginRun or Clear makes older tickets stale. DeliverNotice and TakeNotice queue notice values
 * under the same tickets. The last tests cover packing a ticket into a message number and the
 * split between ReadReply and ApplyReply.
 */
#include "modules/ModuleTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "modules/Authentication.h"
#include "modules/ModUserAuthMode.h"

namespace {

// Module 1 with its replies sent to module 2, to show where a reply lands.
class RedirectedModule : public CModUserAuthMode {
public:
    // Sends module 1's replies to module 2, so DeliverReply(1, ...) at 312 returns auth and not
    // the redirected module.
    int GetResultTargetId() const override { return MODULE_AUTHENTICATION; }
};

// Decodes to RESULT_OK with account a1; kGuest decodes to RESULT_OK_GUEST with account g2, so the
// tests can tell which reply a module shows.
constexpr char kOk[] = "<r><result>OK</result><broadbandAccount>a1</broadbandAccount></r>";
constexpr char kGuest[] =
    "<r><result>OK_GuestUser</result><broadbandAccount>g2</broadbandAccount></r>";

// posted records each ticket in the order it would reach the window, and post returning true means
// the post was accepted. auth is declared after table, so table is already built when its
// initializer calls Add.
struct ModuleTableTest : ::testing::Test {
    CModuleTable table;
    std::vector<ModuleTicket> posted;
    CModuleTable::PostEvent post = [this](const ModuleTicket& ticket) {
        posted.push_back(ticket);
        return true;
    };
    CAuthentication* auth =
        static_cast<CAuthentication*>(table.Add(std::make_unique<CAuthentication>()));
};

// BeginRequest succeeds only while the id is idle; the flag is per id, so module 1 can start while
// 2 runs.
TEST_F(ModuleTableTest, AStartWhileTheRequestRunsIsRefused) {
    EXPECT_FALSE(table.IsRunning(2));
    ASSERT_TRUE(table.BeginRequest(2));
    EXPECT_TRUE(table.IsRunning(2));
    EXPECT_FALSE(table.BeginRequest(2));
    // Other modules are not held up.
    EXPECT_TRUE(table.BeginRequest(1));

    // The reply alone does not end the request: its event must be handled.
    EXPECT_EQ(table.DeliverReply(2, kOk, post), auth);
    // Still refused, because the reply sits queued until TakeEvent takes it in.
    EXPECT_FALSE(table.BeginRequest(2));
    EXPECT_EQ(table.TakeEvent(posted.at(0)), auth);
    EXPECT_FALSE(table.IsRunning(2));
    EXPECT_TRUE(table.BeginRequest(2));

    // The request started at 293 is ended directly, without any event, which frees the id again.
    table.EndRequest(2);
    EXPECT_TRUE(table.BeginRequest(2));
}

// The optional out flag reports whether decoding succeeded. Exactly one ticket is posted, and it
// is the module's current one.
TEST_F(ModuleTableTest, ReplyIsTakenInWhenItsEventArrivesInOrder) {
    ASSERT_TRUE(table.BeginRequest(2));
    bool parsed = false;
    ASSERT_EQ(table.DeliverReply(2, kOk, post, &parsed), auth);
    EXPECT_TRUE(parsed);
    ASSERT_EQ(posted, std::vector<ModuleTicket>{table.CurrentTicket(auth->GetModuleId())});
    // Decoded, not yet in the module.
    EXPECT_EQ(auth->GetResultCode(), RESULT_NONE);
    EXPECT_EQ(auth->GetAccount(), L"");

    // A second reply for the same module (another request aimed at it) queues behind.
    table.Add(std::make_unique<RedirectedModule>());
    // The redirected module's reply queues behind the first one under the same module, and each
    // queued reply remembers the request it ends.
    ASSERT_TRUE(table.BeginRequest(1));
    ASSERT_EQ(table.DeliverReply(1, kGuest, post), auth);

    // Queued replies are applied first in, first out. Taking the first one applies kOk and ends
    // request 2 only, and the second one then applies kGuest and ends request 1.
    EXPECT_EQ(table.TakeEvent(posted.at(0)), auth);
    EXPECT_EQ(auth->GetResultCode(), RESULT_OK);
    EXPECT_EQ(auth->GetAccount(), L"a1");
    EXPECT_FALSE(table.IsRunning(2));
    EXPECT_TRUE(table.IsRunning(1));
    EXPECT_EQ(table.TakeEvent(posted.at(1)), auth);
    EXPECT_EQ(auth->GetResultCode(), RESULT_OK_GUEST);
    EXPECT_EQ(auth->GetAccount(), L"g2");
    EXPECT_FALSE(table.IsRunning(1));
    // An event without a queued reply (a thread module's own) changes nothing.
    EXPECT_EQ(table.TakeEvent(posted.at(0)), auth);
    EXPECT_EQ(auth->GetAccount(), L"g2");
}

// Clear removes the modules, their running flags and their queued replies, so a ticket from before
// returns nullptr, and so does a default ticket.
TEST_F(ModuleTableTest, EventForAModuleThatIsGoneIsDropped) {
    ASSERT_TRUE(table.BeginRequest(2));
    ASSERT_EQ(table.DeliverReply(2, kOk, post), auth);
    const ModuleTicket stale = posted.at(0);
    table.Clear();
    EXPECT_EQ(table.TakeEvent(stale), nullptr);
    EXPECT_EQ(table.TakeEvent(ModuleTicket{}), nullptr);
    EXPECT_FALSE(table.IsRunning(2));
    EXPECT_EQ(table.Find(2), nullptr);
}

// BeginRequest accepts id 5 although no module 5 was added. The delivery then finds no module,
// posts nothing and still ends the request, so the id does not stay blocked.
TEST_F(ModuleTableTest, ReplyForAMissingModuleOrTargetEndsTheRequest) {
    ASSERT_TRUE(table.BeginRequest(5));
    EXPECT_EQ(table.DeliverReply(5, kOk, post), nullptr);
    EXPECT_FALSE(table.IsRunning(5));
    EXPECT_TRUE(posted.empty());
}

// When the post is refused, the decoded reply is discarded and the request ends. The module is
// still returned, and a later event for it finds nothing to apply.
TEST_F(ModuleTableTest, FailedPostDropsTheReplyAndEndsTheRequest) {
    ASSERT_TRUE(table.BeginRequest(2));
    CModuleTable::PostEvent refused = [](const ModuleTicket&) { return false; };
    EXPECT_EQ(table.DeliverReply(2, kOk, refused), auth);
    EXPECT_FALSE(table.IsRunning(2));
    EXPECT_EQ(table.TakeEvent(table.CurrentTicket(2)), auth);
    EXPECT_EQ(auth->GetResultCode(), RESULT_NONE);
}

// With no PostEvent, the reply is applied at once on the calling thread and the request ends. A
// reply that fails to decode leaves the code at RESULT_NONE.
TEST_F(ModuleTableTest, WithoutAWindowTheReplyIsTakenInAtOnce) {
    ASSERT_TRUE(table.BeginRequest(2));
    bool parsed = true;
    EXPECT_EQ(table.DeliverReply(2, "not xml", nullptr, &parsed), auth);
    EXPECT_FALSE(parsed);
    EXPECT_FALSE(table.IsRunning(2));
    EXPECT_EQ(auth->GetResultCode(), RESULT_NONE);
    ASSERT_TRUE(table.BeginRequest(2));
    EXPECT_EQ(table.DeliverReply(2, kOk, nullptr), auth);
    EXPECT_EQ(auth->GetAccount(), L"a1");
}

// A module whose workers, while they are stopped and while the module goes,
// look a module up in the table, as a worker that posts an event does.
class LookingUpModule : public CModUserAuthMode {
public:
    // Both flags are static and start opposite to the expected outcome, so the checks at 389 and
    // 391 pass only if StopWork and the destructor really ran.
    explicit LookingUpModule(CModuleTable& table) : table_(table) {}
    ~LookingUpModule() override { foundWhileGoing = table_.Find(MODULE_AUTHENTICATION) != nullptr; }
    void StopWork() override { foundWhileStopping = table_.Find(MODULE_AUTHENTICATION) != nullptr; }

    static inline bool foundWhileStopping = false;
    static inline bool foundWhileGoing = true;

private:
    CModuleTable& table_;
};

// The module 2 added by the fixture, with a reply queued, is what the lookups look for.
TEST_F(ModuleTableTest, StoppingAndDestroyingTheModulesLeaveTheTableOpen) {
    table.Add(std::make_unique<LookingUpModule>(table));
    ASSERT_TRUE(table.BeginRequest(2));
    ASSERT_EQ(table.DeliverReply(2, kOk, post), auth);
    // The table's lock is not held meanwhile (it is not re-entrant: holding
    // it would hang here).
    table.StopWork();
    EXPECT_TRUE(LookingUpModule::foundWhileStopping);
    table.Clear();
    // Clear takes modules out of the table before destroying them, so during destruction Find of
    // module 2 already fails.
    EXPECT_FALSE(LookingUpModule::foundWhileGoing);  // already out of the table
    EXPECT_EQ(table.Find(MODULE_USER_AUTH_MODE), nullptr);
    EXPECT_FALSE(table.IsRunning(2));
    EXPECT_EQ(table.TakeEvent(posted.at(0)), nullptr);
}

// Each case changes the table between delivery and arrival. BeginRun moves module 2 to a new run,
// and a cleared and re-added module has a new ticket, so in both the reply is dropped as Stale. In
// the third case auth is pointed at the new module, whose account stays empty.
TEST_F(ModuleTableTest, AnEventIsAppliedOnlyWhileItsTicketIsCurrent) {
    using Arrival = CModuleTable::Arrival;
    struct Case {
        const char* name;
        // Runs between the reply's delivery and its event's arrival.
        std::function<void(ModuleTableTest&)> meanwhile;
        Arrival arrival;
        const wchar_t* account;  // what the module shows afterwards
    } cases[] = {
        {"current", [](ModuleTableTest&) {}, Arrival::Reply, L"a1"},
        {"the module started anew", [](ModuleTableTest& t) { t.table.BeginRun(2); }, Arrival::Stale,
         L""},
        {"the modules were cleared and made again",
         [](ModuleTableTest& t) {
             t.table.Clear();
             t.auth =
                 static_cast<CAuthentication*>(t.table.Add(std::make_unique<CAuthentication>()));
         },
         Arrival::Stale, L""},
    };
    for (const auto& c : cases) {
        // Every case starts from a fresh table and fresh posted tickets, so no case sees another's
        // queued reply.
        table.Clear();
        posted.clear();
        auth = static_cast<CAuthentication*>(table.Add(std::make_unique<CAuthentication>()));
        ASSERT_TRUE(table.BeginRequest(2)) << c.name;
        ASSERT_EQ(table.DeliverReply(2, kOk, post), auth) << c.name;
        ASSERT_EQ(posted.size(), 1u) << c.name;
        c.meanwhile(*this);
        Arrival arrival = Arrival::Unknown;
        IModule* taken = table.TakeEvent(posted[0], &arrival);
        EXPECT_EQ(arrival, c.arrival) << c.name;
        EXPECT_EQ(taken, c.arrival == Arrival::Reply ? auth : nullptr) << c.name;
        EXPECT_EQ(auth->GetAccount(), c.account) << c.name;
        // Whatever happened, the reply is gone: the same event again is no
        // reply any more.
        EXPECT_NE(table.TakeEvent(posted[0], &arrival), auth == taken ? nullptr : auth) << c.name;
        EXPECT_NE(arrival, Arrival::Reply) << c.name;
    }
}

// A live module's ticket never has run 0, and BeginRun gives it a newer ticket. Only the current
// ticket finds the module as an Event. Older runs are Stale, while unknown ids, the default ticket
// and run 0 are Unknown.
TEST_F(ModuleTableTest, EventsWithoutAReplyFollowTheRunsOfTheirModule) {
    using Arrival = CModuleTable::Arrival;
    ModuleTicket first = table.CurrentTicket(2);
    EXPECT_NE(first.run, 0u);
    table.BeginRun(2);
    ModuleTicket second = table.CurrentTicket(2);
    struct Case {
        const char* name;
        ModuleTicket ticket;
        Arrival arrival;
    } cases[] = {
        {"the current run", second, Arrival::Event},
        {"an earlier run of the same module", first, Arrival::Stale},
        {"a module that was never made", ModuleTicket{MODULE_LAN_SCAN, 1}, Arrival::Unknown},
        {"no ticket at all", ModuleTicket{}, Arrival::Unknown},
        {"run 0 of a live module", ModuleTicket{2, 0}, Arrival::Unknown},
    };
    for (const auto& c : cases) {
        // Starts at Reply, which no case expects, so each case proves that TakeEvent wrote the
        // arrival.
        Arrival arrival = Arrival::Reply;
        IModule* taken = table.TakeEvent(c.ticket, &arrival);
        EXPECT_EQ(arrival, c.arrival) << c.name;
        EXPECT_EQ(taken, c.arrival == Arrival::Event ? auth : nullptr) << c.name;
    }
}

// Only the address varies between notices; the hardware address and the name are fixed.
EnvironmentNotice DeviceNotice(const wchar_t* ip) {
    EnvironmentNotice notice;
    notice.kind = EnvironmentNotice::Kind::LanDevice;
    notice.device = envrules::LanDevice{ip, L"0A:1B:2C:3D:00:01", L"router.lan"};
    return notice;
}

// Notices need no running request. Both are posted under module 2's current ticket and come back
// as copies, in the order delivered.
TEST_F(ModuleTableTest, NoticesTravelAsValuesInOrderUnderTheirTicket) {
    ASSERT_TRUE(table.DeliverNotice(2, DeviceNotice(L"192.0.2.1"), post));
    ASSERT_TRUE(table.DeliverNotice(2, DeviceNotice(L"192.0.2.7"), post));
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0], table.CurrentTicket(2));
    EXPECT_EQ(posted[1], table.CurrentTicket(2));
    for (const wchar_t* ip : {L"192.0.2.1", L"192.0.2.7"}) {
        EnvironmentNotice notice;
        // The same ticket is used both times because both notices share it; the queue order
        // decides which one comes out.
        ASSERT_EQ(table.TakeNotice(posted[0], &notice), CModuleTable::NoticeArrival::Taken);
        EXPECT_EQ(notice.device.ip, ip);
        EXPECT_EQ(notice.device.name, L"router.lan");
    }
    // Both taken: a further event of that ticket is no notice's.
    EXPECT_EQ(table.TakeNotice(posted[0], nullptr), CModuleTable::NoticeArrival::None);
}

// After BeginRun, the waiting notice is Dropped instead of Taken, and in either case the queue is
// empty afterwards.
TEST_F(ModuleTableTest, ANoticeIsTakenOnlyWhileItsTicketIsCurrent) {
    using NoticeArrival = CModuleTable::NoticeArrival;
    struct Case {
        const char* name;
        std::function<void(CModuleTable&)> between;  // after delivery, before arrival
        NoticeArrival arrival;
    } cases[] = {
        {"nothing happened", [](CModuleTable&) {}, NoticeArrival::Taken},
        {"the module started anew", [](CModuleTable& t) { t.BeginRun(2); },
         NoticeArrival::Dropped},
    };
    for (const auto& c : cases) {
        posted.clear();
        ASSERT_TRUE(table.DeliverNotice(2, DeviceNotice(L"192.0.2.9"), post)) << c.name;
        c.between(table);
        EnvironmentNotice notice;
        EXPECT_EQ(table.TakeNotice(posted.at(0), &notice), c.arrival) << c.name;
        // Taken or dropped, it is gone from the queue.
        EXPECT_EQ(table.TakeNotice(posted.at(0), &notice), NoticeArrival::None) << c.name;
    }
}

TEST_F(ModuleTableTest, ANoticeOfAMissingModuleOrAFailedPostIsNotQueued) {
    // Module 15 is not in the table.
    EXPECT_FALSE(table.DeliverNotice(MODULE_LAN_SCAN, DeviceNotice(L"192.0.2.1"), post));
    // Unlike DeliverReply, a null PostEvent does not deliver at once: it returns false.
    EXPECT_FALSE(table.DeliverNotice(2, DeviceNotice(L"192.0.2.1"), nullptr));
    EXPECT_TRUE(posted.empty());
    ModuleTicket ticket = table.CurrentTicket(2);
    // A refused post returns false and leaves nothing queued under the current ticket.
    EXPECT_FALSE(table.DeliverNotice(2, DeviceNotice(L"192.0.2.1"),
                                     [](const ModuleTicket&) { return false; }));
    EXPECT_EQ(table.TakeNotice(ticket, nullptr), CModuleTable::NoticeArrival::None);
}

// Clear empties the notice queue along with the modules.
TEST_F(ModuleTableTest, ClearingDropsQueuedNotices) {
    ASSERT_TRUE(table.DeliverNotice(2, DeviceNotice(L"192.0.2.1"), post));
    table.Clear();
    EXPECT_EQ(table.TakeNotice(posted.at(0), nullptr), CModuleTable::NoticeArrival::None);
}

// Module 2 that runs `during` while it decodes a reply, as the UI thread
// may do while a request thread decodes.
class InterruptedModule : public CAuthentication {
public:
    // Runs the hook on the thread that calls DeliverReply, inside decoding, before the base
    // decode.
    std::unique_ptr<ModuleReply> ReadReply(const char* text) const override {
        if (during) {
            during();
        }
        return CAuthentication::ReadReply(text);
    }
    std::function<void()> during;
};

// BeginRun during decoding makes the decoded reply's ticket stale. DeliverReply then drops it
// without posting, ends the request and leaves the module unchanged.
TEST(ModuleTableDecoding, AReplyDecodedWhileItsModuleStartsAnewIsDropped) {
    CModuleTable table;
    auto* module =
        static_cast<InterruptedModule*>(table.Add(std::make_unique<InterruptedModule>()));
    // The table's lock is free while a reply is decoded: taking it here
    // would hang otherwise.
    module->during = [&] {
        // The request is still marked running while the reply is decoded.
        EXPECT_TRUE(table.IsRunning(2));
        table.BeginRun(2);
    };
    std::vector<ModuleTicket> posted;
    CModuleTable::PostEvent post = [&posted](const ModuleTicket& ticket) {
        posted.push_back(ticket);
        return true;
    };
    ASSERT_TRUE(table.BeginRequest(2));
    EXPECT_EQ(table.DeliverReply(2, kOk, post), module);
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(table.IsRunning(2));
    EXPECT_EQ(module->GetAccount(), L"");

    // Undisturbed, the next reply travels as usual.
    module->during = nullptr;
    ASSERT_TRUE(table.BeginRequest(2));
    EXPECT_EQ(table.DeliverReply(2, kOk, post), module);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(table.TakeEvent(posted[0]), module);
    EXPECT_EQ(module->GetAccount(), L"a1");
}

// Each case packs a ticket into at most 32 bits and unpacks it. For example, run 0x1000002 keeps
// only its low 24 bits and comes back as 2, and a default ticket comes back equal.
TEST(ModuleTicket, PacksIntoOneMessageNumber) {
    struct Case {
        ModuleTicket ticket;
        ModuleTicket unpacked;
    } cases[] = {
        {{MODULE_AUTHENTICATION, 1}, {MODULE_AUTHENTICATION, 1}},
        {{MODULE_NONE, 0xFFFFFFu}, {MODULE_NONE, 0xFFFFFFu}},
        // The run keeps its low 24 bits, as a 32-bit WPARAM allows.
        {{MODULE_WEBSITE_TEST, 0x1000002u}, {MODULE_WEBSITE_TEST, 2}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::uintptr_t packed = PackModuleTicket(c.ticket);
        EXPECT_LE(packed, 0xFFFFFFFFu);
        EXPECT_EQ(UnpackModuleTicket(packed), c.unpacked) << c.ticket.moduleId;
    }
}

// ReadReply decodes into a separate ModuleReply and leaves the module untouched; only ApplyReply
// changes what the module shows.
TEST(ModuleReply, ReadingLeavesTheModuleAsItWas) {
    CAuthentication module;
    ASSERT_TRUE(module.ParseReply(kOk));
    std::unique_ptr<ModuleReply> reply = module.ReadReply(kGuest);
    EXPECT_EQ(module.GetAccount(), L"a1");
    EXPECT_EQ(module.GetResultCode(), RESULT_OK);
    EXPECT_TRUE(reply->parsed);
    EXPECT_EQ(reply->code, RESULT_OK_GUEST);
    module.ApplyReply(*reply);
    EXPECT_EQ(module.GetAccount(), L"g2");
    // A reply of another class carries the base fields only.
    module.ApplyReply(*CModUserAuthMode().ReadReply(kOk));
    EXPECT_EQ(module.GetResultCode(), RESULT_OK);
    EXPECT_EQ(module.GetAccount(), L"");
}

}  // namespace
