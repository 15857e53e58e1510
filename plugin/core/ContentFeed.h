// The operator's content (activity links, service tiles, text links, games,
// movies) and the advertisement replies, read from what the content and
// advertisement servers send, and the places where the panes show them.
//
// Everything here reads untrusted text by stated rules:
// - JSON is read from the reply's UTF-8 directly; a member of the wrong type
//   (an array where an object is expected, a number where text is expected)
//   counts as missing, and no exception leaves a reader.
// - Every list and every set of entries keeps at most kMaxFeedItems items.
// - A link received from the network is kept only when it is an http or https
//   address; any other link reads as empty, so the host is never handed a
//   script or file address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plugin {

inline constexpr std::size_t kMaxFeedItems = 32;

struct ContentItem {
    std::wstring title;
    std::wstring link;
    std::wstring picture;
    std::wstring isNew;
};

struct ContentLists {
    std::vector<ContentItem> activities;    // "activity" / "JCHD"
    std::vector<ContentItem> textLinks;     // "textArea1" / "NORVIXTXT"
    std::vector<ContentItem> serviceTiles;  // "iconArea" / "NORVIXIMG"
    std::vector<ContentItem> games;         // "textArea4" / "GAME"
    std::vector<ContentItem> movies;        // "textArea5" / "MOVIE"
    bool Empty() const;
};

// Position identifier -> module name (the JSON source's position map).
using ContentPositionMap = std::map<std::wstring, std::wstring>;

// The content source of the configuration: 2 is the JSON source, anything
// else (or a missing element) the XML source.
inline constexpr int kContentSourceJson = 2;

// The http/https rule for links from the network (see above).
std::wstring NetworkLink(std::wstring_view link);

// Number of characters of a text (code points; UTF-16 pairs count once).
int CharacterCount(std::wstring_view text);

// The XML content reply: items of /root/<section>/item with the attributes
// title, link, bPicSrc and isNew. A text that does not load gives empty lists.
ContentLists ReadXmlContent(std::wstring_view text);

// The JSON reply shared by the content source and the PL advertisement
// provider: {"code": 200, "v": [{"position": {"pid": N}, "materials": [...]}]}.
struct FeedMaterial {
    std::wstring text;     // "txt"
    std::wstring link;     // "jumpUrl" (http/https only)
    std::wstring picture;  // "imgUrl"
    std::wstring desc;     // "desc"
};
struct FeedEntry {
    bool hasPid = false;
    std::int64_t pid = 0;
    bool materialsUsable = true;  // "materials" absent or an array
    std::vector<FeedMaterial> materials;
};
struct FeedReply {
    bool usable = false;  // "code" is the integer 200 and "v" absent or an array
    std::vector<FeedEntry> entries;
};
FeedReply ReadFeedReply(std::wstring_view text);

// The JSON content reply filed into the lists through the position map
// (module names compared ignoring case; unknown modules and entries without
// an integer pid are dropped). "desc" equal to "new" ignoring case gives
// isNew "1".
ContentLists ReadJsonContent(std::wstring_view text, const ContentPositionMap& map);

// The CNZZ provider's reply: a JSON document inside "CNZZ_AD_RSLOT(" ... ");".
struct CnzzEntry {
    std::wstring id;
    std::wstring picture;
    std::wstring caption;
    std::wstring link;  // empty when the caption is "NoLink" (any case)
    std::wstring siteAddress;
};
struct CnzzReply {
    bool usable = false;
    bool htmlObject = false;  // "_html" was an object (with non-empty content), not an array
    std::wstring aid;
    std::wstring ip;
    std::wstring cookie;
    std::vector<CnzzEntry> entries;
    // The entries' ids joined with ",".
    std::wstring JoinedIds() const;
};
// The document inside the wrapper: the first "CNZZ_AD_RSLOT(" and the last
// ");" after it are removed (once each, so content holding ");" survives),
// then white space is trimmed at both ends. False when either is missing.
bool UnwrapCnzz(std::wstring_view text, std::wstring& inner);
// The member named adId of the document. Text slots read their caption from
// "text", the picture strips from "title".
enum class CnzzCaption { Title, Text };
CnzzReply ReadCnzzReply(std::wstring_view text, std::wstring_view adId, CnzzCaption caption);
// The entry a CNZZ text slot shows: only the object form of "_html" fills a
// slot; null for an array or no entry.
const CnzzEntry* TextSlotEntry(const CnzzReply& reply);

// Value put into an address template: UTF-8, percent-encoded except the
// unreserved characters (letters, digits, "-", ".", "_", "~") and ",".
std::wstring PercentEncode(std::wstring_view value);
// Every occurrence of token replaced by value.
std::wstring ReplaceAll(std::wstring_view text, std::wstring_view token, std::wstring_view value);

struct ScreenAndTime {
    int width = 0;
    int height = 0;
    std::int64_t fileTime = 0;  // local time, 100 ns units since 1601
};
std::wstring CnzzInfoUrl(std::wstring_view templ, std::wstring_view adId, const ScreenAndTime& now);
std::wstring CnzzStatUrl(std::wstring_view templ, std::wstring_view adId, const CnzzReply& reply,
                         std::wstring_view mids, const ScreenAndTime& now);
std::wstring PlAdUrl(std::wstring_view templ, std::wstring_view adId);

// The picture list handed to the rotator: "<root>\t<urls>" one
// "<url img=\"...\" link=\"...\" />" per pair "\t</urls>\t</root>", values
// escaped for an XML attribute.
std::wstring BuildRotatorList(const std::vector<std::pair<std::wstring, std::wstring>>& pairs);

// The alternative strip's page addresses: the template with "#AdID#" replaced
// by each comma-separated identifier (empty identifiers skipped).
std::vector<std::wstring> PageAddresses(std::wstring_view templ, std::wstring_view ids);

// Places of the content controls.
struct Point {
    int x = 0;
    int y = 0;
};
struct ActivityRow {
    int y = 0;      // 10 + 30 i
    int width = 0;  // the title button's width
    bool showIcon = false;
    Point icon;            // (width + 1, y + 2) when shown
    Point second{200, 0};  // the row's second button
};
ActivityRow ActivityRowFor(int index, std::wstring_view title, std::wstring_view isNew,
                           int templateWidth);
Point ServiceTilePosition(int index);
// Movie buttons and game tiles shown for list sizes (at most two each).
int MovieCount(std::size_t items);
int GameCount(std::size_t items);
Point MoviePosition(int index);
Point GamePosition(int index);
// Text links shown (at most two).
int TextLinkCount(std::size_t items);
// Width of a text advertisement: 13 pixels a character, at most the skin width.
int TextAdWidth(std::wstring_view caption, int skinWidth);
// What a PL text slot shows after its reply: every material of every entry
// in order, the last one giving the text, link and width. The slot has one
// "new" icon, shown when a material's "desc" is "new" (ignoring case) and
// placed after the last such material's width, as it would stand after
// that material.
struct TextSlotView {
    bool shown = false;
    std::wstring text;
    std::wstring link;
    int width = 0;
    bool newIcon = false;
    int newIconX = 0;  // from the slot's left edge
};
TextSlotView TextSlotFor(const FeedReply& reply, int skinWidth);
// The alternative strip's page button i of n, for a parent W pixels wide.
Point PageButtonPosition(int index, int count, int parentWidth);
// The next view of the rotation; 0 when there is none.
int NextView(int current, int count);
// A strip's top for a parent H pixels high: collapsed leaves a 20-pixel band.
int StripTop(int parentHeight, bool expanded);

}  // namespace plugin
