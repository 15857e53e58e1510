// The texts, positions and small rules of the speed-up and account panes.
#include <gtest/gtest.h>

#include <string>

#include "FastConfig.h"
#include "JOVSkinDocument.h"
#include "PaneRules.h"

namespace {

using namespace plugin;

// RemainingTimeText splits minutes into hours and minutes, e.g. 125 gives 2 hours and 5 minutes.
// Scheduling an end is allowed from 60 minutes upward: 60 passes, while 59 and 0 are refused.
TEST(PaneRules, RemainingTimeAndScheduledEnd) {
    const struct {
        int minutes;
        const wchar_t* remaining;
        bool canSchedule;
    } cases[] = {
        {125, L"<f 11>2</f>小时<f 11>5</f>分", true},
        {59, L"<f 11>0</f>小时<f 11>59</f>分", false},
        {60, L"<f 11>1</f>小时<f 11>0</f>分", true},
        {0, L"<f 11>0</f>小时<f 11>0</f>分", false},
    };
    // Each failure is tagged with its minute count, so a broken row can be told apart from the
    // others.
    for (const auto& c : cases) {
        EXPECT_EQ(RemainingTimeText(c.minutes), c.remaining) << c.minutes;
        EXPECT_EQ(CanScheduleEnd(c.minutes), c.canSchedule) << c.minutes;
    }
    // A stop time that parses is cut to minute precision in the message ("10:30:00" becomes
    // "10:30"). "abc" still yields a message, with an empty date between the two spaces, while
    // "90" and the empty string yield no message at all.
    const struct {
        const wchar_t* stopTime;
        std::optional<std::wstring> text;
    } ends[] = {
        {L"2015-02-02 10:30:00", L"您已预约在 2015-02-02 10:30 自动终止提速"},
        {L"abc", L"您已预约在  自动终止提速"},
        {L"90", std::nullopt},
        {L"", std::nullopt},
    };
    for (const auto& c : ends) {
        EXPECT_EQ(ScheduledEndText(c.stopTime), c.text) << c.stopTime;
    }
}

// Wraps a code and a content in the reply envelope the host answers with. The content is put in as
// given, so callers pass it already escaped.
std::wstring Reply(const std::wstring& code, const std::wstring& content) {
    return L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><ResponseMsg><respCode>" + code +
           L"</respCode><respContent>" + content + L"</respContent></ResponseMsg>";
}

// Builds the user-info document once escaped with &lt; and &gt;, as it sits inside respContent.
// Days are text so that empty and negative values can be tried.
std::wstring Info(int productType, int payType, const std::wstring& days) {
    return L"&lt;BSSUserInfo&gt;&lt;productType&gt;" + std::to_wstring(productType) +
           L"&lt;/productType&gt;&lt;payType&gt;" + std::to_wstring(payType) +
           L"&lt;/payType&gt;&lt;toEndDays&gt;" + days + L"&lt;/toEndDays&gt;&lt;/BSSUserInfo&gt;";
}

// Only code 4 with product type 1, pay type 4 and 0 to 90 days left selects Renewal. Every other
// reply, including one cut off, non-XML or from a failed request, falls back to Normal with 0
// days.
TEST(PaneRules, ExpiryRepliesChooseTheView) {
    const struct {
        const char* name;
        bool ok;
        std::wstring reply;
        ExpiryView view;
        int days;
    } cases[] = {
        {"renewal", true, Reply(L"4", Info(1, 4, L"9")), ExpiryView::Renewal, 9},
        {"today", true, Reply(L"4", Info(1, 4, L"0")), ExpiryView::Renewal, 0},
        {"last day of the window", true, Reply(L"4", Info(1, 4, L"90")), ExpiryView::Renewal, 90},
        // Escaped twice on the wire: the parser gives "&lt;" text, replaced once more.
        {"double escaped", true, Reply(L"4", L"&amp;lt;BSSUserInfo&amp;gt;&amp;lt;productType"
                                             L"&amp;gt;1&amp;lt;/productType&amp;gt;&amp;lt;payType"
                                             L"&amp;gt;4&amp;lt;/payType&amp;gt;&amp;lt;toEndDays"
                                             L"&amp;gt;12&amp;lt;/toEndDays&amp;gt;&amp;lt;"
                                             L"/BSSUserInfo&amp;gt;"),
         ExpiryView::Renewal, 12},
        {"91 days", true, Reply(L"4", Info(1, 4, L"91")), ExpiryView::Normal, 0},
        {"negative", true, Reply(L"4", Info(1, 4, L"-3")), ExpiryView::Normal, 0},
        {"no days", true, Reply(L"4", Info(1, 4, L"")), ExpiryView::Normal, 0},
        {"product type", true, Reply(L"4", Info(2, 4, L"9")), ExpiryView::Normal, 0},
        {"pay type", true, Reply(L"4", Info(1, 3, L"9")), ExpiryView::Normal, 0},
        {"other code", true, Reply(L"0", Info(1, 4, L"9")), ExpiryView::Normal, 0},
        {"no code", true, L"<ResponseMsg><respContent/></ResponseMsg>", ExpiryView::Normal, 0},
        {"failed request", false, Reply(L"4", Info(1, 4, L"9")), ExpiryView::Normal, 0},
        {"not xml", true, L"respCode=4", ExpiryView::Normal, 0},
        {"cut off", true, L"<ResponseMsg><respCode>4</respCode><respContent>&lt;BSS",
         ExpiryView::Normal, 0},
        {"content not xml", true, Reply(L"4", L"&lt;BSSUserInfo&gt;"), ExpiryView::Normal, 0},
        {"empty", true, L"", ExpiryView::Normal, 0},
    };
    // ReadExpiryReply takes the request's success flag as well as the body; a false flag overrides
    // a reply that would otherwise select Renewal.
    for (const auto& c : cases) {
        const ExpiryAnswer a = ReadExpiryReply(c.ok, c.reply);
        EXPECT_EQ(a.view, c.view) << c.name;
        EXPECT_EQ(a.toEndDays, c.days) << c.name;
    }
}

// Single-digit day counts are padded with spaces, while two-digit counts and "today" are not. Zero
// or negative days read "today" and narrow the text from 175 to 155.
TEST(PaneRules, ExpiryTextsWidthsAndRow) {
    const struct {
        int days;
        const wchar_t* text;
        int width;
    } cases[] = {
        {9, L"您的宽带将在 <c #FFFF6600>9 天</c>后到期,", 175},
        {1, L"您的宽带将在 <c #FFFF6600>1 天</c>后到期,", 175},
        {10, L"您的宽带将在<c #FFFF6600>10天</c>后到期,", 175},
        {90, L"您的宽带将在<c #FFFF6600>90天</c>后到期,", 175},
        {0, L"您的宽带将在<c #FFFF6600>今天</c>到期,", 155},
        {-2, L"您的宽带将在<c #FFFF6600>今天</c>到期,", 155},
    };
    for (const auto& c : cases) {
        const ExpiryText t = ExpiryTextFor(c.days);
        EXPECT_EQ(t.text, c.text) << c.days;
        EXPECT_EQ(t.width, c.width) << c.days;
    }
    // The expected places follow one another: 185 is 10 plus 175, and 245 is 185 plus 60.
    const RenewalRow row = RenewalRowFor(10, 175, 60, 40);
    EXPECT_EQ(row.buttonX, 185);
    EXPECT_EQ(row.secondTextX, 245);
    EXPECT_EQ(row.questionX, 287);
    // The info row sits 5 pixels higher when the renewal view is shown.
    EXPECT_EQ(InfoRowY(ExpiryView::Normal), 30);
    EXPECT_EQ(InfoRowY(ExpiryView::Renewal), 25);
}

// The account is percent-encoded and "@vudadi" is appended before it is joined to the base
// address.
TEST(PaneRules, ExpiryAddressEncodesTheAccount) {
    EXPECT_EQ(LanExpireUrl(L"http://127.0.0.1:8/lan/expire?lan=", L"ad01"),
              L"http://127.0.0.1:8/lan/expire?lan=ad01@vudadi");
    // Reserved characters and the space are escaped, and the non-ASCII character becomes its three
    // UTF-8 bytes (%E5%AE%BD).
    EXPECT_EQ(LanExpireUrl(L"u=", L"a&b c#宽"), L"u=a%26b%20c%23%E5%AE%BD@vudadi");
    // An empty account still gets the suffix, so the address is never just the base.
    EXPECT_EQ(LanExpireUrl(L"u=", L""), L"u=@vudadi");
}

// Region names match without regard to case but otherwise exactly: "CQ " with a trailing space, an
// empty name and an unlisted name all give Region::None.
TEST(PaneRules, RegionsByName) {
    const struct {
        const wchar_t* name;
        Region region;
    } cases[] = {{L"CQ", Region::CQ}, {L"tj", Region::TJ},    {L"Sc", Region::SC},
                 {L"YN", Region::YN}, {L"nmg", Region::NMG}, {L"GD", Region::None},
                 {L"", Region::None}, {L"CQ ", Region::None}};
    for (const auto& c : cases) {
        EXPECT_EQ(RegionFromName(c.name), c.region) << c.name;
    }
    // The contracted rate is put into the region's info sentence as given, with no unit added.
    EXPECT_EQ(RegionInfoText(L"20M"), L"您的签约带宽是20M,您还未rada");
}

// A product with fixed rate and time texts; only the name and the minutes vary between cases.
FastProduct Product(const wchar_t* name, int minutes) {
    FastProduct p;
    p.productName = name;
    p.effectiveTimes = minutes;
    p.upRateText = L"4M";
    p.rateText = L"20M";
    p.effectiveText = L"2小时";
    return p;
}

// Products with zero or negative minutes are dropped, and the rest keep their order. At most three
// buttons are shown, and their info texts sit 30 pixels apart in one row.
TEST(PaneRules, TjProductsAndInfoPane) {
    std::vector<FastProduct> products = {Product(L"a", 120), Product(L"b", 0),
                                         Product(L"c", -5), Product(L"d", 30),
                                         Product(L"e", 1), Product(L"f", 60)};
    // Removes b (0 minutes) and c (-5 minutes) in place; e with 1 minute stays.
    DropSpentProducts(products);
    ASSERT_EQ(products.size(), 4u);
    EXPECT_EQ(products[0].productName, L"a");
    EXPECT_EQ(products[1].productName, L"d");
    EXPECT_EQ(products[2].productName, L"e");
    EXPECT_EQ(products[3].productName, L"f");
    const struct {
        std::size_t count;
        int shown;
    } shown[] = {{0, 0}, {1, 1}, {3, 3}, {4, 3}};
    // The button count is capped at 3: four products still show three buttons, and none show none.
    for (const auto& c : shown) {
        EXPECT_EQ(ShownProductButtons(c.count), c.shown) << c.count;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ProductInfoPosition(i).x, 85 + 30 * i);
        EXPECT_EQ(ProductInfoPosition(i).y, 53);
    }
    // The info text joins the up rate, the down rate and the time text as "上行…+下行…|…".
    EXPECT_EQ(ProductInfoText(products[0]), L"上行4M+下行20M|2小时");
    EXPECT_EQ(std::wstring(ProductStatusText(true)), L"已开启");
    EXPECT_EQ(std::wstring(ProductStatusText(false)), L"未开启");
}

