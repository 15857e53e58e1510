// The content and advertisement replies as the servers send them, hostile
// ones included, and where the panes place what they read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContentFeed.h"
#include "FeedConfig.h"
#include "JOVSkinDocument.h"

namespace {

using namespace plugin;

// Each section element fills one list: activity to activities, iconArea to serviceTiles, textArea1
// to textLinks, textArea4 to games and textArea5 to movies. The attributes title, link, bPicSrc
// and isNew fill title, link, picture and isNew, and an attribute that is absent reads as an empty
// string.
TEST(ContentFeed, XmlSectionsFillTheirLists) {
    const ContentLists lists = ReadXmlContent(
        L"<root>"
        L"<activity><item title='活动一' link='http://127.0.0.1/a' bPicSrc='p.png' isNew='y'/>"
        L"<item title='b' link='https://127.0.0.1/b'/></activity>"
        L"<iconArea><item title='tile' link='http://127.0.0.1/t' "
        L"bPicSrc='http://127.0.0.1/t.png'/></iconArea>"
        L"<textArea1><item title='txt' link='javascript:alert(1)'/></textArea1>"
        L"<textArea4><item title='g'/></textArea4>"
        L"<textArea5><item title='m1'/><item title='m2'/><item title='m3'/></textArea5>"
        L"</root>");
    // ASSERT rather than EXPECT, so that the indexing below is not reached when the count is
    // wrong.
    ASSERT_EQ(lists.activities.size(), 2u);
    EXPECT_EQ(lists.activities[0].title, L"活动一");
    EXPECT_EQ(lists.activities[0].link, L"http://127.0.0.1/a");
    EXPECT_EQ(lists.activities[0].picture, L"p.png");
    EXPECT_EQ(lists.activities[0].isNew, L"y");
    EXPECT_EQ(lists.activities[1].isNew, L"");
    ASSERT_EQ(lists.serviceTiles.size(), 1u);
    EXPECT_EQ(lists.serviceTiles[0].picture, L"http://127.0.0.1/t.png");
    ASSERT_EQ(lists.textLinks.size(), 1u);
    // The item with a non-http link is still kept (size 1). Only its link is cleared.
    EXPECT_EQ(lists.textLinks[0].link, L"") << "only http and https links reach the host";
    EXPECT_EQ(lists.games.size(), 1u);
    EXPECT_EQ(lists.movies.size(), 3u);
}

// Each input gives Empty(): empty text, an unclosed root, a root with no known section, text that
// is not XML, and a known section with no items.
TEST(ContentFeed, XmlThatCannotBeUsedGivesNothing) {
    for (const wchar_t* text :
         {L"", L"<root>", L"<root><other/></root>", L"not xml", L"<root><activity/></root>"}) {
        EXPECT_TRUE(ReadXmlContent(text).Empty()) << text;
    }
}

// One hundred items in one section; the list stops at kMaxFeedItems. The test does not fix which
// items are kept.
TEST(ContentFeed, XmlListsAreBounded) {
    std::wstring text = L"<root><activity>";
    for (int i = 0; i < 100; ++i) {
        text += L"<item title='x'/>";
    }
    text += L"</activity></root>";
    EXPECT_EQ(ReadXmlContent(text).activities.size(), kMaxFeedItems);
}

// The map is keyed by pid as text. pid 7 goes to "game" (games) and pid 8 to "JCHD" (activities).
// pid 9 maps to a module with no list, and pid 3 has no map entry; the materials of both are
// dropped.
TEST(ContentFeed, JsonEntriesFollowThePositionMap) {
    const ContentPositionMap map{{L"7", L"game"}, {L"8", L"JCHD"}, {L"9", L"other"}};
    const ContentLists lists = ReadJsonContent(
        LR"({"code":200,"v":[
              {"position":{"pid":7},"materials":[
                 {"txt":"游戏","jumpUrl":"http://127.0.0.1/g","imgUrl":"http://127.0.0.1/g.png","desc":"NEW"},
                 {"txt":"g2","jumpUrl":"file:///c:/x","imgUrl":"","desc":"old"}]},
              {"position":{"pid":8},"materials":[{"txt":"a","desc":"new"}]},
              {"position":{"pid":9},"materials":[{"txt":"dropped"}]},
              {"position":{"pid":3},"materials":[{"txt":"no map entry"}]}]})",
        map);
    // Both game materials are kept. The second keeps its entry but loses its file: link.
    ASSERT_EQ(lists.games.size(), 2u);
    EXPECT_EQ(lists.games[0].title, L"游戏");
    EXPECT_EQ(lists.games[0].link, L"http://127.0.0.1/g");
    // A desc of "NEW" becomes isNew "1", as "new" does further down. Any other desc, such as
    // "old", passes through unchanged.
    EXPECT_EQ(lists.games[0].isNew, L"1");
    EXPECT_EQ(lists.games[1].link, L"");
    EXPECT_EQ(lists.games[1].isNew, L"old");
    ASSERT_EQ(lists.activities.size(), 1u);
    EXPECT_EQ(lists.activities[0].isNew, L"1") << "which does not show the new icon (that needs y)";
    // The activity row shows its icon only for isNew equal to y, in either case, so a JSON "new"
    // never shows it.
    EXPECT_FALSE(ActivityRowFor(0, L"a", lists.activities[0].isNew, 190).showIcon);
    EXPECT_TRUE(lists.movies.empty());
    EXPECT_TRUE(lists.serviceTiles.empty());
}

