// Layout, region, nine-grid, hit-test and state arithmetic of the skin windows.
#include <gtest/gtest.h>

#include "JOVGeometry.h"

using namespace skinui;

namespace {

// One LayoutRect case. The margins are left, top, right and bottom, as the first case shows: a
// right margin of 8 in width 600 gives right 592.
struct LayoutCase {
    const char* what;
    SkinRect container;
    SkinPair size;
    SkinQuad margins;
    SkinRect expected;
};

TEST(SkinLayout, MarginRule) {
    // Traced rules: a width with only a right margin anchors to the right (592 - 20 = 572). A
    // width without horizontal margins is centred ((600 - 300) / 2 = 150). Left and right margins
    // together override the width.
    const LayoutCase cases[] = {
        {"right margin with width", {0, 0, 600, 300}, {20, 15}, {0, 3, 8, 0}, {572, 3, 592, 18}},
        {"centred width, top margin",
         {0, 0, 600, 300},
         {300, 20},
         {0, 270, 0, 0},
         {150, 270, 450, 290}},
        {"no size no margins fills", {0, 0, 600, 300}, {0, 0}, {0, 0, 0, 0}, {0, 0, 600, 300}},
        {"margins on every side", {0, 0, 600, 300}, {0, 0}, {10, 10, 10, 10}, {10, 10, 590, 290}},
        {"left with width", {0, 0, 600, 300}, {50, 0}, {5, 0, 0, 0}, {5, 0, 55, 300}},
        {"left and right beat width", {0, 0, 600, 300}, {50, 0}, {5, 0, 5, 0}, {5, 0, 595, 300}},
        {"right without width", {0, 0, 600, 300}, {0, 0}, {0, 0, 100, 0}, {0, 0, 500, 300}},
        {"offset container", {10, 20, 110, 70}, {40, 10}, {0, 0, 0, 0}, {40, 40, 80, 50}},
        {"odd centring truncates", {0, 0, 7, 7}, {2, 2}, {0, 0, 0, 0}, {2, 2, 4, 4}},
        {"absurd size is clamped",
         {0, 0, 600, 300},
         {2000000000, 5},
         {1, 0, 0, 0},
         {1, 147, kMaxSkinCoordinate, 152}},
        {"absurd negative margin is clamped",
         {0, 0, 600, 300},
         {0, 0},
         {-2147483647, 0, 0, 0},
         {-kMaxSkinCoordinate, 0, 600, 300}},
    };
    // Each case is checked on its own, and the "what" text names it on failure.
    for (const auto& c : cases) {
        EXPECT_EQ(LayoutRect(c.container, c.size, c.margins), c.expected) << c.what;
    }
}

TEST(SkinRegion, RoundedTopAndBottom) {
    // For a 600 × 300 window the top piece covers rows 0..200 and the bottom piece rows 100..301.
    // Both reach one pixel past the window's width and height, and both take their radius from the
    // pair.
    const RegionPieces even = WindowRegionPieces(600, 300, {4, 4}, false);
    EXPECT_EQ(even.top, (RoundedPiece{{0, 0, 601, 200}, 4}));
    EXPECT_EQ(even.bottom, (RoundedPiece{{0, 100, 601, 301}, 4}));
    // The pair gives the top corner radius first and the bottom one second.
    const RegionPieces topOnly = WindowRegionPieces(600, 300, {8, 0}, false);
    EXPECT_EQ(topOnly.top.corner, 8);
    EXPECT_EQ(topOnly.bottom.corner, 0);
    // Maximised, both radii are 0 whatever the pair holds.
    const RegionPieces maximized = WindowRegionPieces(600, 300, {8, 8}, true);
    EXPECT_EQ(maximized.top.corner, 0);
    EXPECT_EQ(maximized.bottom.corner, 0);
}

TEST(SkinNineGrid, WholeFrameStretchedWithoutGrid) {
    // Frame 2 of 4 in a 400-wide image is 100 wide, at x 200..300. With this grid the whole frame
    // is stretched onto the destination as one piece.
    const auto pieces = NineGridPieces(400, 30, 2, 4, {0, 0, 80, 24}, {0, 0, 5, 5});
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], (GridPiece{{200, 0, 300, 30}, {0, 0, 80, 24}}));
}

