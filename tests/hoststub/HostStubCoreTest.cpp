// The stand-in host's portable pieces: request reading, state model, scripted
// replies, reactions, commands and record lines.
#include <gtest/gtest.h>

#include "HostModel.h"
#include "HostRecord.h"
#include "HostRequest.h"

namespace hoststub {
namespace {

// One accepted request: the text that is sent, plus the function name, parameter kind, decoded
// value and block flag the parser must report for it.
struct Accepted {
    const char* text;
    const char* function;
    ParamKind kind;
    const char* value;
    bool block;
};

// Covers a request with no parameter, an empty para, escaped para text, a url, a functionID, a
// CDATA section, decimal and hex character references mixed with CDATA, and a para holding a
// FASTPARA block. Entities and CDATA are decoded into text. A FASTPARA para sets hasBlock and
// leaves text empty.
TEST(HostRequest, AcceptsEveryFramingThePlugInSends) {
    const Accepted cases[] = {
        {"<root><function>Fast_GetNewFastStatu</function></root>", "Fast_GetNewFastStatu",
         ParamKind::None, "", false},
        {"<root><function>JOV_GetNetType</function><para></para></root>", "JOV_GetNetType",
         ParamKind::Para, "", false},
        {"<root><function>Client_SaveLanPwd</function><para>p a&amp;s&lt;s</para></root>",
         "Client_SaveLanPwd", ParamKind::Para, "p a&s<s", false},
        {"<root><function>JOV_OpenLink</function><url>http://127.0.0.1/a?b=1&amp;c=2</url></root>",
         "JOV_OpenLink", ParamKind::Url, "http://127.0.0.1/a?b=1&c=2", false},
        {"<root><function>DoFunction</function><functionID>Open_SpeedTestExe</functionID></root>",
         "DoFunction", ParamKind::FunctionId, "Open_SpeedTestExe", false},
        {"<root><function>Client_SaveLanPwd</function><para><![CDATA[a<b]]></para></root>",
         "Client_SaveLanPwd", ParamKind::Para, "a<b", false},
        {"<root><function>Client_SaveLanPwd</function><para>&#65;&#x42;&quot;<![CDATA[&]]></para>"
         "</root>",
         "Client_SaveLanPwd", ParamKind::Para, "AB\"&", false},
        {"<root><function>Fast_StopFast</function><para><FASTPARA><ENDTIME>0</ENDTIME>"
         "<DIALPASS></DIALPASS></FASTPARA></para></root>",
         "Fast_StopFast", ParamKind::Para, "", true},
    };
    // SCOPED_TRACE tags each failure with its request text, so the failing row can be found in the
    // table.
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.text);
        HostRequest r = ParseRequest(c.text);
        EXPECT_FALSE(r.malformed) << r.error;
        EXPECT_EQ(r.function, c.function);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.text, c.value);
        EXPECT_EQ(r.hasBlock, c.block);
    }
}

// The fields are kept as name/value pairs in document order rather than in a map, so the order the
// request wrote them in (FASTRATE first, FASTUPRATE last) survives.
TEST(HostRequest, ReadsTheBoostBlockFieldsInOrderWithCdataUnwrapped) {
    HostRequest start = ParseRequest(
        "<root><function>Fast_StartFast</function><para><FASTPARA><FASTRATE>20971520</FASTRATE>"
        "<STARTTIME>0</STARTTIME><ENDTIME>0</ENDTIME><DIALPASS>pw&amp;1</DIALPASS>"
        "<FASTUPRATE>4194304</FASTUPRATE></FASTPARA></para></root>");
    ASSERT_FALSE(start.malformed) << start.error;
    std::vector<std::pair<std::string, std::string>> expected = {
        {"FASTRATE", "20971520"}, {"STARTTIME", "0"},        {"ENDTIME", "0"},
        {"DIALPASS", "pw&1"},     {"FASTUPRATE", "4194304"},
    };
    EXPECT_EQ(start.fields, expected);
    // The DIALPASS text is split over two CDATA sections, because one section cannot contain
    // "]]>". The first section holds "]]" and the second holds ">", and the parser joins them into
    // "]]>".
    HostRequest schedule = ParseRequest(
        "<root><function>Fast_YuYueStopFast</function><para><FASTPARA><ENDTIME>90</ENDTIME>"
        "<DIALPASS><![CDATA[]]]]><![CDATA[>]]></DIALPASS></FASTPARA></para></root>");
    ASSERT_FALSE(schedule.malformed) << schedule.error;
    EXPECT_EQ(schedule.Field("ENDTIME"), "90");
    EXPECT_EQ(schedule.Field("DIALPASS"), "]]>");
    // Field returns an empty string for a name the block does not hold.
    EXPECT_EQ(schedule.Field("ABSENT"), "");
}