// Values outside the range are pulled to its nearest end. When the minimum exceeds the maximum, as
// in 7 with range 10..5, the minimum wins, and a 64-bit value past int range still clamps.
TEST(PaneRules, StepperClampsCutsAndReads) {
    const struct {
        std::int64_t value;
        int minimum, maximum, shown;
    } clamps[] = {{99, 0, 23, 23},     {-1, 0, 59, 0},   {5, 0, 23, 5},
                  {7, 10, 5, 10},      {3000000000LL, 0, 100, 100}};
    for (const auto& c : clamps) {
        EXPECT_EQ(ClampStepper(c.value, c.minimum, c.maximum), c.shown) << c.value;
    }
    // A maximum length of 0 means no cut. Reading skips leading spaces and stops at the first
    // non-digit, so " 8x" reads 8 and "a7" reads 0. A sign is accepted, and an overflowing number
    // saturates at the int maximum.
    const struct {
        const wchar_t* text;
        int maxLength;
        const wchar_t* cut;
        std::int64_t number;
    } typed[] = {
        {L"123", 2, L"12", 12},   {L"99", 2, L"99", 99},   {L"12345", 0, L"12345", 12345},
        {L"", 2, L"", 0},         {L"a7", 2, L"a7", 0},    {L" 8x", 3, L" 8x", 8},
        {L"-4", 2, L"-4", -4},    {L"99999999999", 0, L"99999999999", 2147483647},
    };
    for (const auto& c : typed) {
        const std::wstring cut = CutToMaxLength(c.text, c.maxLength);
        EXPECT_EQ(cut, c.cut) << c.text;
        EXPECT_EQ(ReadStepperNumber(cut), c.number) << c.text;
    }
}

