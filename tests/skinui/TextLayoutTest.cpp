// Markup parsing and line breaking, plain multi-line placement, progress steps.
#include <gtest/gtest.h>

#include <string>

#include "JOVProgressModel.h"
#include "JOVTextLayout.h"

using namespace skinui;

namespace {

// Font n: every glyph (n + 1) * 10 wide, 10 + 2n high, ascent 8 + 2n.
GlyphMetrics FixedMetrics(wchar_t, int font) {
    // Font 0 gives glyphs 10 wide, 10 high with ascent 8, and font 1 gives 20, 12 and 10. The
    // layout expectations below are worked from these numbers.
    return {(font + 1) * 10, 10 + 2 * font, 8 + 2 * font};
}

// Joins the characters back into a string, which shows what ParseMarkup kept and what it dropped.
std::wstring Text(const std::vector<MarkupChar>& chars) {
    std::wstring s;
    for (const auto& c : chars) s += c.ch;
    return s;
}

TEST(SkinMarkup, ColourAndFontTagsNestAndRestore) {
    // The default colour 0x11 and default font 0 apply outside the tags. Each closing tag brings
    // back the value that was in force before its opening tag.
    const auto chars = ParseMarkup(L"<c #FFFF0000>red</c> plain <f 1>big</f>", 0x11, 0);
    ASSERT_EQ(Text(chars), L"red plain big");
    EXPECT_EQ(chars[0].color, 0xFFFF0000u);
    EXPECT_EQ(chars[3].color, 0x11u);
    EXPECT_EQ(chars[3].font, 0);
    // Index 10 is "b" of "big": "red" is 0-2 and " plain " is 3-9.
    EXPECT_EQ(chars[10].font, 1);
    EXPECT_EQ(chars[10].color, 0x11u);

    // Tag names match in either case. Closing the inner "c" restores the outer green, not the
    // default 7.
    const auto nested = ParseMarkup(L"<C #FF00FF00>a<c #FF0000FF>b</c>c</C>d", 7, 0);
    ASSERT_EQ(Text(nested), L"abcd");
    EXPECT_EQ(nested[0].color, 0xFF00FF00u);
    EXPECT_EQ(nested[1].color, 0xFF0000FFu);
    EXPECT_EQ(nested[2].color, 0xFF00FF00u);
    EXPECT_EQ(nested[3].color, 7u);
}

TEST(SkinMarkup, OddInput) {
    const struct {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"a<b>bold</b>z", L"aboldz"},       // unknown tags dropped
        {L"before<c #FFFF0000", L"before"},  // tag without ">" ends the text
        {L"x</c></f>y", L"xy"},              // closing without opening
        {L"<f>t</f>", L"t"},                 // font tag without value
        {L"<>", L""},
        {L"<\t/\t>q", L"q"},
    };
    // Only the characters kept by the parse are compared, not their colours or fonts.
    for (const auto& c : cases) {
        EXPECT_EQ(Text(ParseMarkup(c.text, 0, 0)), c.expected);
    }
    // A negative font index leaves the character in the default font 0.
    EXPECT_EQ(ParseMarkup(L"<f -5>a</f>", 0, 0)[0].font, 0);  // negative index
}

TEST(SkinMarkup, LinesBreakAtEdgeAndAtLineEnds) {
    // Box 35 wide: "abcd" in font 0 (10 each) breaks after "abc".
    const auto layout = LayoutMarkup(ParseMarkup(L"abcd\r\nef\rg\nh", 0, 0), 35, 100,
                                     TextAlign::Left, 2, 0, FixedMetrics);
    // Eight glyphs: the CR, LF and CR LF breaks produce no glyphs.
    ASSERT_EQ(layout.chars.size(), 8u);
    // Five lines ("abc", "d", "ef", "g", "h"), each 10 high with 2 between them, make 58. Centred
    // in 100 that gives a first top of 21, and each later line is 12 lower.
    const int lineTop = (100 - (5 * 10 + 4 * 2)) / 2;
    EXPECT_EQ(layout.chars[0].top, lineTop);
    EXPECT_EQ(layout.chars[3].ch, L'd');
    EXPECT_EQ(layout.chars[3].x, 0);
    EXPECT_EQ(layout.chars[3].top, lineTop + 12);
    EXPECT_EQ(layout.chars[4].top, lineTop + 24);  // e, after CR LF (one break)
    EXPECT_EQ(layout.chars[6].top, lineTop + 36);  // g, after CR
    EXPECT_EQ(layout.chars[7].top, lineTop + 48);  // h, after LF
    // The block width is the widest line, "abc" at 3 × 10.
    EXPECT_EQ(layout.width, 30);
}

