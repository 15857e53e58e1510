/*
 * Checks the skin attribute value parsers for integers, booleans, colours, pairs and quads against
 * a table of texts each, then the element readers that look an attribute up by name and pass its
 * text to those parsers. Each table runs its parser with a default that no case expects, so a case
 * that wrongly falls back to the default fails. The empty text is tested on its own, because there
 * the default is the expected answer.
 */
#include <gtest/gtest.h>

#include <climits>

#include "JOVSkinDocument.h"
#include "SkinValues.h"

namespace skinui {
namespace {

TEST(SkinValues, Int) {
    // Leading blanks and a sign are accepted and reading stops at the first non-digit: "12,5"
    // gives 12, and "0x10" gives 0 because the "x" ends it. Text without digits gives 0, not the
    // default 77. Overflow saturates at INT_MAX or INT_MIN.
    const std::pair<const wchar_t*, int> cases[] = {
        {L"42", 42},
        {L"  -7px", -7},
        {L"+3", 3},
        {L"abc", 0},
        {L"12,5", 12},
        {L"\t9", 9},
        {L"-", 0},
        {L"0x10", 0},
        {L"99999999999", INT_MAX},
        {L"-99999999999", INT_MIN},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ParseSkinInt(text, 77), value) << text;
    }
    EXPECT_EQ(ParseSkinInt(L"", 77), 77);
}

TEST(SkinValues, Bool) {
    // Only "true" in any case, or exactly "1", reads as true. A leading or trailing blank, "01" or
    // "yes" read as false.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"TRUE", true}, {L"true", true}, {L"TrUe", true}, {L"1", true},   {L"FALSE", false},
        {L"0", false},   {L"yes", false}, {L" 1", false},  {L"01", false}, {L"true ", false},
    };
    for (const auto& [text, value] : cases) {
        // The default is the opposite of the expected value, so a case that returns the default
        // instead of parsing fails.
        EXPECT_EQ(ParseSkinBool(text, !value), value) << text;
    }
    EXPECT_TRUE(ParseSkinBool(L"", true));
    EXPECT_FALSE(ParseSkinBool(L"", false));
}

TEST(SkinValues, Color) {
    // After the "#", hex fields of up to two digits fill the bytes from the highest down. "#FF10"
    // fills two bytes, giving 0xFF100000. Digits past the fourth field are ignored.
    const std::pair<const wchar_t*, std::uint32_t> cases[] = {
        {L"#FF102030", 0xFF102030u},
        {L"#ff102030", 0xFF102030u},
        {L"FF102030", 0u},            // no "#": no colour
        {L"#FF10", 0xFF100000u},      // fields not read are 0
        {L"#F", 0x0F000000u},         // a one-digit field
        {L"#FFxx2030", 0xFF000000u},  // reading stops at the first bad field
        {L"#", 0u},
        {L"#FF1020304050", 0xFF102030u},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ParseSkinColor(text, 0x12345678u), value) << text;
    }
    EXPECT_EQ(ParseSkinColor(L"", 0x12345678u), 0x12345678u);
}

TEST(SkinValues, Pair) {
    struct Case {
        const wchar_t* text;
        SkinPair value;
    };
    // For ",5" the comma search starts after the comma itself, so the whole text is the second
    // field. Its integer read stops at the comma and gives 0.
    const Case cases[] = {
        {L"20,15", {20, 15}}, {L"20", {0, 20}},  // no comma: the whole value is the second
        {L",5", {0, 0}},                         // the comma search starts at the second character
        {L"1,", {1, 0}},      {L" 3 , 4", {3, 4}}, {L"1,2,3", {1, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseSkinPair(c.text, {9, 9}), c.value) << c.text;
    }
    EXPECT_EQ(ParseSkinPair(L"", {9, 8}), (SkinPair{9, 8}));
}

TEST(SkinValues, Quad) {
    struct Case {
        const wchar_t* text;
        SkinQuad value;
    };
    // Trace of "1,,3,4": the first field is 1 and leaves ",3,4". The second search skips that
    // leading comma, so the second field is ",3", which reads 0, and "4" is left. The third field
    // finds no comma and gives 0, and the last field reads 4.
    const Case cases[] = {
        {L"1,2,3,4", {1, 2, 3, 4}},
        {L"1,2", {1, 0, 0, 2}},  // a missing comma gives 0 and keeps the remainder
        {L"1,2,3", {1, 2, 0, 3}},
        {L"5", {0, 0, 0, 5}},
        {L"0,3,8,0", {0, 3, 8, 0}},
        {L"1,,3,4", {1, 0, 0, 4}},  // ",3,4": the search skips the leading comma
        {L"-1,-2,-3,-4", {-1, -2, -3, -4}},
        {L"1,2,3,4,5", {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseSkinQuad(c.text, {9, 9, 9, 9}), c.value) << c.text;
    }
    EXPECT_EQ(ParseSkinQuad(L"", {1, 2, 3, 4}), (SkinQuad{1, 2, 3, 4}));
}

TEST(SkinValues, ElementReadersMatchNamesIgnoringCaseAndTakeTheFirst) {
    CJOVSkinDocument doc;
    ASSERT_TRUE(
        doc.Parse(L"<C visible=\"no\" VISIBLE=\"TRUE\" SIZE=\"20\" POSITION=\"1,2\" "
                  L"BGCOLOR=\"FF0000FF\" TITLE=\"\" TITLE_COLOR=\"#80FF0000\"/>"));
    const CJOVSkinElement& e = *doc.GetRoot();
    // The lower-case "visible" comes first in the text, so its "no" is read as false and the later
    // TRUE is never seen.
    EXPECT_FALSE(e.GetBool(L"VISIBLE", true));  // the first of the name wins
    EXPECT_TRUE(e.GetBool(L"SELECT_ABSENT", true));
    EXPECT_EQ(e.GetPair(L"size"), (SkinPair{0, 20}));
    EXPECT_EQ(e.GetQuad(L"POSITION"), (SkinQuad{1, 0, 0, 2}));
    // BGCOLOR has no "#", so it reads as colour 0, not as the default 7.
    EXPECT_EQ(e.GetColor(L"BGCOLOR", 7), 0u);
    EXPECT_EQ(e.GetColor(L"TITLE_COLOR"), 0x80FF0000u);
    EXPECT_EQ(e.GetString(L"TITLE", L"dflt"), L"dflt");  // empty reads as the default
    EXPECT_EQ(e.GetString(L"NAME"), L"");
    EXPECT_EQ(e.GetInt(L"ALPHA", -1), -1);
    // The empty TITLE still exists as an attribute; only GetString treats its empty value as
    // absent.
    ASSERT_NE(e.FindAttribute(L"title"), nullptr);
    EXPECT_EQ(e.FindAttribute(L"NAME"), nullptr);
}

}  // namespace
}  // namespace skinui
