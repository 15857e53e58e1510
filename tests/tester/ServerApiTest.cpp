/*
 * Checks the server-reply and request helpers. ParseReplyDocument turns reply text into a pugixml
 * document and hands back its root element. GetChildText and GetChildInt read named children of
 * that root, and ResultCodeFromText maps the result text to a code. On the request side,
 * AppendFormField, AppendFormNumber and EncodeFormValue build URL-encoded form bodies, CommandUrl
 * adds the command, and the UTF-8 helpers convert between wide and narrow text.
 */
#include "modules/ServerApi.h"

#include <gtest/gtest.h>

namespace {

using tester::AppendFormField;
using tester::AppendFormNumber;

// Leading spaces are skipped and reading stops at the first character that does not fit, so
// "12abc" gives 12. A 0x or 0X prefix, after an optional sign, reads hex, but a leading 0 alone
// stays decimal, so "010" gives 10. Results wrap to 32 bits: 4294967297 is 2^32+1 and gives 1, and
// 2147483648 gives INT32_MIN. A missing child, or one whose name differs only in case, gives 0.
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

// The whole text must match one of the known results, ignoring case. A trailing space, a longer
// word or empty text all fall to code 7.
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

// Fields after the first are joined with "&". An empty value still writes "name=".
TEST(ServerApi, FormBodiesJoinFieldsAndEncodeValues) {
    std::wstring body;
    AppendFormField(body, L"a", L"1");
    EXPECT_EQ(body, L"a=1");
    AppendFormNumber(body, L"n", -42);
    EXPECT_EQ(body, L"a=1&n=-42");

    std::wstring empty;
    AppendFormField(empty, L"k", L"");
    EXPECT_EQ(empty, L"k=");

    // Names are written as they are, values encoded.
    std::wstring typed;
    AppendFormField(typed, L"broadbandAccount", L"ad05&x=1");
    AppendFormField(typed, L"os", L"Windows 7 64bit");
    EXPECT_EQ(typed, L"broadbandAccount=ad05%26x%3D1&os=Windows+7+64bit");
}

// Only letters, digits and -._~ pass unchanged. A space becomes "+", so a literal "+" must become
// %2B. Characters outside ASCII are encoded byte by byte from their UTF-8 form, three bytes for
// each character in the CJK case.
TEST(ServerApi, FormValuesAreEncodedAsUtf8WithUnreservedCharactersKept) {
    struct Case {
        const wchar_t* text;
        const wchar_t* encoded;
    } cases[] = {
        {L"", L""},
        {L"AZaz09-._~", L"AZaz09-._~"},
        {L"ad05&x=1", L"ad05%26x%3D1"},
        {L"a+b c", L"a%2Bb+c"},
        {L"100%", L"100%25"},
        {L"宽带", L"%E5%AE%BD%E5%B8%A6"},
        {L"\r\n\t", L"%0D%0A%09"},
        {L"/?#[]@!$'()*,;:", L"%2F%3F%23%5B%5D%40%21%24%27%28%29%2A%2C%3B%3A"},
        // A site URL inside a JSON document, as the website timings carry it.
        {L"{\"url\":\"http://s.test/a?b=1&c=x+y\"}\n",
         L"%7B%22url%22%3A%22http%3A%2F%2Fs.test%2Fa%3Fb%3D1%26c%3Dx%2By%22%7D%0A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tester::EncodeFormValue(c.text), c.encoded) << tester::WideToUtf8(c.text);
    }
}

// A lone XML declaration has no element and fails like garbage does. On success, the root is the
// first element, whatever its name.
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

// Only XML white space (space, tab, CR, LF) is trimmed, and only at both ends: inner double spaces
// stay, and the leading U+3000 survives because it is not XML white space. CDATA content is
// trimmed the same way.
TEST(ServerApi, ChildTextIsTrimmedOfXmlWhiteSpace) {
    struct Case {
        const char* xml;
        const wchar_t* text;
    } cases[] = {
        {"<r><t>\n  OK\n</t></r>", L"OK"},
        {"<r><t>\t\r\n OK_GuestUser \r\n</t></r>", L"OK_GuestUser"},
        {"<r><t>  two  words  </t></r>", L"two  words"},
        {"<r><t>\n   \n</t></r>", L""},
        {"<r><t>\n  <![CDATA[ x ]]>\n</t></r>", L"x"},
        {"<r><t>\xE3\x80\x80\xE5\xAE\xBD\n</t></r>", L"\x3000宽"},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        pugi::xml_node root;
        ASSERT_TRUE(tester::ParseReplyDocument(c.xml, doc, root)) << c.xml;
        EXPECT_EQ(tester::GetChildText(root, "t"), c.text) << c.xml;
    }
}

// Entities are decoded, and an empty element and a missing child both give empty text.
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

// Round-tripping checks that mixed CJK, ASCII and symbol text survives both conversions unchanged.
TEST(ServerApi, Utf8RoundTrip) {
    std::wstring text = L"宽带 account ✓";
    EXPECT_EQ(tester::Utf8ToWide(tester::WideToUtf8(text)), text);
    EXPECT_EQ(tester::WideToUtf8(L"宽"), "\xE5\xAE\xBD");
}

}  // namespace