// Each bad request is paired with a piece of the error text it must produce. A request must start
// with "<root>" exactly, with no space and no XML declaration before it. Nothing may follow
// "</root>". It may carry only one known parameter element, and its escapes must be well-formed.
// Inside FASTPARA, whitespace between fields and elements inside a field are refused.
TEST(HostRequest, RecordsMalformedRequestsWithTheirReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "does not start"},
        {"<root> <function>JOV_GetUID</function></root>", "does not start"},
        {"<?xml version=\"1.0\"?><root><function>JOV_GetUID</function></root>", "does not start"},
        {"<root><function>JOV_GetUID</root>", "no </function>"},
        {"<root><function></function></root>", "empty function name"},
        {"<root><function>JOV GetUID</function></root>", "function name"},
        {"<root><function>JOV_GetUID</function></root> ", "neither"},
        {"<root><function>JOV_GetUID</function><param>x</param></root>", "neither"},
        {"<root><function>JOV_GetUID</function><para>x</para><para>y</para></root>", "breaks out"},
        {"<root><function>Client_SaveLanPwd</function><para>a&b</para></root>", "not well-formed"},
        {"<root><function>Client_SaveLanPwd</function><para>a<b</para></root>", "not well-formed"},
        {"<root><function>Client_SaveLanPwd</function><para>a&amp</para></root>",
         "not well-formed"},
        {"<root><function>Client_SaveLanPwd</function><para>&#;</para></root>", "not well-formed"},
        {"<root><function>JOV_OpenLink</function><url><a>x</a></url></root>", "unexpected element"},
        {"<root><function>Fast_StopFast</function><para><FASTPARA> <ENDTIME>0</ENDTIME>"
         "</FASTPARA></para></root>",
         "FASTPARA holds"},
        {"<root><function>Fast_StopFast</function><para><FASTPARA><ENDTIME><X/></ENDTIME>"
         "</FASTPARA></para></root>",
         "FASTPARA holds"},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text);
        HostRequest r = ParseRequest(text);
        EXPECT_TRUE(r.malformed);
        EXPECT_NE(r.error.find(why), std::string::npos) << r.error;
    }
}

// Wraps the function and optional parameter markup in a root document and fails the test on a
// malformed request. A missing reply becomes the text "<null>", so null and empty replies can be
// compared as strings.
std::string Call(HostModel& m, const std::string& function, const std::string& param = "") {
    CallResult r = m.Call("<root><function>" + function + "</function>" + param + "</root>");
    EXPECT_FALSE(r.request.malformed) << r.request.error;
    return r.reply.value_or("<null>");
}