// A toggle starts a slide and picks the timer for its direction. Any toggle made before the slide
// has finished is refused.
TEST(PaneRules, SlideIgnoresTogglesWhileMoving) {
    SlideState s;
    // The first toggle opens the panel and reports that it was accepted.
    ASSERT_TRUE(s.Toggle());
    EXPECT_TRUE(s.IsOpen());
    EXPECT_EQ(s.TimerId(), SlideState::kInTimer);
    EXPECT_FALSE(s.Toggle()) << "a second click during the slide";
    // An opening slide starts from the closed position and moves x toward 0.
    int x = SlideState::kClosedX;
    int ticks = 0;
    // Tick returns true while the slide goes on; it takes 20 ticks from kClosedX to 0.
    while (s.Tick(SlideState::kInTimer, x)) {
        ++ticks;
    }
    EXPECT_EQ(x, 0);
    EXPECT_EQ(ticks, 20);
    EXPECT_FALSE(s.IsSliding());
    // With the slide over, a toggle is accepted again and closes the panel on the out timer.
    ASSERT_TRUE(s.Toggle());
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.TimerId(), SlideState::kOutTimer);
    // Closing runs until x is back at kClosedX.
    while (s.Tick(SlideState::kOutTimer, x)) {
    }
    EXPECT_EQ(x, SlideState::kClosedX);
    EXPECT_FALSE(s.IsSliding());
}