// usable reports only whether ReadFeedReply accepts the envelope. code must be the number 200, v
// must be absent or an array, and the text must be a complete JSON object. Inside a usable reply,
// an entry whose pid is not a number, whose position is not an object, or whose materials are not
// an array adds nothing. Non-object materials are skipped.
TEST(ContentFeed, JsonOfTheWrongShapeCountsAsMissing) {
    const ContentPositionMap map{{L"7", L"GAME"}};
    const struct {
        const wchar_t* text;
        bool usable;
        std::size_t games;
        // Defaulted so that the cases with no games can leave it out; it is compared only when a
        // game was read.
        const wchar_t* title = L"";
    } cases[] = {
        {LR"({"code":200,"v":[{"position":{"pid":7},"materials":[{"txt":"g"}]}]})", true, 1, L"g"},
        {LR"({"code":200})", true, 0},
        {LR"({"code":200,"v":[]})", true, 0},
        {LR"({"code":"200","v":[{"position":{"pid":7},"materials":[{"txt":"g"}]}]})", false, 0},
        {LR"({"code":201,"v":[]})", false, 0},
        {LR"({"code":200,"v":{"position":{"pid":7}}})", false, 0},
        {LR"([{"code":200}])", false, 0},
        {LR"({"code":200,"v":[{"position":{"pid":"7"},"materials":[{"txt":"g"}]}]})", true, 0},
        {LR"({"code":200,"v":[{"position":[7],"materials":[{"txt":"g"}]}]})", true, 0},
        {LR"({"code":200,"v":[{"position":{"pid":7},"materials":{"txt":"g"}}]})", true, 0},
        {LR"({"code":200,"v":[{"position":{"pid":7},"materials":[{"txt":5},"text",7,null]}]})",
         true, 1},
        {LR"({"code":200,"v":[42,"x",null]})", true, 0},
        {LR"({"code":200,"v":[{"position":{"pid":7},"materials":[{"txt":"g"}]}])", false, 0},
        {L"", false, 0},
        {L"null", false, 0},
    };
    for (const auto& c : cases) {
        // The same text goes through both readers separately. An unusable envelope yields no games
        // from ReadJsonContent here either.
        EXPECT_EQ(ReadFeedReply(c.text).usable, c.usable) << c.text;
        const ContentLists lists = ReadJsonContent(c.text, map);
        EXPECT_EQ(lists.games.size(), c.games) << c.text;
        if (!lists.games.empty()) {
            EXPECT_EQ(lists.games[0].title, c.title) << c.text;  // a number is not text
        }
    }
}

// 10000 nested arrays. The reader must reject this as unusable and return normally; an exception
// escaping ReadFeedReply would fail the test.
TEST(ContentFeed, JsonNestingBeyondTheLimitIsRefusedWithoutThrowing) {
    std::wstring deep = L"{\"code\":200,\"v\":";
    for (int i = 0; i < 10000; ++i) deep += L'[';
    for (int i = 0; i < 10000; ++i) deep += L']';
    deep += L'}';
    EXPECT_FALSE(ReadFeedReply(deep).usable);
}

