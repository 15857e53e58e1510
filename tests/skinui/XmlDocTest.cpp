/*
 * Tests for CJOVXmlDoc's load-then-query interface. Load parses one whole wide-character XML text,
 * and later path queries (GetValue, GetInt, Count, GetAttributes) read from that loaded tree. A
 * path is slash-separated element names with an optional trailing @attribute, and the leading
 * slash is optional. On a missing match or a failed document, queries return the caller's default,
 * zero or empty. The cases also fix entity decoding, CDATA stripping, and how counts and indexes
 * resolve when sibling elements share a name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JOVXmlDoc.h"

namespace {

// Each child of ROOT feeds at least one lookup rule checked in ValuesByPath.
const wchar_t kReply[] =
    L"<?xml version=\"1.0\" encoding=\"GB2312\"?>\n"
    L"<ROOT>\n"
    L"  <CQN><MAIN VER=\"2.1.0.5\" URL=\"[APP_PATH]update.zip\"/><OTHER/></CQN>\n"
    L"  <NOVER><MAIN/></NOVER>\n"
    L"  <TEXT>  plain &amp; simple </TEXT>\n"
    L"  <CD><![CDATA[<b>bold</b>]]></CD>\n"
    L"  <ATTR V=\"&lt;![CDATA[http://127.0.0.1/x]]&gt;\" N=\"42abc\"/>\n"
    L"</ROOT>\n";

TEST(XmlDoc, ValuesByPath) {
    CJOVXmlDoc doc;
    ASSERT_TRUE(doc.Load(kReply));
    struct Case {
        const wchar_t* path;
        const wchar_t* def;
        const wchar_t* value;
    };
    // Each row is path, default, expected result. The default comes back only when no element
    // matches; a matched element lacking the attribute yields an empty string, as the NOVER row
    // shows.
    const Case cases[] = {
        {L"/ROOT/CQN/MAIN/@VER", L"", L"2.1.0.5"},
        {L"ROOT/CQN/MAIN/@VER", L"", L"2.1.0.5"},
        {L"/ROOT/XQN/MAIN/@VER", L"dflt", L"dflt"},  // another element name
        {L"/ROOT/NOVER/MAIN/@VER", L"dflt", L""},    // element without the attribute
        {L"/root/CQN/MAIN/@VER", L"dflt", L"dflt"},  // names compare exactly
        {L"/ROOT/TEXT", L"", L"  plain & simple "},
        {L"/ROOT/CD", L"", L"<b>bold</b>"},
        {L"/ROOT/ATTR/@V", L"", L"http://127.0.0.1/x"},  // CDATA-looking text loses its markers
        {L"/ROOT", L"", L""},                            // white space between elements is not text
        {L"/@VER", L"dflt", L"dflt"},
        {L"", L"dflt", L"dflt"},
        {L"/", L"dflt", L"dflt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(doc.GetValue(c.path, 0, c.def), c.value) << c.path;
    }
    EXPECT_EQ(doc.GetValue(L"/ROOT/CQN/MAIN/@URL"), L"[APP_PATH]update.zip");
    EXPECT_EQ(doc.GetInt(L"/ROOT/ATTR/@N"), 42);
    EXPECT_EQ(doc.GetInt(L"/ROOT/CQN/MAIN/@VER"), 2);
    EXPECT_EQ(doc.GetInt(L"/ROOT/ABSENT"), 0);
}

TEST(XmlDoc, CountAndIndexFollowOnlyTheFirstIntermediateElement) {
    CJOVXmlDoc doc;
    // The url children of the one urls element are counted and indexed, skipping the x sibling, so
    // index 2 is "c", and 3 or -1 fall back to the default.
    ASSERT_TRUE(doc.Load(L"<root><urls><url>a</url><x/><url>b</url><url>c</url></urls></root>"));
    EXPECT_EQ(doc.Count(L"/root/urls/url"), 3);
    EXPECT_EQ(doc.GetValue(L"/root/urls/url", 2, L""), L"c");
    EXPECT_EQ(doc.GetValue(L"/root/urls/url", 3, L"none"), L"none");
    EXPECT_EQ(doc.GetValue(L"/root/urls/url", -1, L"none"), L"none");
    EXPECT_EQ(doc.Count(L"/root"), 1);
    EXPECT_EQ(doc.Count(L"/root/nothing/url"), 0);

    // The first urls is empty, and the second list is never searched, so the count is 0 and the
    // lookup returns the default.
    ASSERT_TRUE(doc.Load(L"<root><urls/><urls><url>a</url><url>b</url></urls></root>"));
    EXPECT_EQ(doc.Count(L"/root/urls/url"), 0);
    EXPECT_EQ(doc.GetValue(L"/root/urls/url", 0, L"dflt"), L"dflt");
}

TEST(XmlDoc, AttributesOfTheMatchesInOneWalk) {
    CJOVXmlDoc doc;
    using Rows = std::vector<std::vector<std::wstring>>;
    // Before any Load, no rows come back.
    EXPECT_EQ(doc.GetAttributes(L"/root/l/i", {L"a"}, 10), Rows{});  // no document
    ASSERT_TRUE(
        doc.Load(L"<root><l><i a=\"1\" b=\"x\"/><j a=\"no\"/><i b=\"&lt;![CDATA[y]]&gt;\"/>"
                 L"<i a=\"3\"/></l><l><i a=\"other list\"/></l></root>"));
    // There is one row per i element in the first l list and one column per requested name, in
    // order. A missing attribute becomes an empty string, j is skipped, the second l is ignored,
    // and the escaped CDATA markers are stripped.
    EXPECT_EQ(doc.GetAttributes(L"/root/l/i", {L"a", L"b"}, 10),
              (Rows{{L"1", L"x"}, {L"", L"y"}, {L"3", L""}}));
    // The last argument caps the number of rows; 0 gives none.
    EXPECT_EQ(doc.GetAttributes(L"/root/l/i", {L"b"}, 2), (Rows{{L"x"}, {L"y"}}));
    EXPECT_EQ(doc.GetAttributes(L"/root/l/i", {L"a"}, 0), Rows{});
    EXPECT_EQ(doc.GetAttributes(L"/root/none/i", {L"a"}, 10), Rows{});
    EXPECT_EQ(doc.GetAttributes(L"", {L"a"}, 10), Rows{});
}

TEST(XmlDoc, MalformedTextLeavesNoDocument) {
    const wchar_t* texts[] = {
        L"",         L"   ",          L"not xml",       L"<a><b></a>",
        L"<a>",      L"<a/><b/>",     L"<a x=\"1></a>", L"<?xml version=\"1.0\"?>",
        L"text<a/>", L"<a/>trailing",
    };
    for (const wchar_t* text : texts) {
        CJOVXmlDoc doc;
        // Every text below must fail and also discard this previously loaded document, so later
        // queries act as if nothing was ever loaded.
        ASSERT_TRUE(doc.Load(L"<ROOT><V>1</V></ROOT>"));
        EXPECT_FALSE(doc.Load(text)) << text;
        EXPECT_FALSE(doc.IsLoaded());
        EXPECT_EQ(doc.GetValue(L"/ROOT/V", 0, L"dflt"), L"dflt") << text;
        EXPECT_EQ(doc.Count(L"/ROOT/V"), 0);
        EXPECT_EQ(doc.GetInt(L"/ROOT/V"), 0);
    }
    // With no default given, a never-loaded document's GetValue returns empty.
    CJOVXmlDoc never;
    EXPECT_EQ(never.GetValue(L"/a"), L"");
}

TEST(XmlDoc, NonAsciiTextSurvives) {
    CJOVXmlDoc doc;
    // Non-ASCII text, including a character outside the basic plane, must come back unchanged from
    // both attribute and element text.
    ASSERT_TRUE(doc.Load(L"<r><m t=\"宽带提速\">新版本 😀</m></r>"));
    EXPECT_EQ(doc.GetValue(L"/r/m/@t"), L"宽带提速");
    EXPECT_EQ(doc.GetValue(L"/r/m"), L"新版本 😀");
}

}  // namespace
