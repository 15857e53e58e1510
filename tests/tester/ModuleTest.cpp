/*
 * Checks the module factory and the modules it makes. CreateModule gives each supported id a
 * module, and KindOfModule sorts the ids into request modules and thread modules. Request modules
 * build a request and decode the XML reply with ParseReply. The result code and, for some modules,
 * further fields then set GetNextModuleId. The tests drive each module straight from reply text,
 * with no table or window.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "modules/Authentication.h"
#include "modules/ModUserAuthMode.h"
#include "modules/ModuleFactory.h"

namespace {

// Runs ids from -1 to 21, so both ends and the gaps are probed. Only ids 1 to 19 other than 3 and
// 4 yield a module. Each module reports its own id as both its id and its result target, and
// starts at RESULT_NONE.
TEST(ModuleFactory, CreatesEveryIdExceptThreeAndFour) {
    for (int id = -1; id <= 21; ++id) {
        auto module = CreateModule(id);
        bool expected = id >= 1 && id <= 19 && id != 3 && id != 4;
        ASSERT_EQ(module != nullptr, expected) << id;
        if (module) {
            EXPECT_EQ(module->GetModuleId(), id);
            EXPECT_EQ(module->GetResultTargetId(), id);
            EXPECT_EQ(module->GetResultCode(), RESULT_NONE);
            EXPECT_NE(KindOfModule(id), ModuleKind::None);
        } else {
            EXPECT_EQ(KindOfModule(id), ModuleKind::None);
        }
    }
}

// Request modules have a URL with a do parameter, and Execute throws logic_error. Thread modules
// have no URL, and Execute returns 0.
TEST(ModuleFactory, ThreadModulesHaveNoRequestAndRequestModulesRefuseTheHook) {
    for (int id = 1; id <= 19; ++id) {
        auto module = CreateModule(id);
        if (!module) {
            continue;
        }
        if (KindOfModule(id) == ModuleKind::Request) {
            EXPECT_NE(module->GetRequestUrl().find(L"?do="), std::wstring::npos) << id;
            EXPECT_THROW(module->Execute(0), std::logic_error) << id;
        } else {
            EXPECT_TRUE(module->GetRequestUrl().empty()) << id;
            EXPECT_EQ(module->Execute(0), 0) << id;
        }
    }
}

// A module whose code can be set from a reply, to drive the successor rules.
std::string ReplyWithResult(const char* result) {
    // Builds a reply holding only a result element, so the code alone decides the successor.
    return std::string("<reply><result>") + result + "</result></reply>";
}

// The successor depends on the id and the code. For example, module 5 goes to 6 on OK but to 7 on
// guest or failure, while module 6 goes to 18 on OK and to 20 otherwise. Modules 13, 19 and 12
// chain 13 to 19 to 12 and then to 20.
TEST(Successors, FollowTheRunOrderForEachCode) {
    struct Case {
        int id;
        const char* result;  // nullptr: no reply (code 0)
        int next;
    } cases[] = {
        {2, "OK", 20},          {5, "OK", 6},      {5, "OK_GuestUser", 7},
        {5, "Err_AuthFail", 7}, {6, "OK", 18},     {6, "OK_GuestUser", 20},
        {6, nullptr, 20},       {18, nullptr, 7},  {7, "OK", 8},
        {8, nullptr, 9},        {9, "OK", 20},     {10, "OK", 20},
        {11, "OK", 20},         {12, "OK", 20},    {13, "OK", 19},
        {19, nullptr, 12},      {14, nullptr, 20}, {15, nullptr, 20},
        {16, nullptr, 20},      {17, nullptr, 20},
    };
    for (const auto& c : cases) {
        auto module = CreateModule(c.id);
        ASSERT_TRUE(module) << c.id;
        if (c.result) {
            module->ParseReply(ReplyWithResult(c.result).c_str());
        }
        EXPECT_EQ(module->GetNextModuleId(), c.next) << c.id << " " << (c.result ? c.result : "-");
    }
}

// The result text and the mode text are matched without regard to case, surrounding whitespace is
// trimmed and the root element's name is ignored. A differently cased result element name gives
// code 7. Empty, null, non-XML or cut-off text fails with code 0. A required account leads to 20,
// and otherwise OK leads to 2.
TEST(UserAuthMode, ModeDecidesBetweenReverseLookUpAndTypedAccount) {
    struct Case {
        const char* reply;
        bool parsed;
        int code;
        bool accountRequired;
        int next;
    } cases[] = {
        {"<r><result>OK</result><userAuthMode>IP</userAuthMode></r>", true, 1, false, 2},
        {"<r><result>OK</result></r>", true, 1, false, 2},
        {"<r><result>OK</result><userAuthMode>BroadbandAccount</userAuthMode></r>", true, 1, true,
         20},
        // An indented reply.
        {"<r>\n  <result>\n    OK\n  </result>\n  <userAuthMode>\n    BroadbandAccount\n"
         "  </userAuthMode>\n</r>\n",
         true, 1, true, 20},
        {"<r><result>ok</result><userAuthMode>bROADBANDaCCOUNT</userAuthMode></r>", true, 1, true,
         20},
        {"<r><result>OK_GuestUser</result><userAuthMode>IP</userAuthMode></r>", true, 2, false, 20},
        {"<r><result>Err_AuthFail</result><userAuthMode>BroadbandAccount</userAuthMode></r>", true,
         3, false, 20},
        {"<r><Result>OK</Result></r>", true, 7, false, 20},
        {"<other><result>OK</result></other>", true, 1, false, 2},
        {"garbage", false, 0, false, 20},
        {"", false, 0, false, 20},
        {nullptr, false, 0, false, 20},
        {"<r><result>OK</result><userAuthMode>Broadband", false, 0, false, 20},
    };
    // One module is reused for all cases, so ParseReply must reset every field it sets.
    CModUserAuthMode module;
    for (const auto& c : cases) {
        // The previous case's flag must not leak into this one.
        module.ParseReply(
            "<r><result>OK</result><userAuthMode>BroadbandAccount</userAuthMode></r>");
        EXPECT_EQ(module.ParseReply(c.reply), c.parsed) << (c.reply ? c.reply : "(null)");
        EXPECT_EQ(module.GetResultCode(), c.code) << (c.reply ? c.reply : "(null)");
        EXPECT_EQ(module.IsAccountRequired(), c.accountRequired) << (c.reply ? c.reply : "(null)");
        EXPECT_EQ(module.GetNextModuleId(), c.next) << (c.reply ? c.reply : "(null)");
    }
    // The request sends no body.
    EXPECT_EQ(module.GetRequestUrl(),
              L"http://srv.test/testspeed/BBUserServlet?do=getUserAuthMode");
    EXPECT_EQ(module.GetRequestBody(), L"");
}

// The rate is above the 32-bit range, and the other values cover every user field the module
// reads.
constexpr char kUserReply[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><reply><result>OK</result>"
    "<resultDesc>\xE6\x88\x90\xE5\x8A\x9F</resultDesc>"
    "<broadbandAccount>ad051266668888</broadbandAccount><curServerTime>2026-12-12 10:00:00"
    "</curServerTime><clientIp>127.0.0.1</clientIp><clientPort>52814</clientPort>"
    "<regionId>320500</regionId><regionName>\xE8\x8B\x8F\xE5\xB7\x9E</regionName>"
    "<downRate>21474836480</downRate></reply>";

// Each field comes back as wide text equal to the reply's UTF-8 text. The rate is kept both as its
// text and as a 64-bit number.
TEST(Authentication, ReadsTheUserFieldsAndA64BitRate) {
    CAuthentication module;
    ASSERT_TRUE(module.ParseReply(kUserReply));
    EXPECT_EQ(module.GetResultCode(), RESULT_OK);
    EXPECT_EQ(module.GetResult(), L"OK");
    EXPECT_EQ(module.GetResultDesc(), L"成功");
    EXPECT_EQ(module.GetAccount(), L"ad051266668888");
    EXPECT_EQ(module.GetServerTime(), L"2026-12-12 10:00:00");
    EXPECT_EQ(module.GetClientIp(), L"127.0.0.1");
    EXPECT_EQ(module.GetClientPort(), L"52814");
    EXPECT_EQ(module.GetRegionId(), L"320500");
    EXPECT_EQ(module.GetRegionName(), L"苏州");
    EXPECT_EQ(module.GetDownRateText(), L"21474836480");
    // 20 Gbit/s does not fit 32 bits.
    EXPECT_EQ(module.GetDownRate(), 21474836480LL);
    EXPECT_EQ(module.GetNextModuleId(), 20);
    EXPECT_EQ(module.GetRequestUrl(), L"http://srv.test/testspeed/BBUserServlet?do=userAuth");
}

// Spaces, tabs and newlines around every value are trimmed, not only around the result.
TEST(Authentication, ReadsAnIndentedReply) {
    CAuthentication module;
    ASSERT_TRUE(module.ParseReply(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<reply>\n  <result>\n    OK\n  </result>\n"
        "  <resultDesc>\n    \xE6\x88\x90\xE5\x8A\x9F\n  </resultDesc>\n"
        "  <broadbandAccount>\n    ad051266668888\n  </broadbandAccount>\n"
        "  <clientIp> 127.0.0.1 </clientIp>\n  "
        "<regionName>\t\xE8\x8B\x8F\xE5\xB7\x9E\t</regionName>\n"
        "  <downRate>\n    21474836480\n  </downRate>\n</reply>\n"));
    EXPECT_EQ(module.GetResultCode(), RESULT_OK);
    EXPECT_EQ(module.GetResult(), L"OK");
    EXPECT_EQ(module.GetResultDesc(), L"成功");
    EXPECT_EQ(module.GetAccount(), L"ad051266668888");
    EXPECT_EQ(module.GetClientIp(), L"127.0.0.1");
    EXPECT_EQ(module.GetRegionName(), L"苏州");
    EXPECT_EQ(module.GetDownRateText(), L"21474836480");
    EXPECT_EQ(module.GetDownRate(), 21474836480LL);
}

// User fields are read for every non-zero code: an unknown result text gives RESULT_OTHER and
// still fills the region. A failed parse clears the code and the reply fields but keeps the typed
// account.
TEST(Authentication, UserFieldsAreReadForEveryNonZeroCodeAndClearedOnFailure) {
    CAuthentication module;
    ASSERT_TRUE(module.ParseReply(
        "<r><result>OK_GuestUser</result><broadbandAccount>guest1</broadbandAccount>"
        "<downRate>4194304</downRate></r>"));
    EXPECT_EQ(module.GetResultCode(), RESULT_OK_GUEST);
    EXPECT_EQ(module.GetAccount(), L"guest1");
    EXPECT_EQ(module.GetDownRate(), 4194304);

    ASSERT_TRUE(module.ParseReply("<r><result>Strange</result><regionName>x</regionName></r>"));
    EXPECT_EQ(module.GetResultCode(), RESULT_OTHER);
    EXPECT_EQ(module.GetAccount(), L"");
    EXPECT_EQ(module.GetRegionName(), L"x");

    module.SetTypedAccount(L"typed");
    EXPECT_FALSE(module.ParseReply(""));
    EXPECT_EQ(module.GetResultCode(), RESULT_NONE);
    EXPECT_EQ(module.GetRegionName(), L"");
    EXPECT_EQ(module.GetDownRate(), 0);
    EXPECT_EQ(module.GetTypedAccount(), L"typed");
}

// The body stays empty until an account is typed. Reset leaves the typed account and therefore the
// body unchanged.
TEST(Authentication, BodyCarriesTheTypedAccountOnly) {
    CAuthentication module;
    EXPECT_EQ(module.GetRequestBody(), L"");
    module.SetTypedAccount(L"ad05&x=1");
    // Encoded, so the server reads one field with the whole account.
    EXPECT_EQ(module.GetRequestBody(), L"broadbandAccount=ad05%26x%3D1");
    module.Reset();
    EXPECT_EQ(module.GetRequestBody(), L"broadbandAccount=ad05%26x%3D1");
}

}  // namespace