// A reply whose entries have no position is still read in full. hasPid tells the caller that these
// entries carry no pid.
TEST(ContentFeed, FeedMaterialsOfTheFirstEntryForTheStrip) {
    const FeedReply reply = ReadFeedReply(
        LR"({"code":200,"v":[{"materials":[{"imgUrl":"http://127.0.0.1/1.png","jumpUrl":"http://127.0.0.1/1"},
                                           {"imgUrl":"http://127.0.0.1/2.png","jumpUrl":"https://127.0.0.1/2"}]},
                            {"materials":[{"imgUrl":"later"}]}]})");
    ASSERT_TRUE(reply.usable);
    ASSERT_EQ(reply.entries.size(), 2u);
    // Materials keep their order. The second entry's material with a non-URL image still counts as
    // an entry.
    ASSERT_EQ(reply.entries[0].materials.size(), 2u);
    EXPECT_EQ(reply.entries[0].materials[1].link, L"https://127.0.0.1/2");
    EXPECT_FALSE(reply.entries[0].hasPid);
}

// The prefix is removed only at the start, after leading whitespace. The trailing ");" is removed
// only at the end, before trailing whitespace and CRLF, and whitespace inside the parentheses is
// trimmed. A ");" or the prefix inside a JSON string is therefore kept. A missing prefix, a
// missing close or the two in the wrong order fail.
TEST(Cnzz, WrapperIsRemovedOnceAtEachEnd) {
    const struct {
        const wchar_t* text;
        bool ok;
        const wchar_t* inner;
    } cases[] = {
        {L"CNZZ_AD_RSLOT({\"a\":1});", true, L"{\"a\":1}"},
        {L"  CNZZ_AD_RSLOT(  {\"a\":\"x);y\"}  );\r\n", true, L"{\"a\":\"x);y\"}"},
        {L"CNZZ_AD_RSLOT({\"a\":\"CNZZ_AD_RSLOT(\"});", true, L"{\"a\":\"CNZZ_AD_RSLOT(\"}"},
        {L"{\"a\":1}", false, L""},
        {L"CNZZ_AD_RSLOT({\"a\":1}", false, L""},
        {L");CNZZ_AD_RSLOT({}", false, L""},
        {L"", false, L""},
    };
    for (const auto& c : cases) {
        std::wstring inner;
        EXPECT_EQ(UnwrapCnzz(c.text, inner), c.ok) << c.text;
        // inner is compared only on success; the test fixes no value for it after a failure.
        if (c.ok) {
            EXPECT_EQ(inner, c.inner) << c.text;
        }
    }
}

// The slot is chosen by key ("1001"), and other keys such as "other" are ignored. aid, ip and cc
// fill aid, ip and cookie. Each _html element becomes an entry, captioned from title under
// CnzzCaption::Title.
TEST(Cnzz, ArrayOfEntriesForTheStrip) {
    const CnzzReply reply = ReadCnzzReply(
        LR"(CNZZ_AD_RSLOT({"1001":{"aid":"a1","ip":"127.0.0.9","cc":"c=1;d","_html":[
              {"id":"m1","src":"http://127.0.0.1/1.png","title":"一","href":"http://127.0.0.1/1","thirdcron_site":"http://127.0.0.1/site1"},
              {"id":"m2","src":"http://127.0.0.1/2.png","title":"nolink","href":"http://127.0.0.1/2"},
              {"id":"m3","src":"http://127.0.0.1/3.png","title":"三","href":"javascript:void 0","thirdcron_site":"http://127.0.0.1/site3"}]},
              "other":{}});)",
        L"1001", CnzzCaption::Title);
    ASSERT_TRUE(reply.usable);
    EXPECT_EQ(reply.aid, L"a1");
    EXPECT_EQ(reply.ip, L"127.0.0.9");
    EXPECT_EQ(reply.cookie, L"c=1;d");
    ASSERT_EQ(reply.entries.size(), 3u);
    EXPECT_EQ(reply.entries[0].caption, L"一");
    EXPECT_EQ(reply.entries[0].link, L"http://127.0.0.1/1");
    // The entry titled "nolink" keeps its http href in the reply but gets an empty link.
    EXPECT_EQ(reply.entries[1].link, L"") << "NoLink in any case keeps the link empty";
    // A non-http href is cleared, but thirdcron_site is still kept as siteAddress.
    EXPECT_EQ(reply.entries[2].link, L"");
    EXPECT_EQ(reply.entries[2].siteAddress, L"http://127.0.0.1/site3");
    // The ids of all entries, in entry order, joined by commas with no spaces.
    EXPECT_EQ(reply.JoinedIds(), L"m1,m2,m3");
}