TEST(SkinMarkup, SharedBaselineAndCentring) {
    const auto layout = LayoutMarkup(ParseMarkup(L"a<f 1>B</f>\nc", 0, 0), 100, 50,
                                     TextAlign::Center, 0, 1, FixedMetrics);
    ASSERT_EQ(layout.chars.size(), 3u);
    // "a" has ascent 8 and "B" has ascent 10, yet both sit on one baseline for their line.
    EXPECT_EQ(layout.chars[0].baseline, layout.chars[1].baseline);
    EXPECT_EQ(layout.width, 31);  // 10 + 1 + 20
    EXPECT_EQ(layout.chars[0].x, (100 - 31) / 2);
    EXPECT_EQ(layout.chars[2].x, (100 - 31) / 2);  // block centred, lines left-aligned
    // The first line is 12 high, from "B" in font 1, and the second is 10, from "c", with line
    // spacing 0.
    EXPECT_EQ(layout.height, 12 + 10);
    const auto right =
        LayoutMarkup(ParseMarkup(L"a", 0, 0), 100, 10, TextAlign::Right, 0, 0, FixedMetrics);
    // With Right alignment and one glyph the test expects x 0, so here only Center moves the
    // block.
    EXPECT_EQ(right.chars[0].x, 0);
}

TEST(SkinMarkup, GlyphWiderThanBoxStaysOnItsLine) {
    const auto layout =
        LayoutMarkup(ParseMarkup(L"ab", 0, 0), 5, 40, TextAlign::Left, 0, 0, FixedMetrics);
    ASSERT_EQ(layout.chars.size(), 2u);
    EXPECT_EQ(layout.chars[0].x, 0);
    EXPECT_EQ(layout.chars[1].x, 0);
    // A glyph wider than the box still gets placed at x 0, and the next one starts a new line
    // below it.
    EXPECT_GT(layout.chars[1].top, layout.chars[0].top);
}

TEST(SkinMultiLine, PlacementRules) {
    // Every glyph is 10 wide, 12 high, with ascent 10.
    auto measure = [](wchar_t, int) { return GlyphMetrics{10, 12, 10}; };
    // Font height 12, line spacing 3, char spacing 1, box 32 wide.
    const auto g = LayoutMultiLine(L"abc\nx", 32, 12, 3, 1, measure);
    ASSERT_EQ(g.size(), 4u);
    // The first baseline is the font height 12 plus the line spacing 3.
    EXPECT_EQ(g[0].baseline, 15);
    EXPECT_EQ(g[2].x, 22);  // 22 + 10 reaches the edge without passing it
    EXPECT_EQ(g[3].x, 0);
    EXPECT_EQ(g[3].baseline, 30);  // x after the line feed
    const auto tab = LayoutMultiLine(L"x\ty\rz", 100, 12, 3, 1, measure);
    // "x" ends at 0 + 10 + 1 = 11, and the tab adds 2 × (char spacing 1 + font height 12) = 26,
    // putting "y" at 37.
    EXPECT_EQ(tab[1].x, 11 + 2 * (1 + 12));
    // "y" ends at 37 + 11 = 48, and the carriage return advances another 26, so "z" lands at 74 on
    // the same line.
    EXPECT_EQ(tab[2].x, 37 + 11 + 26);
    // A line feed right after a wrap only returns to the line start.
    const auto w = LayoutMultiLine(L"abcd\ne", 32, 12, 3, 1, measure);
    // "c" ends exactly at 32, so "d" at 33 would pass the edge and starts the second line at
    // baseline 30.
    EXPECT_EQ(w[3].x, 0);  // d wraps
    EXPECT_EQ(w[3].baseline, 30);
    EXPECT_EQ(w[4].baseline, 30);
    EXPECT_EQ(w[4].x, 0);
}