// Plain getters return state values unescaped: JOV_GetLan gives "a&b<c". The XML replies escape
// the same value as a&amp;b&lt;c. Fast_StartFast and JOV_OpenLink answer with an empty string. The
// status object overrides FASTTIME and ERRORMSG, and fields the scenario leaves out keep their
// defaults, such as LOGIN 1 and LASTFASTTIME 120.
TEST(HostModel, AnswersFromTheStateModel) {
    HostModel m;
    std::string error;
    ASSERT_TRUE(m.LoadScenario(R"({"state":{"uid":42,"lan":"a&b<c","lan_type":"VIP",
        "net_type":"1","password":"pw","real_rate":20971520,"fast_status":2,
        "status":{"FASTTIME":2000,"ERRORMSG":"无"},"info":{"NICKNAME":"张三"},
        "products":[{"tisuRateDesc":31457280,"effectiveTimes":60,"productName":"30M"}]}})",
                               &error))
        << error;
    const std::pair<const char*, const char*> cases[] = {
        {"JOV_GetUID", "42"},
        {"JOV_GetLan", "a&b<c"},
        {"JOV_GetLanType", "VIP"},
        {"Client_GetLanPwd", "pw"},
        {"Fast_StartFast", ""},
        {"JOV_OpenLink", ""},
        {"Fast_GetNewFastStatu",
         "<STATU><LOGIN>1</LOGIN><ACCOUNT>a&amp;b&lt;c</ACCOUNT><LANTYPE>VIP</LANTYPE>"
         "<DIALSTATU>1</DIALSTATU><FASTSTATU>2</FASTSTATU><REQUESTSTATU>0</REQUESTSTATU>"
         "<WAITCOUNT>0</WAITCOUNT><FASTRATE>0</FASTRATE><FASTTIME>2000</FASTTIME>"
         "<LASTFASTTIME>120</LASTFASTTIME><STARTTIME>0</STARTTIME><STOPTIME>0</STOPTIME>"
         "<SERVERTIME>2026-01-01 08:00:00</SERVERTIME><MAXTEST>0</MAXTEST>"
         "<ERRORMSG>无</ERRORMSG></STATU>"},
        {"JOV_GetUserInfo",
         "<INFO><UID>42</UID><REALRATE>20971520</REALRATE><NICKNAME>张三</NICKNAME>"
         "<HEADIMG></HEADIMG><MARK>0</MARK><LAN>a&amp;b&lt;c</LAN><MARKRANK>0</MARKRANK>"
         "<LEVEL>1</LEVEL><TOTALEXPERIENCE>0</TOTALEXPERIENCE>"
         "<CURRENTEXPERIENCE>0</CURRENTEXPERIENCE></INFO>"},
        {"Fast_GetProductInfo",
         "<root><status>true</status><RealRate>20971520</RealRate><listTisuRate>"
         "<tisuRate tisuRateDesc=\"31457280\" effectiveTimes=\"60\" productName=\"30M\"/>"
         "</listTisuRate></root>"},
    };
    for (const auto& [function, reply] : cases) {
        SCOPED_TRACE(function);
        EXPECT_EQ(Call(m, function), reply);
    }
    // JOV_GetNetType is sent with an empty para, one of the accepted framings, and still answers
    // from the state.
    EXPECT_EQ(Call(m, "JOV_GetNetType", "<para></para>"), "1");
}

// Requests write into the model. Saving a password changes what Client_GetLanPwd returns. A
// scheduled stop sets STOPTIME to its ENDTIME, and cancelling the schedule sets STOPTIME back to
// 0.
TEST(HostModel, RequestsChangeTheModel) {
    HostModel m;
    EXPECT_EQ(Call(m, "Client_SaveLanPwd", "<para>new&amp;pw</para>"), "");
    EXPECT_EQ(Call(m, "Client_GetLanPwd"), "new&pw");
    Call(m, "Fast_YuYueStopFast",
         "<para><FASTPARA><ENDTIME>90</ENDTIME><DIALPASS><![CDATA[]]></DIALPASS></FASTPARA>"
         "</para>");
    EXPECT_NE(m.StatusDocument().find("<STOPTIME>90</STOPTIME>"), std::string::npos);
    Call(m, "Fast_UnYuYueStopFast", "<para></para>");
    EXPECT_NE(m.StatusDocument().find("<STOPTIME>0</STOPTIME>"), std::string::npos);

    std::string error;
    // An empty object is a valid merge. The second merge supplies only uid and login_uid.
    ASSERT_TRUE(m.MergeState(Json::Value(Json::objectValue), &error));
    Json::Value loggedOut;
    loggedOut["uid"] = 0;
    loggedOut["login_uid"] = 77;
    ASSERT_TRUE(m.MergeState(loggedOut, &error)) << error;
    // With uid 0 the model reports no user. JOV_CallLogin then takes login_uid as the uid, so the
    // next JOV_GetUID reads 77.
    EXPECT_EQ(Call(m, "JOV_GetUID"), "0");
    Call(m, "JOV_CallLogin");
    EXPECT_EQ(Call(m, "JOV_GetUID"), "77");

    // The Open_SpeedTestExe id sets startTester. A different id, Open_SpeedTestDll, leaves it
    // false.
    CallResult tester = m.Call(
        "<root><function>DoFunction</function><functionID>Open_SpeedTestExe</functionID></root>");
    EXPECT_TRUE(tester.startTester);
    CallResult other = m.Call(
        "<root><function>DoFunction</function><functionID>Open_SpeedTestDll</functionID></root>");
    EXPECT_FALSE(other.startTester);
}