// Under CnzzCaption::Text, an _html object gives one entry only when content is a string that is
// not all whitespace. Its caption comes from text and is empty when text is not a string. An _html
// string gives zero entries but stays usable. The slot fails as unusable when it is not an object,
// when its key is missing, when the top level is an array, when the JSON is cut short, or when the
// wrapper is absent.
TEST(Cnzz, ObjectEntryForATextSlotAndWrongTypes) {
    const struct {
        const wchar_t* text;
        bool usable;
        std::size_t entries;
        const wchar_t* caption;
        // Defaults to false; only the object form with an entry sets it.
        bool slotShows = false;  // a text slot takes the entry
    } cases[] = {
        {LR"(CNZZ_AD_RSLOT({"7":{"_html":{"content":" x ","text":"文字","title":"t","href":"http://127.0.0.1/"}}});)",
         true, 1, L"文字", true},
        {LR"(CNZZ_AD_RSLOT({"7":{"_html":{"content":"   ","text":"文字"}}});)", true, 0, L""},
        {LR"(CNZZ_AD_RSLOT({"7":{"_html":{"content":5,"text":"文字"}}});)", true, 0, L""},
        {LR"(CNZZ_AD_RSLOT({"7":{"_html":"text"}});)", true, 0, L""},
        {LR"(CNZZ_AD_RSLOT({"7":{"_html":{"content":"x","text":12}}});)", true, 1, L"", true},
        // The array form fills the strip, not a text slot.
        {LR"(CNZZ_AD_RSLOT({"7":{"_html":[{"content":"x","text":"a"},{"text":"b"}]}});)", true, 2,
         L"a", false},
        {LR"(CNZZ_AD_RSLOT({"7":[1,2]});)", false, 0, L""},
        {LR"(CNZZ_AD_RSLOT({"8":{}});)", false, 0, L""},
        {LR"(CNZZ_AD_RSLOT([{"7":{}}]);)", false, 0, L""},
        {LR"(CNZZ_AD_RSLOT({"7":{"_html":{"content":"x"});)", false, 0, L""},
        {LR"({"7":{"_html":{"content":"x","text":"t"}}})", false, 0, L""},
    };
    for (const auto& c : cases) {
        const CnzzReply reply = ReadCnzzReply(c.text, L"7", CnzzCaption::Text);
        EXPECT_EQ(reply.usable, c.usable) << c.text;
        ASSERT_EQ(reply.entries.size(), c.entries) << c.text;
        if (c.entries) {
            EXPECT_EQ(reply.entries[0].caption, c.caption) << c.text;
        }
        // Null when the slot came as an array or produced no entry.
        EXPECT_EQ(TextSlotEntry(reply) != nullptr, c.slotShows) << c.text;
    }
}

// The same bound as for the XML lists applies to the _html array.
TEST(Cnzz, EntriesAreBounded) {
    std::wstring text = LR"(CNZZ_AD_RSLOT({"1":{"_html":[)";
    for (int i = 0; i < 100; ++i) {
        text += (i ? L"," : L"") + std::wstring(LR"({"id":"x"})");
    }
    text += L"]}});";
    EXPECT_EQ(ReadCnzzReply(text, L"1", CnzzCaption::Title).entries.size(), kMaxFeedItems);
}