// The cases fit a step of the distance divided by ten and rounded up: 50 gives 5, 3 gives 1 and 95
// gives 10. The last step is cut short at the target, as 90 → 95 shows.
TEST(SkinProgress, StepSequence) {
    const struct {
        int from, to;
        std::vector<int> expected;
    } cases[] = {
        {0, 50, {5, 10, 15, 20, 25, 30, 35, 40, 45, 50}},  {0, 3, {1, 2, 3}},
        {50, 0, {45, 40, 35, 30, 25, 20, 15, 10, 5, 0}},   {10, 5, {9, 8, 7, 6, 5}},
        {0, 95, {10, 20, 30, 40, 50, 60, 70, 80, 90, 95}},
    };
    for (const auto& c : cases) {
        ProgressModel m;
        m.Reset(c.from);
        // Animated moves change Displayed() only through Tick(), one step per call.
        const auto r = m.SetPos(c.to, true);
        ASSERT_TRUE(r.animate);
        std::vector<int> seen;
        // The guard caps the loop at 1000 ticks, so a model that never finishes fails the
        // comparison instead of hanging.
        for (int guard = 0; guard < 1000; ++guard) {
            const auto t = m.Tick();
            seen.push_back(m.Displayed());
            if (t.finished) break;
        }
        EXPECT_EQ(seen, c.expected) << c.from << "->" << c.to;
    }
}

TEST(SkinProgress, ClampNotifyAndImmediate) {
    ProgressModel m;
    // 150 is clamped to the range maximum 100. Without animation the displayed value jumps there
    // at once.
    EXPECT_EQ(m.SetPos(150, false).value, 100);
    EXPECT_EQ(m.Displayed(), 100);
    EXPECT_FALSE(m.SetPos(100, true).changed);  // equal to the target
    // -20 is clamped to 0, and SetPos reports the clamped value.
    auto r = m.SetPos(-20, true);
    EXPECT_EQ(r.value, 0);
    ProgressModel::TickResult t;
    while (!(t = m.Tick()).finished) {
    }
    // Only the final tick of a run that ends at the minimum or the maximum carries a notify code.
    // Ending at 40 gives 0.
    EXPECT_EQ(t.notify, kProgressNotifyMinimum);
    m.SetPos(100, true);
    while (!(t = m.Tick()).finished) {
    }
    EXPECT_EQ(t.notify, kProgressNotifyMaximum);
    m.SetPos(40, true);
    while (!(t = m.Tick()).finished) {
    }
    EXPECT_EQ(t.notify, 0);
    // With animation turned off, a request to animate is ignored and the value is shown at once.
    m.SetAnimates(false);
    EXPECT_FALSE(m.SetPos(70, true).animate);
    EXPECT_EQ(m.Displayed(), 70);
}

TEST(SkinProgress, FilledPart) {
    const SkinRect inner{2, 3, 102, 23};
    // The inner box is 100 wide, so 50 of 0..100 fills from the left edge 2 to 52.
    EXPECT_EQ(ProgressFill(inner, 50, 0, 100, false), (SkinRect{2, 3, 52, 23}));
    EXPECT_EQ(ProgressFill(inner, 150, 0, 100, false), (SkinRect{2, 3, 102, 23}));
    EXPECT_EQ(ProgressFill(inner, -1, 0, 100, false).Width(), 0);
    // The vertical fill grows from the bottom: 25% of the height 20 is 5, giving top 18.
    EXPECT_EQ(ProgressFill(inner, 25, 0, 100, true), (SkinRect{2, 18, 102, 23}));
    // An empty range, min equal to max, gives no fill and no division by zero.
    EXPECT_EQ(ProgressFill(inner, 5, 5, 5, false).Width(), 0);  // empty range
    // A range of four billion exceeds int. The value at the maximum must still give the full width
    // of 100.
    EXPECT_EQ(ProgressFill(inner, 2000000000, -2000000000, 2000000000, false).Width(), 100);
}

}  // namespace
