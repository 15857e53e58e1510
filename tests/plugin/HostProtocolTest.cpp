// The texts sent to the host and the readers of its replies.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "HostProtocol.h"
#include "LocalFunctions.h"

namespace {

using namespace plugin;

// Pairs a request built by the code under test with the exact wide text it must equal, so one loop
// can check many builders.
struct RequestCase {
    std::wstring built;
    const wchar_t* expected;
};

// Pins each request byte for byte, because the functions differ in small ways: some have no para
// element, some have an empty one, and the empty password in YuYueStopFast is written as an empty
// CDATA section while StopFast writes a plain empty element.
TEST(HostRequests, EveryFunctionByteForByte) {
    // The percent signs in the SaveLanPwd case come out unchanged, so the value is copied as text
    // and not used as a format pattern.
    const RequestCase cases[] = {
        {request::GetNewFastStatu(), L"<root><function>Fast_GetNewFastStatu</function></root>"},
        {request::StartFast(20971520, L"pw", 4194304),
         L"<root><function>Fast_StartFast</function><para><FASTPARA><FASTRATE>20971520</FASTRATE>"
         L"<STARTTIME>0</STARTTIME><ENDTIME>0</ENDTIME><DIALPASS>pw</DIALPASS>"
         L"<FASTUPRATE>4194304</FASTUPRATE></FASTPARA></para></root>"},
        {request::StopFast(),
         L"<root><function>Fast_StopFast</function><para><FASTPARA><ENDTIME>0</ENDTIME>"
         L"<DIALPASS></DIALPASS></FASTPARA></para></root>"},
        {request::YuYueStopFast(1500),
         L"<root><function>Fast_YuYueStopFast</function><para><FASTPARA><ENDTIME>1500</ENDTIME>"
         L"<DIALPASS><![CDATA[]]></DIALPASS></FASTPARA></para></root>"},
        {request::UnYuYueStopFast(),
         L"<root><function>Fast_UnYuYueStopFast</function><para></para></root>"},
        {request::GetFastProduct(), L"<root><function>Fast_GetFastProduct</function></root>"},
        {request::GetProductInfo(), L"<root><function>Fast_GetProductInfo</function></root>"},
        {request::GetUserInfo(), L"<root><function>JOV_GetUserInfo</function></root>"},
        {request::GetUID(), L"<root><function>JOV_GetUID</function></root>"},
        {request::GetLan(), L"<root><function>JOV_GetLan</function></root>"},
        {request::GetLanType(), L"<root><function>JOV_GetLanType</function></root>"},
        {request::GetNetType(), L"<root><function>JOV_GetNetType</function><para></para></root>"},
        {request::CallLogin(), L"<root><function>JOV_CallLogin</function></root>"},
        {request::OpenLink(L"http://127.0.0.1/a?b=1"),
         L"<root><function>JOV_OpenLink</function><url>http://127.0.0.1/a?b=1</url></root>"},
        {request::GetLanPwd(), L"<root><function>Client_GetLanPwd</function></root>"},
        {request::SaveLanPwd(L"secret%s%d"),
         L"<root><function>Client_SaveLanPwd</function><para>secret%s%d</para></root>"},
        {request::DoFunction(L"Open_SpeedTestExe"),
         L"<root><function>DoFunction</function><functionID>Open_SpeedTestExe</functionID>"
         L"</root>"},
    };
    for (const auto& c : cases) {
        // EXPECT rather than ASSERT lets every case run and report, so one wrong builder does not
        // hide the others.
        EXPECT_EQ(c.built, c.expected);
    }
}

// Checks that values go in as text only: the characters <, >, & and the double quote become
// entities, while the apostrophe stays as it is.
TEST(HostRequests, ValuesAreEscapedSoTheyCannotChangeTheRequest) {
    // The second case tries to close para and open a new function element; escaping turns it into
    // plain text, so the request still names only Client_SaveLanPwd.
    const RequestCase cases[] = {
        {request::SaveLanPwd(L"a<b>&\"c'"),
         L"<root><function>Client_SaveLanPwd</function><para>a&lt;b&gt;&amp;&quot;c'</para>"
         L"</root>"},
        {request::SaveLanPwd(L"</para><function>Fast_StopFast</function>"),
         L"<root><function>Client_SaveLanPwd</function><para>&lt;/para&gt;&lt;function&gt;"
         L"Fast_StopFast&lt;/function&gt;</para></root>"},
        {request::OpenLink(L"http://x/?a=1&b=<2>"),
         L"<root><function>JOV_OpenLink</function><url>http://x/?a=1&amp;b=&lt;2&gt;</url>"
         L"</root>"},
        {request::DoFunction(L"a&b"),
         L"<root><function>DoFunction</function><functionID>a&amp;b</functionID></root>"},
        {request::StartFast(1, L"p&<", 2),
         L"<root><function>Fast_StartFast</function><para><FASTPARA><FASTRATE>1</FASTRATE>"
         L"<STARTTIME>0</STARTTIME><ENDTIME>0</ENDTIME><DIALPASS>p&amp;&lt;</DIALPASS>"
         L"<FASTUPRATE>2</FASTUPRATE></FASTPARA></para></root>"},
        // Characters XML does not allow are left out; tab, line breaks,
        // DEL and surrogate pairs stay.
        {request::SaveLanPwd(std::wstring(L"a\x01\tb\r\n\x0B\x0C\x1F\x7F", 10) + L'\0' + L"z"),
         L"<root><function>Client_SaveLanPwd</function><para>a\tb\r\n\x7Fz</para></root>"},
        {request::OpenLink(L"x\xFFFE\xFFFFy\xD800z\xDC00\xD83D\xDE00"),
         L"<root><function>JOV_OpenLink</function><url>xyz\xD83D\xDE00</url></root>"},
        {request::DoFunction(L"\x08"
                             L"f\x1B"),
         L"<root><function>DoFunction</function><functionID>f</functionID></root>"},
    };
    for (const auto& c : cases) {
        // The case with the embedded null is built with explicit lengths, so the null reaches the
        // builder and its removal is tested rather than cutting the literal short.
        EXPECT_EQ(c.built, c.expected);
    }
}

// A CDATA section cannot contain ]]>, so WrapCData ends the section after ]] and opens a new one
// that starts with >.
TEST(HostRequests, CDataSectionsSplitTheirTerminator) {
    EXPECT_EQ(WrapCData(L""), L"<![CDATA[]]>");
    EXPECT_EQ(WrapCData(L"a<&b"), L"<![CDATA[a<&b]]>");
    // Worked example: x]]>y becomes the section x]] followed by the section >y, which reads back
    // as the original text.
    EXPECT_EQ(WrapCData(L"x]]>y"), L"<![CDATA[x]]]]><![CDATA[>y]]>");
    EXPECT_EQ(WrapCData(L"]]>]]>"), L"<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>");
    // The control characters are removed before splitting: a\x02]]\x03>b first becomes a]]>b, and
    // only then is the terminator split.
    EXPECT_EQ(WrapCData(L"a\x02]]\x03>b"), L"<![CDATA[a]]]]><![CDATA[>b]]>");
}

TEST(HostRequests, RatesBeyond32BitsAreWrittenWhole) {
    // 4096LL makes the multiplication 64-bit; the product 4294967296 is 2^32, one more than any
    // unsigned 32-bit value can hold.
    const std::int64_t rate = 4096LL * 1048576;  // 4096 M
    // Both rates appear in full, so the value is not cut down to 32 bits on the way to text.
    EXPECT_EQ(BuildStartFastPara(rate, L"", rate),
              L"<FASTPARA><FASTRATE>4294967296</FASTRATE><STARTTIME>0</STARTTIME><ENDTIME>0"
              L"</ENDTIME><DIALPASS></DIALPASS><FASTUPRATE>4294967296</FASTUPRATE></FASTPARA>");
}

// WToI skips leading blanks, reads one optional sign and then ASCII digits up to the first other
// character, gives 0 when no digits follow, and clamps to the int range.
TEST(HostReplies, NumbersFollowTheLeadingDigitsRule) {
    // Each case pairs the text WToI receives with the int it must return.
    const struct {
        const wchar_t* text;
        int value;
    } cases[] = {
        {L"12", 12},
        {L"12abc", 12},
        {L"", 0},
        {L"abc", 0},
        {L"  \t7", 7},
        {L"-3", -3},
        {L"+4", 4},
        {L"0", 0},
        {L"1.9", 1},
        {L"- 1", 0},
        {L"99999999999", INT_MAX},
        {L"-99999999999", INT_MIN},
        {L"２", 0},
    };
    for (const auto& c : cases) {
        // The text length is added to the failure message to tell the cases apart.
        EXPECT_EQ(WToI(c.text), c.value) << std::wstring(c.text).size();
    }
}

TEST(HostReplies, StatusDocumentFillsTheRecord) {
    UserStatus user;
    // A full status document; every field is set to a distinct value so that a value written to
    // the wrong field would show.
    ReadStatusReply(
        L"<STATU><LOGIN>1</LOGIN><ACCOUNT>ad123</ACCOUNT><LANTYPE>3</LANTYPE>"
        L"<DIALSTATU>4</DIALSTATU><FASTSTATU>2</FASTSTATU><REQUESTSTATU>5"
        L"</REQUESTSTATU><WAITCOUNT>6</WAITCOUNT><FASTRATE>7</FASTRATE><FASTTIME>120"
        L"</FASTTIME><LASTFASTTIME>30</LASTFASTTIME><STARTTIME>s</STARTTIME>"
        L"<STOPTIME>0</STOPTIME><SERVERTIME>t</SERVERTIME><MAXTEST>1</MAXTEST>"
        L"<ERRORMSG>错误</ERRORMSG></STATU>",
        user);
    EXPECT_TRUE(user.login);
    // accountBound comes from ACCOUNT: a value such as ad123 sets it, while 0 or a missing value
    // leaves it false.
    EXPECT_TRUE(user.accountBound);
    EXPECT_EQ(user.account, L"ad123");
    EXPECT_EQ(user.lanType, 3);
    EXPECT_EQ(user.dialStatu, 4);
    EXPECT_EQ(user.FastStatu, 2);
    EXPECT_EQ(user.requestStatu, 5);
    EXPECT_EQ(user.waitCount, 6);
    EXPECT_EQ(user.fastRate, 7);
    EXPECT_EQ(user.fastTime, 120);
    EXPECT_EQ(user.lastFastTime, 30);
    EXPECT_EQ(user.startTime, L"s");
    // STOPTIME stays text, so 0 is kept as the string 0 and not turned into a number.
    EXPECT_EQ(user.stopTime, L"0");
    EXPECT_EQ(user.serverTime, L"t");
    EXPECT_TRUE(user.maxTest);
    EXPECT_EQ(user.errorMsg, L"错误");

    // Unparseable or empty: every value empty or 0.
    for (const wchar_t* bad : {L"", L"<STATU><LOGIN>1</LOGIN>", L"not xml"}) {
        // user still holds the values from the good reply, so these checks prove that a failed
        // read clears the record rather than leaving it as it was; the unclosed document shows
        // that a LOGIN of 1 is not read from a document that fails to parse.
        ReadStatusReply(bad, user);
        EXPECT_FALSE(user.login);
        EXPECT_FALSE(user.accountBound);
        EXPECT_EQ(user.FastStatu, 0);
        EXPECT_EQ(user.account, L"");
        EXPECT_EQ(user.stopTime, L"");
    }
    // LOGIN set to 2 leaves login false, and ACCOUNT set to 0 leaves accountBound false.
    ReadStatusReply(L"<STATU><ACCOUNT>0</ACCOUNT><LOGIN>2</LOGIN></STATU>", user);
    EXPECT_FALSE(user.accountBound);
    EXPECT_FALSE(user.login);
}

TEST(HostReplies, UserDocumentFillsTheRecord) {
    UserStatus user;
    // The user reply carries the UID, the rate, the profile fields and the experience values.
    ReadUserInfoReply(
        L"<INFO><UID>42</UID><REALRATE>20971520</REALRATE><NICKNAME>小明</NICKNAME>"
        L"<HEADIMG>h.png</HEADIMG><MARK>1</MARK><LAN>ad9</LAN><MARKRANK>2</MARKRANK>"
        L"<LEVEL>3</LEVEL><TOTALEXPERIENCE>4</TOTALEXPERIENCE><CURRENTEXPERIENCE>5"
        L"</CURRENTEXPERIENCE></INFO>",
        user);
    EXPECT_EQ(user.uid, 42);
    EXPECT_EQ(user.realRate, 20971520);
    // realRateText is derived from REALRATE: 20971520 / 1048576 = 20, which gives 20M.
    EXPECT_EQ(user.realRateText, L"20M");
    EXPECT_EQ(user.nickName, L"小明");
    EXPECT_EQ(user.headImg, L"h.png");
    // The LAN element fills the account field.
    EXPECT_EQ(user.account, L"ad9");
    EXPECT_EQ(user.mark, 1);
    EXPECT_EQ(user.markRank, 2);
    EXPECT_EQ(user.level, 3);
    EXPECT_EQ(user.totalExperience, 4);
    EXPECT_EQ(user.currentExperience, 5);
}

// The status text is compared to true ignoring case but otherwise exactly, so 1, an empty string
// and true with a trailing space are all refused.
TEST(HostReplies, ProductDocumentAcceptedOnlyWithStatusTrue) {
    // The list keeps the closing root tag, so each reply built from it is a complete document.
    const wchar_t* list =
        L"<RealRate>4194304</RealRate><listTisuRate>"
        L"<tisuRate tisuRateDesc=\"20971520\" effectiveTimes=\"90\" limited=\"1\" usedTimes=\"2\" "
        L"tisuUpRateDesc=\"524288\" productName=\"二十兆\"/>"
        L"<tisuRate tisuRateDesc=\"x\" effectiveTimes=\"60\"/></listTisuRate></root>";
    const struct {
        const wchar_t* status;
        bool accepted;
    } cases[] = {{L"true", true}, {L"TRUE", true}, {L"True", true},
                 {L"1", false},   {L"", false},    {L"true ", false}};
    for (const auto& c : cases) {
        UserStatus user;
        // The list starts with three entries so that a refusal can be seen to empty it and not
        // merely leave it unchanged.
        user.products.resize(3);
        const std::wstring reply = L"<root><status>" + std::wstring(c.status) + L"</status>" + list;
        EXPECT_EQ(ReadProductReply(reply, user), c.accepted) << c.status;
        if (!c.accepted) {
            EXPECT_TRUE(user.products.empty());
            continue;
        }
        // RealRate 4194304 is 4 × 1048576, which gives 4M.
        EXPECT_EQ(user.realRate, 4194304);
        EXPECT_EQ(user.realRateText, L"4M");
        ASSERT_EQ(user.products.size(), 2u);
        const FastProduct& p = user.products[0];
        EXPECT_EQ(p.rate, 20971520);
        EXPECT_EQ(p.rateText, L"20M");
        EXPECT_EQ(p.effectiveTimes, 90);
        // effectiveTimes 90 is formatted as 1 hour and 30 minutes.
        EXPECT_EQ(p.effectiveText, L"1小时30分");
        EXPECT_EQ(p.limited, 1);
        EXPECT_EQ(p.usedTimes, 2);
        EXPECT_EQ(p.upRate, 524288);
        // tisuUpRateDesc 524288 / 1024 = 512, which gives 512K.
        EXPECT_EQ(p.upRateText, L"512K");
        EXPECT_EQ(p.productName, L"二十兆");
        // The second entry's rate x has no digits, so WToI gives 0, and its 60 minutes format as
        // one hour with no minutes part.
        EXPECT_EQ(user.products[1].rate, 0);
        EXPECT_EQ(user.products[1].effectiveText, L"1小时");
    }
    UserStatus user;
    // Without its closing root tag the reply fails to parse, so the call returns false even though
    // status is true.
    EXPECT_FALSE(ReadProductReply(L"<root><status>true</status>", user));
}

// A reply may list any number of products, but only the first kMaxProducts are kept, in the order
// sent.
TEST(HostReplies, ProductListIsCappedAndReadInOrder) {
    const struct {
        std::size_t sent, read;
    } cases[] = {{0, 0},
                 {1, 1},
                 {kMaxProducts, kMaxProducts},
                 {kMaxProducts + 1, kMaxProducts},
                 {5000, kMaxProducts}};
    for (const auto& c : cases) {
        std::wstring reply = L"<root><status>true</status><listTisuRate>";
        for (std::size_t i = 0; i < c.sent; ++i) {
            // effectiveTimes is the index plus one and the name carries the index, so a dropped,
            // repeated or reordered entry changes what is read.
            reply += L"<tisuRate effectiveTimes=\"" + std::to_wstring(i + 1) +
                     L"\" productName=\"p" + std::to_wstring(i) + L"\"/>";
        }
        reply += L"</listTisuRate></root>";
        UserStatus user;
        ASSERT_TRUE(ReadProductReply(reply, user)) << c.sent;
        ASSERT_EQ(user.products.size(), c.read) << c.sent;
        for (std::size_t i = 0; i < c.read; ++i) {
            EXPECT_EQ(user.products[i].effectiveTimes, static_cast<int>(i + 1));
            EXPECT_EQ(user.products[i].productName, L"p" + std::to_wstring(i));
        }
    }
}

// FormatRate divides by 1048576 for the M form once the rate reaches that value, and otherwise by
// 1024 for the K form, rounding down in both; 1048575 gives 1023K and 20971519 gives 19M.
TEST(HostFormats, RatesAndMinutes) {
    const struct {
        std::int64_t n;
        const wchar_t* text;
    } rates[] = {{0, L"0K"},          {1023, L"0K"},           {1024, L"1K"},
                 {1048575, L"1023K"}, {1048576, L"1M"},        {20971519, L"19M"},
                 {20971520, L"20M"},  {4294967296LL, L"4096M"}};
    for (const auto& c : rates) {
        EXPECT_EQ(FormatRate(c.n), c.text) << c.n;
    }
    const struct {
        int m;
        const wchar_t* text;
    } minutes[] = {{0, L"0分"},       {59, L"59分"},       {60, L"1小时"},
                   {61, L"1小时1分"}, {150, L"2小时30分"}, {1440, L"24小时"}};
    for (const auto& c : minutes) {
        EXPECT_EQ(FormatMinutes(c.m), c.text) << c.m;
    }
}

// A notification is the function element inside root, matched to a known name ignoring case; any
// other name, a truncated document, an empty text or a different root element all give Other.
TEST(HostNotifications, NamesIgnoringCase) {
    const struct {
        const wchar_t* text;
        Notification kind;
    } cases[] = {
        {L"<root><function>Release</function></root>", Notification::Release},
        {L"<root><function>release</function></root>", Notification::Release},
        {L"<root><function>RESIZE</function></root>", Notification::Resize},
        {L"<root><function>JOVFast_RefreshFastStatu</function></root>",
         Notification::RefreshFastStatu},
        {L"<root><function>jovfast_refreshuserinfo</function></root>",
         Notification::RefreshUserInfo},
        {L"<root><function>JOV_OnLoginBack</function></root>", Notification::LoginBack},
        {L"<root><function>JOV_RefershUserFastProduct</function></root>",
         Notification::RefreshProducts},
        {L"<root><function>Other</function></root>", Notification::Other},
        {L"<root><function>Release", Notification::Other},
        {L"", Notification::Other},
        {L"<other><function>Release</function></other>", Notification::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyNotification(c.text), c.kind) << std::wstring(c.text).size();
    }
}

// Local function names are matched ignoring case, and the first matching entry decides the kind;
// several names share the kinds SpeedTest and OpenLink, and an unknown or empty name falls back to
// HostFunction.
TEST(LocalFunctionTable, NamesIgnoringCaseFirstMatch) {
    const struct {
        const wchar_t* name;
        LocalFunction kind;
    } cases[] = {
        {L"JOV_Fast_StartFast", LocalFunction::StartFast},
        {L"open_speedtestexe", LocalFunction::SpeedTest},
        {L"Open_SpeedTestDll", LocalFunction::SpeedTest},
        {L"Open_SpeedTestFlex", LocalFunction::SpeedTest},
        {L"JOV_Fast_StopFast", LocalFunction::StopFast},
        {L"JOV_Fast_Open_SystemBox", LocalFunction::OpenSystemBox},
        {L"Query_FastDetail", LocalFunction::OpenLink},
        {L"JOV_Fast_KF", LocalFunction::OpenLink},
        {L"Query_LanInfo", LocalFunction::OpenLink},
        {L"QuestionBack", LocalFunction::OpenLink},
        {L"Open_GetTime", LocalFunction::OpenLink},
        {L"JOV_Fast_Open_Recharge", LocalFunction::OpenLink},
        {L"JOV_Fast_EnterPwd", LocalFunction::EnterPwd},
        {L"Open_YingJiTime", LocalFunction::YingJiTime},
        {L"Open_RealRateIsMaxRateDlg", LocalFunction::MaxRateDialog},
        {L"Open_XLFC", LocalFunction::OpenLink},
        {L"Open_RXZJ", LocalFunction::OpenLink},
        {L"open_bind_vip", LocalFunction::HostFunction},
        {L"", LocalFunction::HostFunction},
    };
    for (const auto& c : cases) {
        // As in the other tables, the name's length is shown in the failure message to tell the
        // cases apart.
        EXPECT_EQ(ClassifyLocalFunction(c.name), c.kind) << std::wstring(c.name).size();
    }
}

}  // namespace