TEST(AdUrls, TemplatesWithHostileValues) {
    // The third value is substituted as its decimal digits, unchanged.
    const ScreenAndTime now{1920, 1080, 130000000000000000LL};
    // Every occurrence of a placeholder is replaced, so #AdID# appears twice in the result.
    EXPECT_EQ(
        CnzzInfoUrl(L"http://127.0.0.1/ad?id=#AdID#&w=#width#&h=#height#&t=#time#&again=#AdID#",
                    L"1001", now),
        L"http://127.0.0.1/ad?id=1001&w=1920&h=1080&t=130000000000000000&again=1001");
    CnzzReply reply;
    reply.aid = L"a&b=c";
    reply.ip = L"127.0.0.9";
    reply.cookie = L"k=v; x=\"宽\"#";
    // aid, cookie and AdID are percent-encoded: the space becomes %20 and the non-ASCII character
    // is encoded as its UTF-8 bytes. In the mid list the commas stay and only the slash is
    // encoded. The ip needs no encoding.
    EXPECT_EQ(CnzzStatUrl(L"http://127.0.0.1/s?a=#aid#&m=#mid#&ip=#ip#&c=#cookie#&id=#AdID#",
                          L"1 2", reply, L"m1,m2/3", now),
              L"http://127.0.0.1/"
              L"s?a=a%26b%3Dc&m=m1,m2%2F3&ip=127.0.0.9&c=k%3Dv%3B%20x%3D%22%E5%AE%BD%22%23"
              L"&id=1%202");
    EXPECT_EQ(PlAdUrl(L"http://127.0.0.1/pl?ad=#AdID#", L"12"), L"http://127.0.0.1/pl?ad=12");
    // Letters, digits, '-', '.', '_', '~' and ',' pass unencoded; CR, LF and '%' are encoded.
    EXPECT_EQ(PercentEncode(L"AZaz09-._~,"), L"AZaz09-._~,");
    EXPECT_EQ(PercentEncode(L"\r\n%"), L"%0D%0A%25");
}

// The ids are split on commas, spaces are trimmed, empty pieces are skipped and each id is
// percent-encoded into its own address. An empty id list gives no address.
TEST(AdUrls, PageAddressesOfTheAlternativeStrip) {
    EXPECT_EQ(
        PageAddresses(L"http://127.0.0.1/p?ad=#AdID#", L"11,22"),
        (std::vector<std::wstring>{L"http://127.0.0.1/p?ad=11", L"http://127.0.0.1/p?ad=22"}));
    EXPECT_EQ(PageAddresses(L"x#AdID#", L" 1 ,, &"), (std::vector<std::wstring>{L"x1", L"x%26"}));
    EXPECT_TRUE(PageAddresses(L"x#AdID#", L"").empty());
}

// An empty list still gives the tab-separated frame. Each pair becomes one url element with img
// and link attributes. &, <, > and " are escaped, so a value cannot close its attribute and add a
// second element.
TEST(RotatorList, ValuesAreEscaped) {
    EXPECT_EQ(BuildRotatorList({}), L"<root>\t<urls>\t</urls>\t</root>");
    EXPECT_EQ(BuildRotatorList({{L"http://127.0.0.1/1.png", L"http://127.0.0.1/?a=1&b=2"},
                                {L"x\" /><url img=\"evil", L"<l>"}}),
              L"<root>\t<urls><url img=\"http://127.0.0.1/1.png\" "
              L"link=\"http://127.0.0.1/?a=1&amp;b=2\" />"
              L"<url img=\"x&quot; /&gt;&lt;url img=&quot;evil\" link=\"&lt;l&gt;\" "
              L"/>\t</urls>\t</root>");
}

// The row y is 10 + 30 * index (10, 40, 70, 100). With an icon, the row takes a width from its
// text and the icon sits one pixel to its right and two pixels lower. Without an icon, the row
// keeps the full 190. The second column always starts at x 200.
TEST(ContentPlaces, ActivityRows) {
    const struct {
        int index;
        const wchar_t* title;
        const wchar_t* isNew;
        int width;
        bool icon;
        int iconX;
        int y;
    } cases[] = {
        {0, L"abcdefghijklmnopqrst", L"y", 170, true, 171, 10},
        {1, L"abc", L"Y", 37, true, 38, 40},
        {2, L"abc", L"1", 190, false, 0, 70},
        {3, L"", L"y", 0, true, 1, 100},
        {0, L"宽带", L"y", 24, true, 25, 10},
    };
    for (const auto& c : cases) {
        const ActivityRow row = ActivityRowFor(c.index, c.title, c.isNew, 190);
        EXPECT_EQ(row.y, c.y) << c.title;
        EXPECT_EQ(row.width, c.width) << c.title;
        EXPECT_EQ(row.showIcon, c.icon) << c.title;
        if (c.icon) {
            EXPECT_EQ(row.icon.x, c.iconX) << c.title;
            EXPECT_EQ(row.icon.y, c.y + 2) << c.title;
        }
        EXPECT_EQ(row.second.x, 200);
        EXPECT_EQ(row.second.y, c.y);
    }
}

