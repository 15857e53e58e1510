#include <gtest/gtest.h>

#include "JOVSkinDocument.h"
#include "JOVSkinFonts.h"

namespace {

// NAME{attr=value,...}[child child]; comments are marked with a leading "#".
std::wstring Dump(const CJOVSkinElement* e) {
    if (!e) {
        return L"(none)";
    }
    std::wstring out = (e->IsComment() ? L"#" : L"") + e->GetName();
    if (!e->GetAttributes().empty()) {
        out += L"{";
        for (std::size_t i = 0; i < e->GetAttributes().size(); ++i) {
            out += (i ? L"," : L"") + e->GetAttributes()[i].first + L"=" +
                   e->GetAttributes()[i].second;
        }
        out += L"}";
    }
    if (e->GetFirstChild()) {
        out += L"[";
        for (const CJOVSkinElement* c = e->GetFirstChild(); c; c = c->GetNextSibling()) {
            out += (c == e->GetFirstChild() ? L"" : L" ") + Dump(c);
        }
        out += L"]";
    }
    return out;
}

struct ReaderCase {
    const wchar_t* text;
    const wchar_t* root;  // Dump of the root
};

TEST(SkinReader, TextsGiveTheseTrees) {
    const ReaderCase cases[] = {
        {L"", L"(none)"},
        {L"just text", L"(none)"},
        {L"<ROOT><A X=\"1\"/><B/></ROOT>", L"ROOT[A{X=1} B]"},
        // The declaration is read as an element; the next element is the root.
        {L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<ROOT><MAIN/></ROOT>", L"ROOT[MAIN]"},
        // Attributes separated by tabs and line breaks; text order kept.
        {L"<R B=\"2\"\r\n\tA=\"1\"  B=\"3\"/>", L"R{B=2,A=1,B=3}"},
        // "\n" in either case becomes a line feed; entities stay as written.
        {L"<R T=\"a\\nb\\Nc &amp; d\\x\"/>", L"R{T=a\nb\nc &amp; d\\x}"},
        // Spaces around "=": the space is taken as the quote, the quote ends
        // an empty value, and the rest starts the next attribute's name.
        {L"<R A = \"x\" B=\"y\"/>", L"R{A=,x\" B=y}"},
        // Any character after "=" is the opening quote.
        {L"<R A='x\"/>", L"R{A=x}"},
        // Closing tags close the current element whatever their name.
        {L"<R><A></B><C/></R>", L"R[A C]"},
        // A tab or a line break does not end a name.
        {L"<R><A\tB/></R>", L"R[A\tB]"},
        // Comments stay in the tree, named by their text.
        {L"<R><!-- x <y> \"z\" = --><A/></R>", L"R[#!-- x <y> \"z\" = -- A]"},
        // Unclosed tags are simply left open.
        {L"<R><A><B X=\"1\">", L"R[A[B{X=1}]]"},
        // Truncated inside a value or a name.
        {L"<R><A X=\"unterminated", L"R[A]"},
        {L"<R><A", L"R[A]"},
        {L"<", L"(none)"},
        // Without a declaration the first top-level element is the root.
        {L"<R/><S/>", L"R"},
        // A stray "<" inside a tag leaves that tag unfinished: the next
        // element gets no parent.
        {L"<R><A X=\"1\" <B/><C/></R>", L"R[A{X=1}]"},
        // Stray ">" and quotes between tags are text and ignored.
        {L"<R>>\"'<A/>\"\"></R>", L"R[A]"},
        // A value cut by ">" is not kept; the element is open and the rest
        // of the value is text.
        {L"<R><A X=\"1>2\"/></R>", L"R[A]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "text: " << c.text);
        CJOVSkinDocument doc;
        const bool parsed = doc.Parse(c.text);
        EXPECT_EQ(parsed, doc.GetRoot() != nullptr);
        EXPECT_EQ(Dump(doc.GetRoot()), c.root);
    }
}

TEST(SkinReader, DeclarationIsKeptAndItsAttributesIgnored) {
    CJOVSkinDocument doc;
    ASSERT_TRUE(doc.Parse(L"<?xml version=\"1.0\"?><ROOT/>"));
    ASSERT_NE(doc.GetDeclaration(), nullptr);
    EXPECT_EQ(doc.GetDeclaration()->GetName(), L"?xml");
    EXPECT_TRUE(doc.GetDeclaration()->GetAttributes().empty());
    EXPECT_EQ(doc.GetRoot()->GetParent(), doc.GetDeclaration());
}

TEST(SkinReader, AfterADeclarationTheLastTopLevelElementIsTheRoot) {
    CJOVSkinDocument doc;
    ASSERT_TRUE(doc.Parse(L"<?xml version=\"1.0\"?><FIRST/><SECOND/>"));
    EXPECT_EQ(doc.GetRoot()->GetName(), L"SECOND");
}

TEST(SkinReader, ACommentNeverBecomesTheRoot) {
    const wchar_t* texts[] = {
        L"<?xml version=\"1.0\"?><ROOT><A/></ROOT><!-- end of skin -->",
        L"<!-- skin of the plug-in --><ROOT><A/></ROOT>",
        L"<?xml version=\"1.0\"?><!-- skin --><ROOT><A/></ROOT><!-- end -->",
    };
    for (const wchar_t* text : texts) {
        CJOVSkinDocument doc;
        ASSERT_TRUE(doc.Parse(text)) << text;
        EXPECT_EQ(Dump(doc.GetRoot()), L"ROOT[A]") << text;
        EXPECT_NE(doc.FindElement(L"ROOT/A"), nullptr) << text;
    }
}

TEST(SkinReader, ParsingAgainReplacesTheTree) {
    CJOVSkinDocument doc;
    ASSERT_TRUE(doc.Parse(L"<A/>"));
    EXPECT_FALSE(doc.Parse(L"no tags"));
    EXPECT_EQ(doc.GetRoot(), nullptr);
    EXPECT_EQ(doc.FindElement(L"A"), nullptr);
}

TEST(SkinReader, DeepAndWideTextsAreReadAndFreedWithoutRecursion) {
    std::wstring deep;
    for (int i = 0; i < 200000; ++i) deep += L"<a>";
    std::wstring wide = L"<R>";
    for (int i = 0; i < 200000; ++i) wide += L"<b/>";
    CJOVSkinDocument doc;
    EXPECT_TRUE(doc.Parse(deep));
    EXPECT_TRUE(doc.Parse(wide));
    EXPECT_EQ(doc.FindElement(L"R/b")->GetName(), L"b");
}

const wchar_t kSkin[] =
    L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    L"<ROOT>\n"
    L"  <FONTS NAME=\"fonts\">\n"
    L"    <FONT NAME=\"宋体\" SIZE=\"12\"/>\n"
    L"    <!-- bold title -->\n"
    L"    <font NAME=\"微软雅黑\" SIZE=\"14\" BOLD=\"true\" ITALIC=\"1\" UNDERLINE=\"yes\"/>\n"
    L"  </FONTS>\n"
    L"  <MAIN TYPE=\"APPWINDOW\" SIZE=\"400,300\">\n"
    L"    <A TYPE=\"child\"><X/></A>\n"
    L"    <A TYPE=\"child\"><B TITLE=\"second\"/></A>\n"
    L"  </MAIN>\n"
    L"  <PANE_FAST_ZXAREA><MOVIE_ITEM TYPE=\"button\"/></PANE_FAST_ZXAREA>\n"
    L"</ROOT>\n";

TEST(SkinPaths, FindElementAndFindPath) {
    CJOVSkinDocument doc;
    ASSERT_TRUE(doc.Parse(kSkin));
    struct PathCase {
        const wchar_t* path;
        const wchar_t* name;  // null: no element
    };
    const PathCase cases[] = {
        {L"ROOT", L"ROOT"},
        {L"/ROOT", L"ROOT"},
        {L"root/main", L"MAIN"},
        {L"ROOT/MAIN", L"MAIN"},
        {L"/ROOT/FONTS/FONT", L"FONT"},
        // Depth-first, first match: the first A lacks B, the second has it.
        {L"ROOT/MAIN/A/B", L"B"},
        {L"MAIN", nullptr},   // must start with the root's name
        {L"ROOT/", nullptr},  // empty tail
        {L"ROOT/NOPE", nullptr},
        {L"", nullptr},
        {L"/", nullptr},
        {L"ROOT//MAIN", L"MAIN"},  // each level drops a leading "/"
    };
    for (const auto& c : cases) {
        const CJOVSkinElement* e = doc.FindElement(c.path);
        if (c.name) {
            ASSERT_NE(e, nullptr) << c.path;
            EXPECT_EQ(e->GetName(), c.name) << c.path;
        } else {
            EXPECT_EQ(e, nullptr) << c.path;
        }
    }
    EXPECT_EQ(doc.FindElement(L"ROOT/MAIN/A/B")->GetString(L"TITLE"), L"second");
    // On a window's own element the path starts with that element's name.
    const CJOVSkinElement* pane = doc.FindElement(L"ROOT/PANE_FAST_ZXAREA");
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->FindPath(L"PANE_FAST_ZXAREA/MOVIE_ITEM"), nullptr);
    EXPECT_EQ(pane->FindPath(L"MOVIE_ITEM"), nullptr);
    CJOVSkinDocument empty;
    EXPECT_EQ(empty.FindElement(L"ROOT"), nullptr);
}

TEST(SkinPaths, FirstChildAndNextSiblingIgnoreCase) {
    CJOVSkinDocument doc;
    ASSERT_TRUE(doc.Parse(L"<R><a N=\"1\"/><B/><A N=\"2\"/><c/></R>"));
    const CJOVSkinElement* first = doc.GetRoot()->FirstChild(L"A");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetString(L"n"), L"1");
    const CJOVSkinElement* second = first->NextSibling(L"a");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetString(L"N"), L"2");
    EXPECT_EQ(second->NextSibling(L"A"), nullptr);
    EXPECT_EQ(doc.GetRoot()->FirstChild(L"D"), nullptr);
}

