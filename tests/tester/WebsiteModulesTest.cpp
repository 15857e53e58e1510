/*
 * Unit tests for the website-test modules and the helpers under them: the URL rule and the
 * linear-time regex behind it, the default-site list (module 11), the speed-level table (module
 * 13), the JSON document that module 12 posts, and module 19 timing sites through a fake network.
 * Most tests feed server reply text to ParseReply and read the getters back. WebsiteRun registers
 * modules 11, 13, 19 and 2 in one FakeServices registry by id. Module 19 then finds its sites and
 * levels there, and module 12 builds its form body from all of them. FakeNet lets a test script
 * each request's steps, completion or failure by its index.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "FakeTiming.h"
#include "modules/Authentication.h"
#include "modules/DefaultWebsites.h"
#include "modules/HttpTestSpeedLevel.h"
#include "modules/LinearRegex.h"
#include "modules/ModuleFactory.h"
#include "modules/SaveHttpSpeedTestResult.h"
#include "modules/ServerApi.h"
#include "modules/WebsiteTestSpeed.h"

namespace {

// ------------------------------------------------------------ URL rule

TEST(IsValidUrl, FollowsThePattern) {
    // Each case pairs a text with the verdict IsValidUrl must give. The scheme is optional, and
    // even a bare "://" passes. Ports, dotted numbers and a user@ part are allowed. Upper-case
    // letters, a trailing space, a non-ASCII host, a six-digit port and an unknown scheme are
    // refused.
    struct Case {
        const wchar_t* text;
        bool valid;
    } cases[] = {
        {L"www.example.com", true},
        {L"http://www.example.com", true},
        {L"https://www.example.com/news/index.html?a=1&b=2#top", true},
        {L"www.example.com/", true},
        {L"ftp://files.example.org", true},
        {L"://www.example.com", true},
        {L"192.0.2.1:8080", true},  // documentation addresses, text only
        {L"http://198.51.100.7:8080/a", true},
        {L"user@mail.example.com", true},
        {L"localhost", false},
        {L"www.example.abcdefg", false},  // seven-letter top-level label
        {L"WWW.EXAMPLE.COM", false},
        {L"http://www.Example.com", false},
        {L"http://www.example.com:123456", false},
        {L"gopher://www.example.com", false},
        {L"www.example.com ", false},
        {L"", false},
        {L"www.例子.com", false},
        {L"not a url", false},
        {L"example", false},
        {L"a.b", false},
        {L"1.2.3.4", true},
        {L"1.2.3", false},
    };
    // The text is streamed into the failure message, so a failing row names itself.
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUrl(c.text), c.valid) << c.text;
    }
}

TEST(IsValidUrl, LongAndHostileTextsAreAnsweredQuickly) {
    // A backtracking engine needs seconds for 30 such characters and ages
    // for 2048; this one reads each character once.
    auto begin = std::chrono::steady_clock::now();
    // Both texts fail only at their last characters, which is the shape that makes a matcher
    // retry; the answer must still come within the time bound below.
    EXPECT_FALSE(IsValidUrl(std::wstring(2047, L'a') + L"#"));
    EXPECT_FALSE(IsValidUrl(std::wstring(2000, L'a') + L".b!"));
    std::wstring path = L"http://www.example.com/" + std::wstring(2048 - 23, L'p');
    ASSERT_EQ(path.size(), kMaxUrlLength);
    EXPECT_TRUE(IsValidUrl(path));
    EXPECT_FALSE(IsValidUrl(path + L"p"));  // one over the limit, refused unread
    // A million characters must be refused by the length check alone, or this single call would
    // use up the five-second budget.
    EXPECT_FALSE(IsValidUrl(std::wstring(1 << 20, L'a')));
    // The time is measured on the steady clock, so a change of wall time cannot pass or fail the
    // test.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
}

// The pattern syntax accepted covers groups, alternation, *, ?, bounded and open repeats, negated
// classes, an escaped ']' in a class, nested stars, '.', and anchors. FullMatch must cover the
// whole text: a{2,3} refuses "aaaa" even though it occurs inside it, and '.' matches a non-ASCII
// character.
TEST(LinearRegex, ReadsWhatItSupportsAndRefusesTheRest) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* text;
        bool match;
    } cases[] = {
        {L"^a(b|cd)*e?$", L"abcdbe", true}, {L"a{2,3}", L"aaaa", false},
        {L"a{2,}", L"aaaa", true},          {L"[^0-9-]+", L"ab-", false},
        {L"[a\\]]+", L"a]a", true},         {L"(a*)*b", L"aaab", true},
        {L"x.z", L"x\u5bbdz", true},        {L"", L"", true},
    };
    for (const auto& c : cases) {
        // A fresh object is used for each case, so no program left by an earlier pattern carries
        // over.
        tester::LinearRegex re;
        ASSERT_TRUE(re.Compile(c.pattern)) << c.pattern;
        EXPECT_EQ(re.FullMatch(c.text), c.match) << c.pattern << " " << c.text;
    }
    // The refused patterns are: unbalanced groups or brackets, a leading quantifier, a reversed
    // range, the \d shorthand, a 5000 repeat and a '^' after text. After a failed Compile,
    // FullMatch must answer false instead of running a partial program.
    for (const wchar_t* bad : {L"(a", L"a)", L"[a", L"*a", L"a{2,1}", L"\\d", L"a{5000}", L"a^"}) {
        tester::LinearRegex re;
        EXPECT_FALSE(re.Compile(bad)) << bad;
        EXPECT_FALSE(re.FullMatch(L"a"));
    }
}

// ------------------------------------------------------------ module 11

const char kSites[] =
    "<response><result>OK</result><websites>"
    "<website id='1' logo='l1' name='新闻' url='http://a.example/'/>"
    "<site id='2' url='http://b.example/'/>"
    "<website id='1' name='dup' url='http://a.example/'/>"
    "</websites></response>";

// kSites holds three elements: a named website, one with a different element name and no name, and
// a repeat of id 1 and its url. All three are kept, so neither the element name nor duplicates
// filter the list. A user site added before any parse gets id "0" and survives every later reply.
// The defaults are replaced by each successful reply and emptied when the code is not OK or the
// reply cannot be read.
TEST(DefaultWebsites, ReadsSitesOnlyWithCodeOneAndKeepsTheUserList) {
    CDefaultWebsites m;
    m.AddUserWebsite(L"http://mine.example/");
    ASSERT_TRUE(m.ParseReply(kSites));
    ASSERT_EQ(m.GetDefaultSites().size(), 3u);
    EXPECT_EQ(m.GetDefaultSites()[0].name, L"新闻");
    EXPECT_EQ(m.GetDefaultSites()[0].logo, L"l1");
    EXPECT_EQ(m.GetDefaultSites()[1].id, L"2");  // any element name
    EXPECT_EQ(m.GetDefaultSites()[1].name, L"");
    ASSERT_EQ(m.GetUserSites().size(), 1u);
    EXPECT_EQ(m.GetUserSites()[0].id, L"0");

    // A second fetch replaces the defaults; the user's site stays.
    ASSERT_TRUE(m.ParseReply("<r><result>OK</result><websites/></r>"));
    EXPECT_EQ(m.GetResultCode(), RESULT_OK);
    EXPECT_TRUE(m.GetDefaultSites().empty());
    EXPECT_EQ(m.GetUserSites().size(), 1u);

    ASSERT_TRUE(m.ParseReply(kSites));
    ASSERT_TRUE(m.ParseReply(
        "<r><result>Err_NoRecord</result><websites><w url='http://x.example'/></websites></r>"));
    // Err_NoRecord gives its own code, and the site list is dropped although the reply still lists
    // a site.
    EXPECT_EQ(m.GetResultCode(), RESULT_NO_RECORD);
    EXPECT_TRUE(m.GetDefaultSites().empty());
    // A null pointer and truncated XML both return false. After the truncated reply the result
    // code reads RESULT_NONE, yet the user's list is untouched.
    EXPECT_FALSE(m.ParseReply(nullptr));
    EXPECT_FALSE(m.ParseReply("<r><result>OK"));
    EXPECT_EQ(m.GetResultCode(), RESULT_NONE);
    EXPECT_EQ(m.GetUserSites().size(), 1u);
}

// Of 5000 listed sites only kMaxDefaultSites are kept. Because the last kept id is "63", the cap
// keeps the first 64 in document order and drops the rest.
TEST(DefaultWebsites, CapsAHugeList) {
    std::string reply = "<r><result>OK</result><websites>";
    for (int i = 0; i < 5000; ++i) {
        reply +=
            "<w id='" + std::to_string(i) + "' url='http://s" + std::to_string(i) + ".example/'/>";
    }
    reply += "</websites></r>";
    CDefaultWebsites m;
    ASSERT_TRUE(m.ParseReply(reply.c_str()));
    EXPECT_EQ(m.GetDefaultSites().size(), CDefaultWebsites::kMaxDefaultSites);
    EXPECT_EQ(m.GetDefaultSites().back().id, L"63");
}

TEST(DefaultWebsites, FindAddRemoveAndTheWindowsRules) {
    CDefaultWebsites m;
    ASSERT_TRUE(m.ParseReply(kSites));
    EXPECT_EQ(m.FindWebsite(L"http://a.example/")->name, L"新闻");
    EXPECT_EQ(m.FindWebsite(L"http://A.example/"), nullptr);  // case counts

    EXPECT_EQ(m.CheckUserWebsite(L"not a url"), UserSiteCheck::InvalidUrl);
    // This reply replaces the kSites defaults with a single site with id 9.
    m.ParseReply("<r><result>OK</result><websites><w id='9' url='www.news.com'/></websites></r>");
    EXPECT_EQ(m.CheckUserWebsite(L"www.news.com"), UserSiteCheck::Duplicate);
    EXPECT_EQ(m.CheckUserWebsite(L"www.News.com"), UserSiteCheck::InvalidUrl);
    for (const wchar_t* url : {L"www.a.com", L"www.b.com", L"www.c.com", L"www.d.com"}) {
        ASSERT_EQ(m.CheckUserWebsite(url), UserSiteCheck::Accepted) << url;
        m.AddUserWebsite(url);
    }
    EXPECT_EQ(m.CheckUserWebsite(L"www.a.com"), UserSiteCheck::Duplicate);
    EXPECT_EQ(m.CheckUserWebsite(L"www.e.com"), UserSiteCheck::ListFull);
    // The user's site is found before a default one with the same url.
    m.AddUserWebsite(L"www.news.com");
    EXPECT_EQ(m.FindWebsite(L"www.news.com")->id, L"0");
    m.RemoveUserWebsite(L"www.news.com");
    EXPECT_EQ(m.FindWebsite(L"www.news.com")->id, L"9");
    m.RemoveUserWebsite(L"www.b.com");
    m.RemoveUserWebsite(L"www.zzz.com");
    ASSERT_EQ(m.GetUserSites().size(), 3u);
    EXPECT_EQ(m.GetUserSites()[1].url, L"www.c.com");
}

// ------------------------------------------------------------ module 13

void LoadThreeLevels(CHttpTestSpeedLevel& m) {
    // The levels arrive out of delay order (3000, 500, 1000), so the sort is observable. The third
    // spells its flag "TRUE" to test that only the exact lower-case word counts.
    EXPECT_TRUE(
        m.ParseReply("<r><result>OK</result><httpTestSpeedLevels>"
                     "<level id='3' name='一般' color='#fc6703' delay='3000' isUpStandard='false'/>"
                     "<level id='1' name='很好' color='#2db84d' delay='500' isUpStandard='true'/>"
                     "<level id='2' name='良好' color='#8cc63f' delay='1000' isUpStandard='TRUE'/>"
                     "</httpTestSpeedLevels></r>"));
}

TEST(HttpTestSpeedLevel, SortsByDelayAndReadsTheAttributes) {
    CHttpTestSpeedLevel m;
    LoadThreeLevels(m);
    ASSERT_EQ(m.GetLevels().size(), 3u);
    EXPECT_EQ(m.GetLevels()[0].id, L"1");
    EXPECT_EQ(m.GetLevels()[0].isUpStandard, 1);
    EXPECT_EQ(m.GetLevels()[1].isUpStandard, 0);  // only exactly "true"
    EXPECT_EQ(m.GetLevels()[2].name, L"一般");
    // Fetched again: the server's rows once.
    LoadThreeLevels(m);
    EXPECT_EQ(m.GetLevels().size(), 3u);
    EXPECT_EQ(m.GetNextModuleId(), 19);
}

TEST(HttpTestSpeedLevel, LookupsOfATime) {
    CHttpTestSpeedLevel m;
    LoadThreeLevels(m);
    struct Case {
        int t;
        int level;
        const wchar_t* name;
        const wchar_t* id;
        // ARGB, with an opaque alpha byte put in front of the table's six hex digits.
        std::uint32_t color;
        int percent;
    } cases[] = {
        {0, 0, L"很好", L"1", 0xFF2DB84D, 3},
        {300, 0, L"很好", L"1", 0xFF2DB84D, 20},
        {499, 0, L"很好", L"1", 0xFF2DB84D, 33},
        {500, 1, L"良好", L"2", 0xFF8CC63F, 33},  // limits are strict
        {750, 1, L"良好", L"2", 0xFF8CC63F, 49},
        {2999, 2, L"一般", L"3", 0xFFFC6703, 99},
        {5000, 2, L"一般", L"3", 0xFFFC6703, 100},  // the slowest; 132 clamped
        {999999, 2, L"一般", L"3", 0xFFFC6703, 100},
        {2147483647, 2, L"一般", L"3", 0xFFFC6703, 100},  // no overflow
        {-1, 0, L"不能访问", L"", 0xFFFF0000, 3},
    };
    // A time at or above the last limit still maps to the slowest level. A negative time stands
    // for an unreachable site: it gets its own name, an empty id, opaque red and the floor of 3
    // percent. Percent is at least 3 even for t = 0, and at most 100.
    for (const auto& c : cases) {
        // FindLevel is checked only for non-negative times; the -1 row tests only the display
        // lookups.
        if (c.t >= 0) {
            EXPECT_EQ(m.FindLevel(c.t), c.level) << c.t;
        }
        EXPECT_EQ(m.GetLevelName(c.t), c.name) << c.t;
        EXPECT_EQ(m.GetLevelId(c.t), c.id) << c.t;
        EXPECT_EQ(m.GetLevelColor(c.t), c.color) << c.t;
        EXPECT_EQ(m.GetLevelPercent(c.t), c.percent) << c.t;
    }
}

// An empty table gives level -1, percent 0, an empty name and kUnreadableColor. A delay too long
// for an int saturates to 2147483647. After the stable sort, "junk" sits between "neg" and "huge",
// and a time of 5 already falls in "huge", so junk's delay is at most 5.
TEST(HttpTestSpeedLevel, OddTablesGiveDefinedAnswers) {
    CHttpTestSpeedLevel empty;
    EXPECT_EQ(empty.FindLevel(10), -1);
    EXPECT_EQ(empty.GetLevelPercent(10), 0);
    EXPECT_EQ(empty.GetLevelName(10), L"");
    EXPECT_EQ(empty.GetLevelColor(10), CHttpTestSpeedLevel::kUnreadableColor);

    CHttpTestSpeedLevel m;
    ASSERT_TRUE(
        m.ParseReply("<r><result>OK</result><httpTestSpeedLevels>"
                     "<l id='neg' delay='-50' color='red'/>"
                     "<l id='huge' delay='99999999999999999999' color='#12'/>"
                     "<l id='junk' delay='abc' color=''/>"
                     "<l id='tie' delay='99999999999999999999' color='#GG0000'/>"
                     "</httpTestSpeedLevels></r>"));
    ASSERT_EQ(m.GetLevels().size(), 4u);
    EXPECT_EQ(m.GetLevels()[0].id, L"neg");
    EXPECT_EQ(m.GetLevels()[2].id, L"huge");  // ties keep document order
    EXPECT_EQ(m.GetLevels()[2].delay, 2147483647);
    EXPECT_EQ(m.GetLevelId(5), L"huge");
    // "#12" supplies only the red byte; the missing bytes read as zero.
    EXPECT_EQ(m.GetLevelColor(5), 0xFF120000u);
    // With an INT_MAX limit in the table, the percent for a time just below it must still land
    // between the floor and 100.
    EXPECT_GE(m.GetLevelPercent(2147483646), 3);
    EXPECT_LE(m.GetLevelPercent(2147483646), 100);

    CHttpTestSpeedLevel none;
    // Neither row has a positive limit, so FindLevel finds nothing. The percent still gives the
    // floor of 3, unlike the empty table's 0.
    none.SetLevels({{0, L"#000000", 0, L"zero", L"z"}, {0, L"#000000", -3, L"neg", L"n"}});
    EXPECT_EQ(none.FindLevel(10), -1);  // no positive limit
    EXPECT_EQ(none.GetLevelPercent(10), 3);

    // Hex digits are read in pairs of either case, and missing bytes are zero. "#abc" gives AB,
    // then a lone 0C, then 00. Text without '#' and an invalid pair give black, and digits past
    // the sixth are ignored.
    struct Color {
        const wchar_t* text;
        std::uint32_t argb;
    } colors[] = {{L"#fc6703", 0xFFFC6703}, {L"#FC6703", 0xFFFC6703},  {L"", 0xFF000000},
                  {L"red", 0xFF000000},     {L"#12", 0xFF120000},      {L"#abc", 0xFFAB0C00},
                  {L"#GG0000", 0xFF000000}, {L"#fc6703ff", 0xFFFC6703}};
    for (const auto& c : colors) {
        EXPECT_EQ(ParseLevelColor(c.text), c.argb) << c.text;
    }
}

// Both an unreadable reply and a non-OK code clear a table loaded earlier. An unknown error text
// maps to RESULT_OTHER.
TEST(HttpTestSpeedLevel, AFailedReplyEmptiesTheTable) {
    CHttpTestSpeedLevel m;
    LoadThreeLevels(m);
    EXPECT_FALSE(m.ParseReply(""));
    EXPECT_TRUE(m.GetLevels().empty());
    LoadThreeLevels(m);
    m.ParseReply(
        "<r><result>Err_x</result><httpTestSpeedLevels><l delay='5'/></httpTestSpeedLevels></r>");
    EXPECT_EQ(m.GetResultCode(), RESULT_OTHER);
    EXPECT_TRUE(m.GetLevels().empty());
}

// ------------------------------------------------------------ module 12 document

TEST(HttpTestSpeedResultJson, MembersInKeyOrderUtf8AndOneLineFeed) {
    // The first site has an empty id, which the document writes as "0". The value 999999 passes
    // through unchanged.
    std::vector<HttpSiteTiming> sites = {
        {L"", L"http://例子.example/新闻?a=1&b=2", L"192.0.2.1", 250, 10, 20, 70, L"1"},
        {L"7", L"www.b.com", L"", 999999, 5, 999999, 999999, L"4"},
    };
    // Keys are sorted at every level, non-ASCII text stays as raw UTF-8, there is no whitespace,
    // and the text ends with one line feed. The boolean picks dialType "router" for true and
    // "dial" for false. isGuest, speedUp, testSpeedType and version are the same in both calls.
    EXPECT_EQ(HttpTestSpeedResultJson(L"宽带ad01", true, &sites),
              "{\"broadbandAccount\":\"宽带ad01\",\"carrierOperator\":\"\",\"cityName\":\"\","
              "\"dialType\":\"router\",\"httpTestSpeedResults\":["
              "{\"connectionElapsedTime\":20,\"domainResolution\":10,\"firstPackElapsedTime\":70,"
              "\"levelId\":\"1\",\"responseTime\":250,\"siteId\":\"0\",\"siteIp\":\"192.0.2.1\","
              "\"url\":\"http://例子.example/新闻?a=1&b=2\"},"
              "{\"connectionElapsedTime\":999999,\"domainResolution\":5,"
              "\"firstPackElapsedTime\":999999,\"levelId\":\"4\",\"responseTime\":999999,"
              "\"siteId\":\"7\",\"siteIp\":\"\",\"url\":\"www.b.com\"}],"
              "\"isGuest\":false,\"provinceName\":\"\",\"speedUp\":10,\"testSpeedType\":\"CLIENT\","
              "\"version\":\"2015020201\"}\n");
    std::vector<HttpSiteTiming> none;
    EXPECT_EQ(HttpTestSpeedResultJson(L"", false, &none),
              "{\"broadbandAccount\":\"\",\"carrierOperator\":\"\",\"cityName\":\"\","
              "\"dialType\":\"dial\",\"httpTestSpeedResults\":[],\"isGuest\":false,"
              "\"provinceName\":\"\",\"speedUp\":10,\"testSpeedType\":\"CLIENT\","
              "\"version\":\"2015020201\"}\n");
    // A null list leaves out the httpTestSpeedResults member, whereas an empty list writes [].
    EXPECT_EQ(HttpTestSpeedResultJson(L"", false, nullptr).find("httpTestSpeedResults"),
              std::string::npos);
}

// Reads the form value back as a server does.
std::string FormValue(const std::wstring& body, const std::string& name) {
    std::string raw = tester::WideToUtf8(body);
    std::string prefix = name + "=";
    // The body must start with "name=" and contain no raw '&'. A '&' inside the JSON would have
    // split it into a second field.
    EXPECT_EQ(raw.compare(0, prefix.size(), prefix), 0) << raw;
    EXPECT_EQ(raw.find('&'), std::string::npos);  // one field, its value encoded
    std::string out;
    for (std::size_t i = prefix.size(); i < raw.size(); ++i) {
        // In form encoding '+' stands for a space, so a literal plus has to arrive escaped.
        if (raw[i] == '+') {
            out += ' ';
        } else if (raw[i] == '%' && i + 2 < raw.size()) {
            out += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += raw[i];
        }
    }
    return out;
}

// ------------------------------------------------------------ modules 19 and 12 together

struct WebsiteRun {
    FakeNet net;
    std::shared_ptr<FakeServices> services = std::make_shared<FakeServices>();
    CDefaultWebsites websites;
    CHttpTestSpeedLevel levels;
    CAuthentication auth;
    std::unique_ptr<CWebsiteTestSpeed> timing;
    // save uses services in its initializer. It is declared after services, so that member is
    // already built.
    CSaveHttpSpeedTestResult save{services};

    WebsiteRun() {
        services->net = &net;
        LoadThreeLevels(levels);
        // The module is created in the body, once services->net points at the fake network and the
        // levels are loaded.
        timing = std::make_unique<CWebsiteTestSpeed>(services);
        // Modules find each other by id. The expected document shows site ids from 11, level ids
        // from 13, timings from 19 and the broadband account from 2.
        services->modules = {{11, &websites}, {13, &levels}, {19, timing.get()}, {2, &auth}};
        EXPECT_TRUE(auth.ParseReply(
            "<r><result>OK</result><broadbandAccount>宽带ad01</broadbandAccount></r>"));
        // Two default sites share one url with different ids, so the test can check that records
        // are paired by position, not by url.
        EXPECT_TRUE(
            websites.ParseReply("<r><result>OK</result><websites><w id='1' url='127.0.0.1:1/a'/>"
                                "<w id='2' url='127.0.0.1:1/a'/></websites></r>"));
        // The user url has a path, non-ASCII text and '&', which exercises the encoding all the
        // way into the form body.
        websites.AddUserWebsite(L"http://127.0.0.1:1/用户?x=1&y=2");
    }
};

TEST(WebsiteTestSpeed, TimesDefaultThenUserSitesAndChainsOnce) {
    WebsiteRun run;
    // GetRequestUrl returns an empty string but starts the run. Only the first site is requested;
    // each next site waits for the one before it to end.
    EXPECT_EQ(run.timing->GetRequestUrl(), L"");
    ASSERT_EQ(run.net.Count(), 1u);
    EXPECT_EQ(run.net.Request(0).url, L"http://127.0.0.1:1/a");
    EXPECT_FALSE(run.net.Request(0).cut);  // read whole
    // The step times are cumulative. The document later shows resolve 1 − 0 = 1, connect 2 − 1 = 1
    // and first packet 300 − 2 = 298, with responseTime 400 taken from the completion.
    run.net.Steps(0, {{1, 0}, {2, 1}, {4, 2}, {8, 300}});
    run.net.Complete(0, 400);
    // The failed site gets 999999 for every measure and an empty siteIp, which puts it in the
    // slowest level "3".
    run.net.Fail(1, 500);
    ASSERT_EQ(run.net.Count(), 3u);
    EXPECT_EQ(run.net.Request(2).url, L"http://127.0.0.1:1/用户?x=1&y=2");
    // responseTime 1000 equals level 2's limit, and because the limit is strict it falls into
    // level "3".
    run.net.Steps(2, {{1, 0}, {2, 0}, {4, 0}, {8, 900}});
    run.net.Complete(2, 1000);

    // One event per announcement; 8 until the last site finished.
    const auto& events = run.services->events;
    // Three sites give two events each, and extra carries the site's index, i / 2.
    ASSERT_EQ(events.size(), 6u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].id, 19);
        EXPECT_EQ(events[i].extra, static_cast<std::intptr_t>(i / 2));
        EXPECT_EQ(events[i].code, i + 1 == events.size() ? RESULT_OK : RESULT_IN_PROGRESS) << i;
    }
    // However many events the window handles with code 1, 12 starts once.
    EXPECT_EQ(run.timing->GetResultCode(), RESULT_OK);
    // The next module is 12 only once per run and 20 afterwards, so repeated dispatch of the final
    // event starts module 12 only once.
    EXPECT_EQ(run.timing->GetNextModuleId(), 12);
    EXPECT_EQ(run.timing->GetNextModuleId(), 20);
    EXPECT_EQ(run.timing->GetNextModuleId(), 20);

    // Module 12 pairs site i with record i, duplicates included.
    std::string json = FormValue(run.save.GetRequestBody(), "httpTSResultJsonStr");
    EXPECT_NE(json.find("\"broadbandAccount\":\"宽带ad01\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"dialType\":\"router\""), std::string::npos);
    EXPECT_NE(json.find("{\"connectionElapsedTime\":1,\"domainResolution\":1,"
                        "\"firstPackElapsedTime\":298,\"levelId\":\"1\",\"responseTime\":400,"
                        "\"siteId\":\"1\",\"siteIp\":\"127.0.0.1\",\"url\":\"127.0.0.1:1/a\"}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"connectionElapsedTime\":999999,\"domainResolution\":999999,"
                        "\"firstPackElapsedTime\":999999,\"levelId\":\"3\",\"responseTime\":999999,"
                        "\"siteId\":\"2\",\"siteIp\":\"\",\"url\":\"127.0.0.1:1/a\"}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"levelId\":\"3\",\"responseTime\":1000,\"siteId\":\"0\",\"siteIp\":"
                        "\"127.0.0.1\",\"url\":\"http://127.0.0.1:1/用户?x=1&y=2\"}"),
              std::string::npos)
        << json;

    // A new run hands out its successor again.
    run.timing->GetRequestUrl();
    EXPECT_EQ(run.timing->GetResultCode(), RESULT_IN_PROGRESS);
    EXPECT_EQ(run.timing->GetNextModuleId(), 12);
}

// With both lists empty, no request is made. The run ends with one OK event whose extra is -1, and
// the document still carries an empty results array.
TEST(WebsiteTestSpeed, AnEmptyListFinishesAtOnceWithCodeOne) {
    WebsiteRun run;
    run.websites.ParseReply("<r><result>OK</result><websites/></r>");
    run.websites.RemoveUserWebsite(L"http://127.0.0.1:1/用户?x=1&y=2");
    run.timing->GetRequestUrl();
    EXPECT_EQ(run.net.Count(), 0u);
    EXPECT_EQ(run.timing->GetResultCode(), RESULT_OK);
    ASSERT_EQ(run.services->events.size(), 1u);
    EXPECT_EQ(run.services->events[0].extra, -1);
    std::string json = FormValue(run.save.GetRequestBody(), "httpTSResultJsonStr");
    EXPECT_NE(json.find("\"httpTestSpeedResults\":[]"), std::string::npos) << json;
}

TEST(WebsiteTestSpeed, WithoutTheOtherModulesTheDocumentHasNoResults) {
    auto services = std::make_shared<FakeServices>();
    // lan = false yields the same document as passing false to HttpTestSpeedResultJson, that is
    // dialType "dial", and with no modules registered the results member is absent.
    services->lan = false;
    CSaveHttpSpeedTestResult save(services);
    std::string json = FormValue(save.GetRequestBody(), "httpTSResultJsonStr");
    EXPECT_EQ(json, HttpTestSpeedResultJson(L"", false, nullptr));
    EXPECT_EQ(save.GetRequestUrl(),
              L"http://srv.test/testspeed/HttpTestSpeedServlet?do=saveHttpTestSpeed");
    EXPECT_EQ(save.GetNextModuleId(), 20);
    // The factory's modules work without services.
    auto plain = CreateModule(19);
    EXPECT_EQ(plain->GetRequestUrl(), L"");
    EXPECT_EQ(plain->GetResultCode(), RESULT_OK);
}

}  // namespace