// Tiles stand three to a row, 80 apart from x 1, and the rows are 60 apart from y 2. The counts
// cap at 2: 3 movies or games give 2, and 5 text links give 2.
TEST(ContentPlaces, TilesMoviesGamesAndTextLinks) {
    const int expected[5][2] = {{1, 2}, {81, 2}, {161, 2}, {1, 62}, {81, 62}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ServiceTilePosition(i).x, expected[i][0]);
        EXPECT_EQ(ServiceTilePosition(i).y, expected[i][1]);
    }
    EXPECT_EQ(MovieCount(3), 2);
    EXPECT_EQ(MovieCount(1), 1);
    EXPECT_EQ(MovieCount(0), 0);
    EXPECT_EQ(GameCount(3), 2);
    EXPECT_EQ(MoviePosition(1).x, 160);
    EXPECT_EQ(MoviePosition(1).y, 34);
    EXPECT_EQ(GamePosition(1).y, 130);
    EXPECT_EQ(GamePosition(0).x, 1);
    EXPECT_EQ(TextLinkCount(1), 1);
    EXPECT_EQ(TextLinkCount(5), 2);
}

TEST(AdPlaces, TextSlotsStripsAndRotation) {
    // 13 pixels per character, capped at the limit: 10 characters give 130, 15 give 195, and 16
    // would give 208, so the result is 200.
    EXPECT_EQ(TextAdWidth(L"0123456789", 200), 130);
    EXPECT_EQ(TextAdWidth(L"这是一个很长很长很长的广告文字", 200), 195);
    EXPECT_EQ(TextAdWidth(L"这是一个很长很长很长的广告文字啊", 200), 200);
    EXPECT_EQ(TextAdWidth(L"", 200), 0);
    // With two buttons in width 500, they sit 15 apart, at 465 and 480, on y 70.
    EXPECT_EQ(PageButtonPosition(0, 2, 500).x, 465);
    EXPECT_EQ(PageButtonPosition(1, 2, 500).x, 480);
    EXPECT_EQ(PageButtonPosition(1, 2, 500).y, 70);
    EXPECT_EQ(NextView(0, 2), 1);
    EXPECT_EQ(NextView(1, 2), 0);
    // NextView wraps to 0 past the last view. A current index of 5 out of 3 also gives 0.
    EXPECT_EQ(NextView(0, 0), 0) << "no views: no division, no index";
    EXPECT_EQ(NextView(5, 3), 0);
    // The strip sits 106 above the given height in one mode and 20 above it in the other.
    EXPECT_EQ(StripTop(446, true), 340);
    EXPECT_EQ(StripTop(446, false), 426);
}

// The text shown is always the last material of all entries. A new-icon appears only when some
// material's desc is "new" in any case. Its x is 13 times the length of the text of the last
// material so marked: 3 characters give 39 and 6 give 78.
TEST(AdPlaces, TextSlotShowsTheLastMaterialWithOneNewIcon) {
    auto reply = [](const wchar_t* materials) {
        return ReadFeedReply(std::wstring(LR"({"code":200,"v":[{"materials":[)") + materials +
                             LR"(]},{"materials":[{"txt":"0123456789","desc":""}]}]})");
    };
    const struct {
        const wchar_t* materials;  // of the first entry; the second entry's one always comes last
        bool icon;
        int iconX;
    } cases[] = {
        {L"", false, 0},
        {LR"({"txt":"abc","desc":"new"})", true, 39},
        {LR"({"txt":"abc","desc":"NEW"},{"txt":"abcdef","desc":"new"})", true, 78},
        {LR"({"txt":"abcdef","desc":"new"},{"txt":"ab","desc":"old"})", true, 78},
    };
    for (const auto& c : cases) {
        const TextSlotView view = TextSlotFor(reply(c.materials), 200);
        EXPECT_TRUE(view.shown) << c.materials;
        EXPECT_EQ(view.text, L"0123456789") << c.materials;
        EXPECT_EQ(view.width, 130) << c.materials;
        EXPECT_EQ(view.newIcon, c.icon) << c.materials;
        EXPECT_EQ(view.newIconX, c.iconX) << c.materials;
    }
    // A reply with no material shows nothing.
    EXPECT_FALSE(TextSlotFor(ReadFeedReply(L"{\"code\":200,\"v\":[]}"), 200).shown);
}

