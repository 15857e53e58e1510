#include "modules/ModuleTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "modules/Authentication.h"
#include "modules/ModUserAuthMode.h"

namespace {

// Module 1 with its replies sent to module 2, to show where a reply lands.
class RedirectedModule : public CModUserAuthMode {
public:
    int GetResultTargetId() const override { return MODULE_AUTHENTICATION; }
};

constexpr char kOk[] = "<r><result>OK</result><broadbandAccount>a1</broadbandAccount></r>";
constexpr char kGuest[] =
    "<r><result>OK_GuestUser</result><broadbandAccount>g2</broadbandAccount></r>";

struct ModuleTableTest : ::testing::Test {
    CModuleTable table;
    std::vector<IModule*> posted;
    CModuleTable::PostEvent post = [this](IModule* target) {
        posted.push_back(target);
        return true;
    };
    CAuthentication* auth =
        static_cast<CAuthentication*>(table.Add(std::make_unique<CAuthentication>()));
};

TEST_F(ModuleTableTest, AStartWhileTheRequestRunsIsRefused) {
    EXPECT_FALSE(table.IsRunning(2));
    ASSERT_TRUE(table.BeginRequest(2));
    EXPECT_TRUE(table.IsRunning(2));
    EXPECT_FALSE(table.BeginRequest(2));
    // Other modules are not held up.
    EXPECT_TRUE(table.BeginRequest(1));

    // The reply alone does not end the request: its event must be handled.
    EXPECT_EQ(table.DeliverReply(2, kOk, post), auth);
    EXPECT_FALSE(table.BeginRequest(2));
    EXPECT_EQ(table.TakeEvent(auth), auth);
    EXPECT_FALSE(table.IsRunning(2));
    EXPECT_TRUE(table.BeginRequest(2));

    table.EndRequest(2);
    EXPECT_TRUE(table.BeginRequest(2));
}

TEST_F(ModuleTableTest, ReplyIsTakenInWhenItsEventArrivesInOrder) {
    ASSERT_TRUE(table.BeginRequest(2));
    bool parsed = false;
    ASSERT_EQ(table.DeliverReply(2, kOk, post, &parsed), auth);
    EXPECT_TRUE(parsed);
    ASSERT_EQ(posted, std::vector<IModule*>{auth});
    // Decoded, not yet in the module.
    EXPECT_EQ(auth->GetResultCode(), RESULT_NONE);
    EXPECT_EQ(auth->GetAccount(), L"");

    // A second reply for the same module (another request aimed at it) queues behind.
    table.Add(std::make_unique<RedirectedModule>());
    ASSERT_TRUE(table.BeginRequest(1));
    ASSERT_EQ(table.DeliverReply(1, kGuest, post), auth);

    EXPECT_EQ(table.TakeEvent(auth), auth);
    EXPECT_EQ(auth->GetResultCode(), RESULT_OK);
    EXPECT_EQ(auth->GetAccount(), L"a1");
    EXPECT_FALSE(table.IsRunning(2));
    EXPECT_TRUE(table.IsRunning(1));
    EXPECT_EQ(table.TakeEvent(auth), auth);
    EXPECT_EQ(auth->GetResultCode(), RESULT_OK_GUEST);
    EXPECT_EQ(auth->GetAccount(), L"g2");
    EXPECT_FALSE(table.IsRunning(1));
    // An event without a queued reply (a thread module's own) changes nothing.
    EXPECT_EQ(table.TakeEvent(auth), auth);
    EXPECT_EQ(auth->GetAccount(), L"g2");
}

TEST_F(ModuleTableTest, EventForAModuleThatIsGoneIsDropped) {
    ASSERT_TRUE(table.BeginRequest(2));
    ASSERT_EQ(table.DeliverReply(2, kOk, post), auth);
    const void* stale = posted.at(0);
    table.Clear();
    EXPECT_EQ(table.TakeEvent(stale), nullptr);
    EXPECT_EQ(table.TakeEvent(nullptr), nullptr);
    EXPECT_FALSE(table.IsRunning(2));
    EXPECT_EQ(table.Find(2), nullptr);
}

TEST_F(ModuleTableTest, ReplyForAMissingModuleOrTargetEndsTheRequest) {
    ASSERT_TRUE(table.BeginRequest(5));
    EXPECT_EQ(table.DeliverReply(5, kOk, post), nullptr);
    EXPECT_FALSE(table.IsRunning(5));
    EXPECT_TRUE(posted.empty());
}

TEST_F(ModuleTableTest, FailedPostDropsTheReplyAndEndsTheRequest) {
    ASSERT_TRUE(table.BeginRequest(2));
    CModuleTable::PostEvent refused = [](IModule*) { return false; };
    EXPECT_EQ(table.DeliverReply(2, kOk, refused), auth);
    EXPECT_FALSE(table.IsRunning(2));
    EXPECT_EQ(table.TakeEvent(auth), auth);
    EXPECT_EQ(auth->GetResultCode(), RESULT_NONE);
}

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
    explicit LookingUpModule(CModuleTable& table) : table_(table) {}
    ~LookingUpModule() override { foundWhileGoing = table_.Find(MODULE_AUTHENTICATION) != nullptr; }
    void StopWork() override { foundWhileStopping = table_.Find(MODULE_AUTHENTICATION) != nullptr; }

    static inline bool foundWhileStopping = false;
    static inline bool foundWhileGoing = true;

private:
    CModuleTable& table_;
};

TEST_F(ModuleTableTest, StoppingAndDestroyingTheModulesLeaveTheTableOpen) {
    table.Add(std::make_unique<LookingUpModule>(table));
    ASSERT_TRUE(table.BeginRequest(2));
    ASSERT_EQ(table.DeliverReply(2, kOk, post), auth);
    // The table's lock is not held meanwhile (it is not re-entrant: holding
    // it would hang here).
    table.StopWork();
    EXPECT_TRUE(LookingUpModule::foundWhileStopping);
    table.Clear();
    EXPECT_FALSE(LookingUpModule::foundWhileGoing);  // already out of the table
    EXPECT_EQ(table.Find(MODULE_USER_AUTH_MODE), nullptr);
    EXPECT_FALSE(table.IsRunning(2));
    EXPECT_EQ(table.TakeEvent(posted.at(0)), nullptr);
}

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
