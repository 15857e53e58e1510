// Layout containers' arithmetic and the markup colour rule.
#include "JOVLayoutRules.h"

#include <gtest/gtest.h>

#include "JOVTextLayout.h"

using namespace skinui;

TEST(LayoutRules, VerticalStackFillsWidthAndStacksHeights) {
    // A width of 0 fills the view's width: the first and third items become 300 wide, while the
    // middle one keeps its 120. Tops add up with no padding: 0, then 55, then 55 + 30 = 85, ending
    // at 140.
    const auto l = ArrangeStack(StackMode::kVertical, 300, 100, {{0, 55}, {120, 30}, {0, 55}}, 1, 0);
    ASSERT_EQ(l.rects.size(), 3u);
    EXPECT_EQ(l.rects[0], (SkinRect{0, 0, 300, 55}));
    EXPECT_EQ(l.rects[1], (SkinRect{0, 55, 120, 85}));
    EXPECT_EQ(l.rects[2], (SkinRect{0, 85, 300, 140}));
    EXPECT_EQ(l.contentHeight, 140);  // taller than the view: the list scrolls
}

TEST(LayoutRules, HorizontalStackWithPadding) {
    // In a horizontal stack the roles swap. The first item's height of 0 fills the view's 40. The
    // second item starts at 50 plus padding 5 = 55 and ends at 125, and no padding follows the
    // last item.
    const auto l = ArrangeStack(StackMode::kHorizontal, 300, 40, {{50, 0}, {70, 20}}, 1, 5);
    EXPECT_EQ(l.rects[0], (SkinRect{0, 0, 50, 40}));
    EXPECT_EQ(l.rects[1], (SkinRect{55, 0, 125, 20}));
    EXPECT_EQ(l.contentWidth, 125);
}

TEST(LayoutRules, TileRowsOfColumns) {
    struct Case {
        int columns;
        int index;
        SkinRect expected;
    } cases[] = {
        {3, 0, {0, 0, 180, 30}},   {3, 2, {400, 0, 580, 30}}, {3, 3, {0, 30, 180, 60}},
        {3, 4, {200, 30, 380, 60}}, {1, 1, {0, 30, 180, 60}},  {0, 1, {0, 30, 180, 60}},
    };
    for (const auto& c : cases) {
        std::vector<StackItem> items(5, StackItem{180, 30});
        // The cell width is the view width over the columns: 600 / 3 = 200. Item 2 starts at 2 *
        // 200 = 400 but keeps its own 180 width, and item 3 wraps to row 1 at top 30. With 1 or 0
        // columns, each item gets its own row.
        const auto l = ArrangeStack(StackMode::kTile, 600, 200, items, c.columns, 0);
        EXPECT_EQ(l.rects[c.index], c.expected) << c.columns << " columns, item " << c.index;
    }
    // A fill-width item takes its whole cell.
    const auto fill = ArrangeStack(StackMode::kTile, 560, 100, {{0, 30}}, 1, 0);
    EXPECT_EQ(fill.rects[0], (SkinRect{0, 0, 560, 30}));
}

TEST(LayoutRules, AbsurdSizesAndManyItemsStayBounded) {
    // Summing 100000 heights and paddings of 99999999 each would pass the range of int. The stack
    // must keep every bottom positive and bound the content height.
    std::vector<StackItem> items(100000, StackItem{0, 99999999});
    const auto l = ArrangeStack(StackMode::kVertical, 100, 100, items, 1, 99999999);
    EXPECT_GT(l.rects.back().bottom, 0);  // no wrap into negative coordinates
    EXPECT_LE(l.contentHeight, 64 * kMaxSkinCoordinate);
    // An empty item list gives no rectangles, even with three columns.
    EXPECT_TRUE(ArrangeStack(StackMode::kTile, 100, 100, {}, 3, 0).rects.empty());
}

TEST(LayoutRules, ClampScroll) {
    struct Case {
        int offset, content, view, expected;
    } cases[] = {{-5, 500, 100, 0}, {50, 500, 100, 50}, {900, 500, 100, 400}, {30, 80, 100, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ClampScroll(c.offset, c.content, c.view), c.expected) << c.offset;
    }
}

// Exactly six hex digits get alpha FF; eight digits are taken as they are. Fewer digits, or digits
// cut short by a non-hex character, fill the value from its top: FF10 gives 0xFF100000 and fc67
// gives 0xFC670000. No leading # gives 0.
TEST(LayoutRules, MarkupColours) {
    struct Case {
        const wchar_t* value;
        std::uint32_t expected;
    } cases[] = {
        {L"#fc6703", 0xFFFC6703},  {L"#FC6703", 0xFFFC6703}, {L"#565f66", 0xFF565F66},
        {L"#000000", 0xFF000000},  {L"#80FF0000", 0x80FF0000}, {L"#FF10", 0xFF100000},
        {L"#fc67g3", 0xFC670000},  {L"fc6703", 0},             {L"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseMarkupColor(c.value), c.expected) << std::string(c.value, c.value + wcslen(c.value));
    }
}

TEST(LayoutRules, MarkupSixDigitColoursNestInsideFontSpans) {
    // The text yields seven characters: A, space, 9, K, B, '.', x. Index 2 is the inner span's 9,
    // index 5 is the '.' after the inner </c>, and index 6 is the x after </f>. The x falls back
    // to the colour and font passed as arguments.
    const auto chars = ParseMarkup(
        L"<f 5><c #565f66>A <c #fc6703>9KB</c>.</c></f>x", 0xFF000000, 0);
    ASSERT_EQ(chars.size(), 7u);
    EXPECT_EQ(chars[0].color, 0xFF565F66u);
    EXPECT_EQ(chars[0].font, 5);
    EXPECT_EQ(chars[2].color, 0xFFFC6703u);
    EXPECT_EQ(chars[5].color, 0xFF565F66u);  // the outer colour again
    EXPECT_EQ(chars[6].color, 0xFF000000u);
    EXPECT_EQ(chars[6].font, 0);
}