TEST(SkinNineGrid, NinePiecesOfTheStateFrame) {
    // Frame 1 of 2 in a 40×20 image: source x 20..40, corners 4×3 / 6×5.
    const auto p = NineGridPieces(40, 20, 1, 2, {10, 10, 110, 60}, {4, 3, 6, 5});
    // The grid gives left 4, top 3, right 6 and bottom 5. The corners keep these sizes and the
    // centre and edges stretch, so the centre source x 24..34 maps to destination 14..104.
    ASSERT_EQ(p.size(), 9u);
    EXPECT_EQ(p[0], (GridPiece{{20, 0, 24, 3}, {10, 10, 14, 13}}));      // top-left unscaled
    EXPECT_EQ(p[4], (GridPiece{{24, 3, 34, 15}, {14, 13, 104, 55}}));    // centre stretched
    EXPECT_EQ(p[8], (GridPiece{{34, 15, 40, 20}, {104, 55, 110, 60}}));  // bottom-right
}

TEST(SkinNineGrid, BadInputDrawsNothingOrClamps) {
    // A zero-sized image gives no pieces.
    EXPECT_TRUE(NineGridPieces(0, 0, 0, 1, {0, 0, 10, 10}, {}).empty());
    // An image 3 wide split into 4 frames gives frames of width 0, so nothing is drawn.
    EXPECT_TRUE(NineGridPieces(3, 10, 0, 4, {0, 0, 10, 10}, {}).empty());  // frame width 0
    const auto p = NineGridPieces(40, 10, 9, 4, {0, 0, 10, 10}, {});
    ASSERT_EQ(p.size(), 1u);
    // Frame 9 of 4 is clamped to frame 3, which starts at 3 × 10 = 30.
    EXPECT_EQ(p[0].source.left, 30);  // frame index clamped to the last frame
    // A grid larger than the destination leaves out the inverted pieces.
    for (const auto& piece : NineGridPieces(40, 40, 0, 1, {0, 0, 8, 8}, {10, 10, 10, 10})) {
        // A grid of 10 on each side in an 8 × 8 destination inverts the middle pieces. Only pieces
        // with a positive size may come back.
        EXPECT_GT(piece.dest.Width(), 0);
        EXPECT_GT(piece.dest.Height(), 0);
    }
}

TEST(SkinHitTest, ResizeEdgesThenCorners) {
    // The window spans 100..500 horizontally and 100..400 vertically, in the same coordinates as
    // the points.
    const SkinRect w{100, 100, 500, 400};
    const struct {
        int x, y;
        HitCode expected;
    } cases[] = {
        {102, 250, HitCode::Left},       {105, 105, HitCode::TopLeft},
        {498, 250, HitCode::Right},      {300, 101, HitCode::Top},
        {300, 399, HitCode::Bottom},     {495, 105, HitCode::TopRight},
        {105, 395, HitCode::BottomLeft}, {495, 395, HitCode::BottomRight},
        {300, 250, HitCode::Client},     {102, 102, HitCode::Left},
    };
    // (102, 102) gives Left while (105, 105) gives TopLeft. The cases fit edge bands checked
    // before a wider corner area.
    for (const auto& c : cases) {
        EXPECT_EQ(FrameHitTest(w, c.x, c.y), c.expected) << c.x << "," << c.y;
    }
}

TEST(SkinState, IndexAndButtonFrames) {
    // Normal, hover, pressed and disabled are 0, 1, 2 and 3. Disabled outranks pressed, and
    // pressed outranks hover.
    EXPECT_EQ(StateIndex({}), 0);
    EXPECT_EQ(StateIndex({.hover = true}), 1);
    EXPECT_EQ(StateIndex({.pressed = true, .hover = true}), 2);
    EXPECT_EQ(StateIndex({.disabled = true, .pressed = true, .hover = true}), 3);
    // A toggleable, selected control adds 4 to its state, so hover gives 5. Selection is ignored
    // when the control is not toggleable.
    EXPECT_EQ(StateIndex({.hover = true, .toggleable = true, .selected = true}), 5);
    EXPECT_EQ(StateIndex({.hover = true, .selected = true}), 1);  // not toggleable

    // The automatic count is 4 frames, or 8 for a toggle with selected states. An explicit count
    // of 0 still gives 1 frame.
    EXPECT_EQ(ButtonFrameCount(kAutomaticFrameCount, false), 4);
    EXPECT_EQ(ButtonFrameCount(kAutomaticFrameCount, true), 8);
    EXPECT_EQ(ButtonFrameCount(0, false), 1);
    EXPECT_EQ(FrameForState(3, 4), 3);  // disabled, 4 frames
    // With fewer frames than states, disabled (3) maps to frame 1 of two. With no frames the
    // answer is 0.
    EXPECT_EQ(FrameForState(3, 2), 1);  // disabled, 2 frames
    EXPECT_EQ(FrameForState(5, 8), 5);  // selected hover
    EXPECT_EQ(FrameForState(5, 0), 0);
}

}  // namespace