// The percentage is truncated and held to 0..100, and a zero or negative total gives 0. The
// products are computed without int overflow: 21474836 of 2147483647 is just under 1% and gives 0,
// and 1073741824 of 2147483647 gives 50.
TEST(PaneRules, AccountTexts) {
    const struct {
        std::int64_t current, total;
        int percent;
    } cases[] = {
        {50, 200, 25},   {5, 0, 0},        {200, 100, 100}, {-5, 100, 0},
        {5, -10, 0},     {2147483647, 2147483647, 100},     {21474836, 2147483647, 0},
        {1073741824, 2147483647, 50},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExperiencePercent(c.current, c.total), c.percent)
            << c.current << "/" << c.total;
    }
    // The experience text shows both values as given, even with a zero total.
    EXPECT_EQ(ExperienceText(5, 0), L"5/0");
    EXPECT_EQ(LevelText(0), L"LV0");
    EXPECT_EQ(LevelText(12), L"LV12");
    EXPECT_EQ(AccountText(L"ad01"), L"宽带账号：ad01");
    // Only the exact text "0" counts as no account, as does empty; "00" is shown.
    const struct {
        const wchar_t* account;
        bool shown;
    } accounts[] = {{L"ad01", true}, {L"0", false}, {L"", false}, {L"00", true}};
    for (const auto& c : accounts) {
        EXPECT_EQ(ShowsAccount(c.account), c.shown) << c.account;
    }
}

// The right edge of the points tooltip stays at 226, since x plus width is 226 in every row. A
// longer text therefore moves it left: 136+90, 156+70, 186+40 and 166+60.
TEST(PaneRules, Tooltips) {
    const struct {
        int mark, rank;
        bool showRank;
        const wchar_t* text;
        int x, width;
    } cases[] = {
        {1234, 56, true, L"1234点券，点券排名56", 136, 90},
        {1234, 56, false, L"1234点券", 156, 70},
        {0, 0, false, L"0点券", 186, 40},
        {-7, 3, true, L"-7点券，点券排名3", 166, 60},
    };
    // The text carries the mark as a signed number, and the rank is added only when showRank is
    // set.
    for (const auto& c : cases) {
        const Tooltip t = PointsTooltip(c.mark, c.rank, c.showRank);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.x, c.x) << c.mark;
        EXPECT_EQ(t.width, c.width) << c.mark;
        EXPECT_EQ(t.y, 45);
    }
    // The message tooltip has a fixed text and place, unlike the points tooltip.
    const Tooltip m = MessageTooltip();
    EXPECT_EQ(m.text, L"消息");
    EXPECT_EQ(m.x, 130);
    EXPECT_EQ(m.y, 45);
    EXPECT_EQ(m.width, 40);
}

}  // namespace

namespace {

using namespace plugin;

// An element that is present but has no VALUE still counts as a configured address, with an empty
// text. The rank shows only for VALUE "1", so "true" turns it off.
TEST(PaneRules, ExpiryAddressAndPointsRankFromTheSkin) {
    const struct {
        const wchar_t* appconfig;
        bool hasUrl;
        const wchar_t* url;
        bool showRank;
    } cases[] = {
        {L"<FAST_GetLanExpire_Url VALUE=\"http://127.0.0.1/e?lan=\"/>"
         L"<Fast_SHOWMARKRAND VALUE=\"1\"/>",
         true, L"http://127.0.0.1/e?lan=", true},
        {L"<FAST_GetLanExpire_Url/><Fast_SHOWMARKRAND VALUE=\"true\"/>", true, L"", false},
        {L"", false, L"", false},
    };
    // A fresh document for each row keeps settings from one case out of the next.
    for (const auto& c : cases) {
        CJOVSkinDocument doc;
        // The element fragment is wrapped in ROOT and APPCONFIG before parsing, so ReadFastConfig
        // is handed the document root.
        ASSERT_TRUE(doc.Parse(std::wstring(L"<ROOT><APPCONFIG>") + c.appconfig +
                              L"</APPCONFIG></ROOT>"));
        const FastConfig config = ReadFastConfig(doc.GetRoot());
        EXPECT_EQ(config.hasLanExpireUrl, c.hasUrl) << c.appconfig;
        EXPECT_EQ(config.lanExpireUrl, c.url);
        EXPECT_EQ(config.showMarkRank, c.showRank) << c.appconfig;
    }
}

}  // namespace