TEST(ContentFeed, CharacterCountCountsPairsOnce) {
    EXPECT_EQ(CharacterCount(L"abc"), 3);
    EXPECT_EQ(CharacterCount(L"宽带"), 2);
    // With the 16-bit wchar_t of Windows the emoji is a surrogate pair, so the string holds 4
    // units but counts as 3 characters.
    const std::wstring emoji = L"a\U0001F600b";
    EXPECT_EQ(CharacterCount(emoji), 3);
}

// Values come from the VALUE attribute of each named element under APPCONFIG. The ADITEM children
// of FAST_Content_ADS map ID to MODULE, with an empty module when MODULE is absent. Other
// children, such as OTHER, are ignored. FAST_SHHZ_ADINFO supplies both the page template (URL) and
// the ids (VALUE).
TEST(FeedConfigReading, ValuesAndDefaults) {
    CJOVSkinDocument doc;
    ASSERT_TRUE(doc.Parse(
        L"<ROOT><APPCONFIG><Fast_ContentSource VALUE=\"2\"/>"
        L"<FAST_Content_Url VALUE=\"http://127.0.0.1/x\"/><FAST_Content_Url_PL "
        L"VALUE=\"http://127.0.0.1/j\"/>"
        L"<FAST_Content_ADS><ADITEM ID=\"7\" MODULE=\"game\"/><ADITEM ID=\"8\"/><OTHER ID=\"9\"/>"
        L"</FAST_Content_ADS><Fast_ADModel VALUE=\"2\"/><FAST_CNZZ_InfoUrl VALUE=\"i\"/>"
        L"<FAST_CNZZ_StatlUrl VALUE=\"s\"/><FAST_CNZZ_HeadRefrere VALUE=\"Referer: r\"/>"
        L"<FAST_PL_ADInfoUrl VALUE=\"p\"/><FAST_SHHZ_ADINFO URL=\"u#AdID#\" VALUE=\"1,2\"/>"
        L"<FAST_Linezing_Url VALUE=\"b\"/></APPCONFIG></ROOT>"));
    const FeedConfig c = ReadFeedConfig(doc.GetRoot());
    EXPECT_EQ(c.contentSource, 2);
    EXPECT_EQ(c.contentUrl, L"http://127.0.0.1/x");
    EXPECT_EQ(c.contentUrlPl, L"http://127.0.0.1/j");
    EXPECT_EQ(c.contentMap, (ContentPositionMap{{L"7", L"game"}, {L"8", L""}}));
    // Fast_ADModel "2" selects Cnzz.
    EXPECT_EQ(ProviderFor(c.adModel), AdProvider::Cnzz);
    EXPECT_EQ(c.cnzzHeaders, L"Referer: r");
    EXPECT_TRUE(c.hasPages);
    EXPECT_EQ(PageAddresses(c.pageUrl, c.pageIds), (std::vector<std::wstring>{L"u1", L"u2"}));
    EXPECT_TRUE(c.hasBeacon);
    EXPECT_EQ(c.beaconUrl, L"b");

    // A root with no APPCONFIG gives the defaults: contentSource 1 and provider Pl. As the last
    // lines show, "1" selects no provider and "3" also selects Pl.
    CJOVSkinDocument empty;
    ASSERT_TRUE(empty.Parse(L"<ROOT/>"));
    const FeedConfig d = ReadFeedConfig(empty.GetRoot());
    EXPECT_EQ(d.contentSource, 1);
    EXPECT_TRUE(d.contentMap.empty());
    EXPECT_EQ(ProviderFor(d.adModel), AdProvider::Pl);
    EXPECT_FALSE(d.hasPages);
    EXPECT_FALSE(d.hasBeacon);
    EXPECT_EQ(ProviderFor(L"1"), AdProvider::None);
    EXPECT_EQ(ProviderFor(L"3"), AdProvider::Pl);
}

}  // namespace