// The expected reaction to one request: the fast-status values pushed afterwards, in order, then
// the notification sent after them, if there is one.
struct Reacts {
    const char* function;
    std::vector<int> statuses;
    const char* notify;
};

// Without a scenario, every reaction is queued in later and none in inside. Status pushes go out
// as JOVFast_RefreshFastStatu with a 300 ms delay each, and a notification, when there is one,
// comes last. JOV_GetUID causes no reaction.
TEST(HostModel, ReactsToRequestsLater) {
    const Reacts cases[] = {
        {"Fast_StartFast", {1, 2}, nullptr},
        {"Fast_StopFast", {4, 5}, nullptr},
        {"Fast_YuYueStopFast", {7, 2}, nullptr},
        {"Fast_UnYuYueStopFast", {7, 2}, nullptr},
        {"Fast_GetFastProduct", {}, "JOV_RefershUserFastProduct"},
        {"JOV_CallLogin", {}, "JOV_OnLoginBack"},
        {"JOV_GetUID", {}, nullptr},
    };
    for (const Reacts& c : cases) {
        SCOPED_TRACE(c.function);
        HostModel m;
        CallResult r = m.Call("<root><function>" + std::string(c.function) + "</function></root>");
        EXPECT_TRUE(r.inside.empty());
        // One status action per listed value, plus one for the notification.
        size_t expected = c.statuses.size() + (c.notify ? 1 : 0);
        ASSERT_EQ(r.later.size(), expected);
        for (size_t i = 0; i < c.statuses.size(); ++i) {
            EXPECT_EQ(r.later[i].kind, Action::Kind::Status);
            EXPECT_EQ(r.later[i].status, c.statuses[i]);
            EXPECT_EQ(r.later[i].function, "JOVFast_RefreshFastStatu");
            EXPECT_EQ(r.later[i].delayMs, 300);
        }
        if (c.notify) {
            EXPECT_EQ(r.later.back().kind, Action::Kind::Notify);
            EXPECT_EQ(r.later.back().function, c.notify);
        }
    }
}

// With sync set, reactions move into inside and are delivered during the call with delay 0. The
// scenario replaces the statuses of Fast_StartFast with 1 and 3. The inside entry with times 1
// sends a Release notification on the first JOV_GetLan only, so the second call gets none.
TEST(HostModel, ScenarioChangesReactionsAndTheSynchronousModeDeliversInsideTheCall) {
    HostModel m;
    std::string error;
    ASSERT_TRUE(m.LoadScenario(R"({"sync":true,"reactions":{"Fast_StartFast":[1,3]},
        "inside":[{"function":"JOV_GetLan","notify":"Release","times":1}]})",
                               &error))
        << error;
    CallResult start = m.Call("<root><function>Fast_StartFast</function></root>");
    EXPECT_TRUE(start.later.empty());
    ASSERT_EQ(start.inside.size(), 2u);
    EXPECT_EQ(start.inside[0].status, 1);
    EXPECT_EQ(start.inside[1].status, 3);
    EXPECT_EQ(start.inside[1].delayMs, 0);

    CallResult first = m.Call("<root><function>JOV_GetLan</function></root>");
    ASSERT_EQ(first.inside.size(), 1u);
    EXPECT_EQ(first.inside[0].kind, Action::Kind::Notify);
    EXPECT_EQ(first.inside[0].function, "Release");
    EXPECT_TRUE(m.Call("<root><function>JOV_GetLan</function></root>").inside.empty());
}

