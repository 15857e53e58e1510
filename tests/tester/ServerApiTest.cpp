#include "modules/ServerApi.h"

#include <gtest/gtest.h>

namespace {

using tester::AppendFormField;
using tester::AppendFormNumber;

TEST(ServerApi, ChildIntReadsLikeTheServerWritesNumbers) {
    struct Case {
        const char* xml;
        int expected;
    } cases[] = {
        {"<r><n>15 </n></r>", 15},
        {"<r><n>  42</n></r>", 42},
        {"<r><n>0x10</n></r>", 16},
        {"<r><n>0XfF</n></r>", 255},
        {"<r><n>-0x10</n></r>", -16},
        {"<r><n>+7</n></r>", 7},
        {"<r><n>-12</n></r>", -12},
        {"<r><n>12abc</n></r>", 12},
        {"<r><n>abc</n></r>", 0},
        {"<r><n></n></r>", 0},
        {"<r></r>", 0},
        {"<r><n>010</n></r>", 10},
        {"<r><n>0x</n></r>", 0},
        {"<r><n>4294967297</n></r>", 1},
        {"<r><n>2147483648</n></r>", INT32_MIN},
        {"<r><n>0x100000001</n></r>", 1},
        {"<r><N>5</N></r>", 0},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        pugi::xml_node root;
        ASSERT_TRUE(tester::ParseReplyDocument(c.xml, doc, root)) << c.xml;
        EXPECT_EQ(tester::GetChildInt(root, "n"), c.expected) << c.xml;
    }
}

TEST(ServerApi, ResultTextMapsToCodeWithoutRegardToCase) {
    struct Case {
        const wchar_t* text;
        int code;
    } cases[] = {
        {L"OK", 1},
        {L"ok", 1},
        {L"OK_GuestUser", 2},
        {L"ok_guestuser", 2},
        {L"Err_AuthFail", 3},
        {L"Err_NoRecord", 4},
        {L"ERR_REGIONISNULL", 5},
        {L"Err_SystemIsBusy", 6},
        {L"", 7},
        {L"OK ", 7},
        {L"Err_Unknown", 7},
        {L"OKAY", 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tester::ResultCodeFromText(c.text), c.code) << c.text;
    }
}

TEST(ServerApi, FormBodiesAreJoinedWithoutEscaping) {
    std::wstring body;
    AppendFormField(body, L"a", L"1");
    EXPECT_EQ(body, L"a=1");
    AppendFormNumber(body, L"n", -42);
    EXPECT_EQ(body, L"a=1&n=-42");

    std::wstring raw;
    AppendFormField(raw, L"broadbandAccount", L"x&y=z+w 宽带");
    EXPECT_EQ(raw, L"broadbandAccount=x&y=z+w 宽带");

    std::wstring empty;
    AppendFormField(empty, L"k", L"");
    EXPECT_EQ(empty, L"k=");
}

TEST(ServerApi, ReplyDocumentFailsOnNullGarbageAndEmpty) {
    const char* bad[] = {nullptr, "", "not xml at all", "<r><unclosed></r>",
                         "<?xml version=\"1.0\"?>"};
    for (const char* text : bad) {
        pugi::xml_document doc;
        pugi::xml_node root;
        EXPECT_FALSE(tester::ParseReplyDocument(text, doc, root)) << (text ? text : "(null)");
    }
    pugi::xml_document doc;
    pugi::xml_node root;
    ASSERT_TRUE(tester::ParseReplyDocument("<anything><result>OK</result></anything>", doc, root));
    EXPECT_STREQ(root.name(), "anything");
}

TEST(ServerApi, ChildTextIsDecodedFromUtf8) {
    pugi::xml_document doc;
    pugi::xml_node root;
    ASSERT_TRUE(tester::ParseReplyDocument(
        "<r><regionName>\xE8\x8B\x8F\xE5\xB7\x9E</regionName><empty/><t>a&amp;b</t></r>", doc,
        root));
    EXPECT_EQ(tester::GetChildText(root, "regionName"), L"苏州");
    EXPECT_EQ(tester::GetChildText(root, "empty"), L"");
    EXPECT_EQ(tester::GetChildText(root, "missing"), L"");
    EXPECT_EQ(tester::GetChildText(root, "t"), L"a&b");
}

TEST(ServerApi, CommandUrlAppendsTheCommand) {
    EXPECT_EQ(tester::CommandUrl(L"http://h/testspeed/BBUserServlet", L"userAuth"),
              L"http://h/testspeed/BBUserServlet?do=userAuth");
}

TEST(ServerApi, Utf8RoundTrip) {
    std::wstring text = L"宽带 account ✓";
    EXPECT_EQ(tester::Utf8ToWide(tester::WideToUtf8(text)), text);
    EXPECT_EQ(tester::WideToUtf8(L"宽"), "\xE5\xAE\xBD");
}

}  // namespace
