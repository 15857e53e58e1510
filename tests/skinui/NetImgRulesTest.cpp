// The picture rotator's rules: list text, body limits, switch buttons, fade
// and picture placement.
#include "JOVNetImgRules.h"

#include <gtest/gtest.h>

using namespace skinui;

TEST(NetImgRules, ListTextKeepsHostileValuesThroughTheReader) {
    // The values carry quotes, ampersands, markup that would close the document, non-ASCII text
    // and tab, newline and return. The round trip must give all of them back unchanged.
    const std::vector<NetImgEntry> entries = {
        {L"http://127.0.0.1/a.png?x=1&y=2", L"http://x/?a=\"b\"&c='d'"},
        {L"http://127.0.0.1/b.png\" /><url img=\"http://evil/", L"</urls></root><x>"},
        {L"http://127.0.0.1/中文.png", L"line\nbreak\ttab\rreturn"},
    };
    const std::wstring text = BuildPictureList(entries);
    // The injected markup must not appear raw in the built text.
    EXPECT_EQ(text.find(L"<x>"), std::wstring::npos);
    EXPECT_EQ(ReadPictureList(text), entries);
}

TEST(NetImgRules, EscapesEveryMarkupCharacter) {
    EXPECT_EQ(EscapeXmlAttribute(L"a&b<c>d\"e'f"), L"a&amp;b&lt;c&gt;d&quot;e&apos;f");
    // XML cannot carry other control characters: they are left out.
    EXPECT_EQ(EscapeXmlAttribute(std::wstring(L"x\x01y\x1Fz", 5)), L"xyz");
    // The output format is exact: one url element per entry, with img before link and a space
    // before the self-closing slash.
    EXPECT_EQ(BuildPictureList({{L"i", L"l"}}),
              L"<root><urls><url img=\"i\" link=\"l\" /></urls></root>");
    EXPECT_EQ(BuildPictureList({}), L"<root><urls></urls></root>");
}

// An url with no img is skipped, and a missing link reads as empty. A document that does not parse
// gives nothing. Element names compare case-sensitively, entities are decoded, and only the first
// urls element is read.
TEST(NetImgRules, ReaderTable) {
    struct Case {
        const wchar_t* text;
        std::vector<NetImgEntry> expected;
    } cases[] = {
        {L"<root><urls><url img=\"a\" link=\"1\"/><url img=\"b\"/></urls></root>",
         {{L"a", L"1"}, {L"b", L""}}},
        {L"<root><urls><url link=\"no picture\"/><url img=\"c\" link=\"3\"/></urls></root>",
         {{L"c", L"3"}}},
        {L"<root><urls><url img=\"a\"/>", {}},  // does not parse
        {L"", {}},
        {L"<root><other/></root>", {}},                       // no url elements
        {L"<ROOT><urls><url img=\"a\"/></urls></ROOT>", {}},  // names compare exactly
        {L"<root><urls><url img=\"a&amp;b\"/></urls><urls><url img=\"z\"/></urls></root>",
         {{L"a&b", L""}}},  // only the first urls element
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadPictureList(c.text), c.expected) << c.text;
    }
}

TEST(NetImgRules, ReaderTakesAtMostThirtyTwoEntries) {
    std::vector<NetImgEntry> many;
    for (int i = 0; i < 100; ++i) {
        many.push_back({L"http://127.0.0.1/p" + std::to_wstring(i), L""});
    }
    // Of 100 entries only the first kNetImgMaxEntries are kept, in order, so the last one read is
    // p31.
    const auto read = ReadPictureList(BuildPictureList(many));
    ASSERT_EQ(read.size(), static_cast<std::size_t>(kNetImgMaxEntries));
    EXPECT_EQ(read.back().img, L"http://127.0.0.1/p31");
}

// A body is accepted only with status 200, a received size that is above zero and within
// kNetImgMaxPictureBytes, a match with any declared length, and no overLimit flag from the reader.
TEST(NetImgRules, BodyAcceptance) {
    struct Case {
        unsigned status;
        std::optional<std::uint64_t> declared;
        std::size_t received;
        bool overLimit;
        bool accepted;
    } cases[] = {
        {200, 100, 100, false, true},
        {200, std::nullopt, 100, false, true},  // body ended by the connection
        {200, 100, 60, false, false},           // cut short
        {200, 100, 160, false, false},
        {404, 9, 9, false, false},
        {302, std::nullopt, 10, false, false},
        {200, 0, 0, false, false},  // empty
        {200, std::nullopt, kNetImgMaxPictureBytes, false, true},
        {200, std::nullopt, kNetImgMaxPictureBytes + 1, false, false},
        {200, std::nullopt, 1000, true, false},  // the reader stopped at the limit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AcceptPictureBody(c.status, c.declared, c.received, c.overLimit), c.accepted)
            << c.status << " " << c.received;
    }
}