// A reply list is used one entry per call. A null entry gives no reply, and the last entry repeats
// once the list runs out, so the fourth call still gets "". A single string is used as the reply.
// A function without a script still answers from the model.
TEST(HostModel, ScriptedRepliesComeInOrderAndTheLastRepeats) {
    HostModel m;
    std::string error;
    ASSERT_TRUE(m.LoadScenario(
        R"({"replies":{"JOV_GetUID":["12abc",null,""],"Fast_GetProductInfo":"<root>"}})", &error))
        << error;
    EXPECT_EQ(Call(m, "JOV_GetUID"), "12abc");
    EXPECT_EQ(Call(m, "JOV_GetUID"), "<null>");
    EXPECT_EQ(Call(m, "JOV_GetUID"), "");
    EXPECT_EQ(Call(m, "JOV_GetUID"), "");
    EXPECT_EQ(Call(m, "Fast_GetProductInfo"), "<root>");
    CallResult r = m.Call("<root><function>JOV_GetLan</function></root>");
    EXPECT_EQ(r.source, "model");
    // A scripted reply does not stop the host's reaction.
    ASSERT_TRUE(m.MergeReplies(Json::Value(Json::objectValue), &error));
    Json::Value start;
    start["Fast_StartFast"] = "busy";
    ASSERT_TRUE(m.MergeReplies(start, &error));
    CallResult s = m.Call("<root><function>Fast_StartFast</function></root>");
    EXPECT_EQ(s.source, "script");
    EXPECT_EQ(s.later.size(), 2u);
}

// A malformed request gets an empty reply (not a missing one) and source "malformed". It queues no
// reaction, even for a function that normally reacts.
TEST(HostModel, MalformedRequestsGetAnEmptyReplyAndNoReaction) {
    HostModel m;
    CallResult r = m.Call("<root><function>Fast_StartFast</function><para>a&b</para></root>");
    EXPECT_TRUE(r.request.malformed);
    EXPECT_EQ(r.reply, std::optional<std::string>(""));
    EXPECT_EQ(r.source, "malformed");
    EXPECT_TRUE(r.later.empty());
}