TEST(SkinFonts, TableFollowsTheFontElements) {
    CJOVSkinDocument doc;
    ASSERT_TRUE(doc.Parse(kSkin));
    const std::vector<JOVSkinFontInfo> fonts = ReadSkinFonts(doc);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0], (JOVSkinFontInfo{L"宋体", -12, 400, false, false}));
    EXPECT_EQ(fonts[1], (JOVSkinFontInfo{L"微软雅黑", -14, 700, true, false}));
}

TEST(SkinFonts, NoFontsWithoutTheFontsElement) {
    CJOVSkinDocument doc;
    ASSERT_TRUE(doc.Parse(L"<ROOT><FONT SIZE=\"9\"/></ROOT>"));
    EXPECT_TRUE(ReadSkinFonts(doc).empty());
    EXPECT_TRUE(ReadSkinFonts(CJOVSkinDocument()).empty());
}

TEST(SkinFonts, AnIndexOutsideTheTableFallsBackToTheFirstFont) {
    EXPECT_EQ(ResolveSkinFontIndex(1, 2), 1);
    EXPECT_EQ(ResolveSkinFontIndex(2, 2), 0);
    EXPECT_EQ(ResolveSkinFontIndex(-1, 2), 0);
    EXPECT_EQ(ResolveSkinFontIndex(0, 0), -1);
}

}  // namespace