TEST(NetImgRules, SwitchButtonsInARowAtTheBottomRight) {
    // Four pictures, a 24 x 12 switch image, a 300 x 100 control.
    const auto rects = SwitchButtonRects(4, 24, 12, 300, 100);
    const std::vector<SkinRect> expected = {
        {227, 78, 239, 90}, {244, 78, 256, 90}, {261, 78, 273, 90}, {278, 78, 290, 90}};
    EXPECT_EQ(rects, expected);
    EXPECT_EQ(SwitchButtonRects(1, 24, 12, 300, 100), (std::vector<SkinRect>{{278, 78, 290, 90}}));
    EXPECT_TRUE(SwitchButtonRects(0, 24, 12, 300, 100).empty());
    // Half of a 1-wide image is 0 wide, so no buttons are made. A height of 0 gives none either.
    EXPECT_TRUE(SwitchButtonRects(3, 1, 12, 300, 100).empty());  // no half frame
    EXPECT_TRUE(SwitchButtonRects(3, 24, 0, 300, 100).empty());
    // Absurd sizes stay within the skin coordinate range.
    for (const SkinRect& r : SwitchButtonRects(32, 1 << 30, 1 << 30, 1 << 30, -(1 << 30))) {
        EXPECT_GE(r.left, -40 * kMaxSkinCoordinate);
        EXPECT_LE(r.bottom, kMaxSkinCoordinate);
    }
}

TEST(NetImgRules, HitTestOfTheButtons) {
    const auto rects = SwitchButtonRects(4, 24, 12, 300, 100);
    struct Case {
        // Left and top edges are inside a button, right and bottom edges are not. So x 239 and y
        // 90 miss, and x 240 falls in the gap.
        int x, y, button;
    } cases[] = {{227, 78, 0},  {238, 89, 0}, {239, 80, -1},  // the right edge is outside
                 {240, 80, -1}, {266, 84, 2}, {289, 89, 3},  {280, 90, -1}, {0, 0, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(HitSwitchButton(rects, c.x, c.y), c.button) << c.x << "," << c.y;
    }
}

TEST(NetImgRules, RotationOrder) {
    EXPECT_EQ(NextPictureIndex(0, 3), 1);
    EXPECT_EQ(NextPictureIndex(2, 3), 0);
    // An index at or past the count starts again at 0, and a count of 0 also gives 0.
    EXPECT_EQ(NextPictureIndex(7, 3), 0);  // an index from a longer list
    EXPECT_EQ(NextPictureIndex(0, 0), 0);
}

TEST(NetImgRules, FadeTakesTwentySteps) {
    // Each step adds 13: 19 * 13 = 247, and the 20th step clamps to 255 and finishes.
    int alpha = 0, steps = 0;
    for (;;) {
        const FadeStep s = AdvanceFade(alpha);
        ++steps;
        alpha = s.alpha;
        if (s.finished) {
            break;
        }
        ASSERT_LT(steps, 100);
    }
    EXPECT_EQ(steps, 20);  // 19 steps reach 247, the 20th passes 255
    EXPECT_EQ(alpha, 255);
    EXPECT_FLOAT_EQ(SettledOpacity(255), 1.0f);
    // The settled picture fades out as (255 - alpha) / 256, except that a finished fade at 255
    // shows it at full opacity. The incoming picture shows at alpha / 256.
    EXPECT_FLOAT_EQ(SettledOpacity(0), 255.0f / 256.0f);
    EXPECT_FLOAT_EQ(SettledOpacity(130), 125.0f / 256.0f);
    EXPECT_FLOAT_EQ(IncomingOpacity(130), 130.0f / 256.0f);
    EXPECT_FLOAT_EQ(IncomingOpacity(0), 0.0f);
}

TEST(NetImgRules, PicturePlacementTable) {
    // Each expected value is a source rectangle within the picture, then a destination rectangle
    // within the client.
    const SkinRect client{0, 0, 300, 100};
    const SkinRect area{10, 5, 290, 95};
    struct Case {
        int w, h;
        bool stretch;
        PicturePlacement expected;
    } cases[] = {
        // Smaller: own size, centred.
        {100, 50, false, {{0, 0, 100, 50}, {100, 25, 200, 75}}},
        // Larger in both directions: the middle part of the client's size.
        {500, 300, false, {{100, 100, 400, 200}, {0, 0, 300, 100}}},
        // Wider only.
        {400, 60, false, {{50, 0, 350, 60}, {0, 20, 300, 80}}},
        // Exactly the client's size.
        {300, 100, false, {{0, 0, 300, 100}, {0, 0, 300, 100}}},
        // Stretched into the picture area.
        {500, 300, true, {{0, 0, 500, 300}, area}},
        {0, 0, false, {{0, 0, 0, 0}, {150, 50, 150, 50}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlacePicture(c.w, c.h, client, c.stretch, area), c.expected)
            << c.w << "x" << c.h << (c.stretch ? " stretched" : "");
    }
}

TEST(NetImgRules, FrameDelays) {
    // The value is multiplied by 10 with a floor of 66 ms: 6 gives 60, raised to 66, and 7 gives
    // 70. The largest input is capped at 0xFFFFFF.
    EXPECT_EQ(FrameDelayMs(0), 66u);
    EXPECT_EQ(FrameDelayMs(6), 66u);
    EXPECT_EQ(FrameDelayMs(7), 70u);
    EXPECT_EQ(FrameDelayMs(50), 500u);
    EXPECT_EQ(FrameDelayMs(0xFFFFFFFFu), 0xFFFFFFu);
}