// Each bad scenario must fail with a message naming the offending key. The cases are a uid given
// as a string, products given as an object, a number as a reply, a string status value, a negative
// reaction_ms, and an inside entry holding only a function.
TEST(HostModel, RejectsBadScenarios) {
    const std::pair<const char*, const char*> cases[] = {
        {"[1]", "not a JSON object"},
        {"{", "not JSON"},
        {R"({"state":{"uid":"12"}})", "state.uid"},
        {R"({"state":{"products":{}}})", "state.products"},
        {R"({"replies":{"JOV_GetUID":5}})", "replies.JOV_GetUID"},
        {R"({"reactions":{"Fast_StartFast":["1"]}})", "reactions.Fast_StartFast"},
        {R"({"reaction_ms":-1})", "reaction_ms"},
        {R"({"inside":[{"function":"JOV_GetLan"}]})", "inside"},
    };
    for (const auto& [json, why] : cases) {
        SCOPED_TRACE(json);
        HostModel m;
        std::string error;
        EXPECT_FALSE(m.LoadScenario(json, &error));
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
    // A UTF-8 byte order mark in front of the JSON is skipped, and the scenario loads.
    HostModel bom;
    std::string error;
    EXPECT_TRUE(bom.LoadScenario("\xEF\xBB\xBF{}", &error)) << error;
}

// Each command kind and the text it carries. notify wraps a function name in a root document or
// passes its text through unchanged. status, resize and release carry fixed function documents.
// The remaining commands carry no text.
TEST(HostCommand, ReadsEachCommand) {
    struct Case {
        const char* json;
        Command::Kind kind;
        const char* text;
    };
    const Case cases[] = {
        {R"({"cmd":"notify","function":"JOV_OnLoginBack"})", Command::Kind::Notify,
         "<root><function>JOV_OnLoginBack</function></root>"},
        {R"({"cmd":"notify","text":"<root>"})", Command::Kind::Notify, "<root>"},
        {R"({"cmd":"status","value":7})", Command::Kind::Status,
         "<root><function>JOVFast_RefreshFastStatu</function></root>"},
        {R"({"cmd":"resize","width":1158,"height":546})", Command::Kind::Resize,
         "<root><function>Resize</function></root>"},
        {R"({"cmd":"release"})", Command::Kind::Release,
         "<root><function>Release</function></root>"},
        {R"({"cmd":"unload"})", Command::Kind::Unload, ""},
        {R"({"cmd":"load"})", Command::Kind::Load, ""},
        {R"({"cmd":"init"})", Command::Kind::Init, ""},
        {R"({"cmd":"cycle","count":20})", Command::Kind::Cycle, ""},
        {R"({"cmd":"threads"})", Command::Kind::Threads, ""},
        {R"({"cmd":"windows"})", Command::Kind::Windows, ""},
        {R"({"cmd":"state","state":{"uid":0}})", Command::Kind::State, ""},
        {R"({"cmd":"replies","replies":{}})", Command::Kind::Replies, ""},
        {R"({"cmd":"quit"})", Command::Kind::Quit, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Command cmd;
        std::string error;
        ASSERT_TRUE(ParseCommand(c.json, &cmd, &error)) << error;
        EXPECT_EQ(cmd.kind, c.kind);
        EXPECT_EQ(cmd.text, c.text);
    }
    // resize also keeps its width and height as numbers next to the text.
    Command resize;
    std::string error;
    ASSERT_TRUE(ParseCommand(R"({"cmd":"resize","width":1158,"height":546})", &resize, &error));
    EXPECT_EQ(resize.width, 1158);
    EXPECT_EQ(resize.height, 546);

    // Refused inputs: empty text or non-object JSON, a non-string or unknown cmd, notify with
    // neither function nor text, a string status value, a zero width, a zero cycle count, and a
    // state that is not an object. Each refusal must fill in the error message.
    const char* bad[] = {
        "",
        "[]",
        R"({"cmd":1})",
        R"({"cmd":"jump"})",
        R"({"cmd":"notify"})",
        R"({"cmd":"status","value":"2"})",
        R"({"cmd":"resize","width":0,"height":5})",
        R"({"cmd":"cycle","count":0})",
        R"({"cmd":"state","state":[]})",
    };
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        Command cmd;
        EXPECT_FALSE(ParseCommand(json, &cmd, &error));
        EXPECT_FALSE(error.empty());
    }
}

// RecordLine writes one compact JSON object per line, with keys in sorted order and a trailing
// newline. The time field is the stamp passed in. A scripted null reply is recorded as JSON null
// with source "script".
TEST(HostRecord, WritesCompactSortedUtf8Lines) {
    HostModel m;
    std::string error;
    ASSERT_TRUE(m.LoadScenario(R"({"replies":{"JOV_GetLan":null}})", &error));
    CallResult lan = m.Call("<root><function>JOV_GetLan</function></root>");
    EXPECT_EQ(RecordLine(CallRecord(lan, 3), "T"),
              "{\"event\":\"call\",\"function\":\"JOV_GetLan\",\"malformed\":false,"
              "\"param\":\"none\",\"reply\":null,\"seq\":3,\"source\":\"script\",\"text\":\"\","
              "\"time\":\"T\",\"value\":\"\"}\n");
    CallResult pwd = m.Call(
        "<root><function>Fast_StopFast</function><para><FASTPARA><ENDTIME>0</ENDTIME>"
        "<DIALPASS>密码</DIALPASS></FASTPARA></para></root>");
    // FASTPARA fields are recorded by name and their order separately in field_order. Non-ASCII
    // text such as the password stays as raw UTF-8 in the line, so find locates it.
    Json::Value rec = CallRecord(pwd, 4);
    EXPECT_EQ(rec["fields"]["DIALPASS"].asString(), "密码");
    EXPECT_EQ(rec["field_order"][0].asString(), "ENDTIME");
    EXPECT_NE(RecordLine(rec, "T").find("密码"), std::string::npos);
    // A bare "<root>" still gets a record, marked malformed and carrying a non-empty error.
    CallResult bad = m.Call("<root>");
    Json::Value badRec = CallRecord(bad, 5);
    EXPECT_TRUE(badRec["malformed"].asBool());
    EXPECT_FALSE(badRec["error"].asString().empty());
}

}  // namespace
}  // namespace hoststub
