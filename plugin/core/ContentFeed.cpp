/*
 * Reads the content and advertisement servers' replies into capped lists and entries, builds the
 * addresses sent back to those servers, and computes where the panes place each control.
 * ReadJsonContent runs ReadFeedReply and files its materials through the position map and ListFor,
 * while ReadCnzzReply first strips the wrapper with UnwrapCnzz and TextSlotEntry then picks what a
 * text slot shows. Every JSON read goes through ParseJson, Member and Text, so a member of the
 * wrong type reads as missing instead of throwing. The address builders run ReplaceAll with
 * PercentEncode'd values, and the layout helpers are plain arithmetic on indexes, counts and pixel
 * sizes.
 */
#include "ContentFeed.h"

#include <json/json.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "HostProtocol.h"
#include "JOVXmlDoc.h"
#include "Utf8.h"

namespace plugin {
namespace {

constexpr std::wstring_view kSpaces = L" \t\r\n\f\v";

// An empty or all-white-space text gives an empty view; otherwise the result views the same
// storage, so it must not outlive `text`.
std::wstring_view Trim(std::wstring_view text) {
    const std::size_t first = text.find_first_not_of(kSpaces);
    if (first == std::wstring_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(kSpaces);
    return text.substr(first, last - first + 1);
}

// A text shorter than the prefix is false before any comparison, so substr never runs past the
// end.
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Parses JSON from the reply's UTF-8. False for anything that does not parse;
// the reader's own exceptions (nesting limits) are caught here.
bool ParseJson(std::wstring_view text, Json::Value& root) {
    try {
        const std::string bytes = norvix::WideToUtf8(text);
        Json::CharReaderBuilder builder;
        // Comments in a reply are not kept, and nesting deeper than 64 levels makes the reader
        // throw, which the catch below turns into false.
        builder["collectComments"] = false;
        builder["stackLimit"] = 64;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        // The error text is discarded; callers see only the success flag and must check it before
        // reading `root`.
        return reader->parse(bytes.data(), bytes.data() + bytes.size(), &root, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

// A member of an object: null (missing) when `object` is not an object.
const Json::Value& Member(const Json::Value& object, const char* name) {
    // One shared null value, so a missing member can be returned by reference without pointing at
    // a temporary.
    static const Json::Value kMissing;
    if (!object.isObject()) {
        return kMissing;
    }
    const Json::Value* found = object.find(name, name + std::strlen(name));
    return found ? *found : kMissing;
}

// A string member; any other type counts as missing.
std::wstring Text(const Json::Value& object, const char* name) {
    const Json::Value& value = Member(object, name);
    if (!value.isString()) {
        return {};
    }
    // getString hands back the raw UTF-8 range, so a value with embedded nulls converts in full
    // instead of stopping at the first one.
    const char* begin = nullptr;
    const char* end = nullptr;
    value.getString(&begin, &end);
    return norvix::Utf8ToWide(std::string_view(begin, static_cast<std::size_t>(end - begin)));
}

// Matches the position map's module name ignoring case ("game" and "GAME" both give games); an
// unknown name gives null and the caller drops that entry.
std::vector<ContentItem>* ListFor(ContentLists& lists, std::wstring_view module) {
    if (EqualsNoCase(module, L"JCHD")) return &lists.activities;
    if (EqualsNoCase(module, L"NORVIXIMG")) return &lists.serviceTiles;
    if (EqualsNoCase(module, L"NORVIXTXT")) return &lists.textLinks;
    if (EqualsNoCase(module, L"GAME")) return &lists.games;
    if (EqualsNoCase(module, L"MOVIE")) return &lists.movies;
    return nullptr;
}

// Items past kMaxFeedItems are dropped without notice, so a list fed from several entries still
// stops at 32.
void Append(std::vector<ContentItem>& list, ContentItem item) {
    if (list.size() < kMaxFeedItems) {
        list.push_back(std::move(item));
    }
}

// '#' is not in this set, so an encoded value can never form one of the '#token#' markers that
// later replacements look for.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == ',';
}

// The JSON pid 7 becomes L"7", the form in which the position map keys its identifiers.
std::wstring Decimal(std::int64_t value) {
    return std::to_wstring(value);
}

}  // namespace

bool ContentLists::Empty() const {
    return activities.empty() && textLinks.empty() && serviceTiles.empty() && games.empty() &&
           movies.empty();
}

std::wstring NetworkLink(std::wstring_view link) {
    const std::wstring_view trimmed = Trim(link);
    if (StartsWithNoCase(trimmed, L"http://") || StartsWithNoCase(trimmed, L"https://")) {
        return std::wstring(link);
    }
    return {};
}

// Counts UTF-16 units that are not low surrogates: "a" followed by one surrogate pair is three
// units but counts 2.
int CharacterCount(std::wstring_view text) {
    int count = 0;
    for (wchar_t c : text) {
        // The second half of a UTF-16 pair continues the character before it.
        if (!(static_cast<unsigned>(c) >= 0xDC00u && static_cast<unsigned>(c) <= 0xDFFFu)) {
            ++count;
        }
    }
    return count;
}

// A text that fails to load returns five empty lists. Each section reads items by index; missing
// attributes default to empty strings, and only the link is filtered through NetworkLink.
ContentLists ReadXmlContent(std::wstring_view text) {
    ContentLists lists;
    CJOVXmlDoc doc;
    if (!doc.Load(text)) {
        return lists;
    }
    struct Section {
        const wchar_t* name;
        std::vector<ContentItem>* list;
    };
    const Section sections[] = {{L"activity", &lists.activities},
                                {L"iconArea", &lists.serviceTiles},
                                {L"textArea1", &lists.textLinks},
                                {L"textArea4", &lists.games},
                                {L"textArea5", &lists.movies}};
    for (const Section& section : sections) {
        const std::wstring base = std::wstring(L"/root/") + section.name + L"/item";
        // Capping the count here keeps the loop from reading items that Append would drop anyway.
        const int count = std::min<int>(doc.Count(base), static_cast<int>(kMaxFeedItems));
        for (int i = 0; i < count; ++i) {
            ContentItem item;
            item.title = doc.GetValue(base + L"/@title", i, L"");
            item.link = NetworkLink(doc.GetValue(base + L"/@link", i, L""));
            item.picture = doc.GetValue(base + L"/@bPicSrc", i, L"");
            item.isNew = doc.GetValue(base + L"/@isNew", i, L"");
            Append(*section.list, std::move(item));
        }
    }
    return lists;
}

// Usable only when the text parses to an object whose "code" is the integer 200 (the string "200"
// fails) and whose "v" is absent, null or an array; a usable reply without "v" has no entries.
FeedReply ReadFeedReply(std::wstring_view text) {
    FeedReply reply;
    Json::Value root;
    if (!ParseJson(text, root) || !root.isObject()) {
        return reply;
    }
    const Json::Value& code = Member(root, "code");
    if (!code.isInt() || code.asInt() != 200) {
        return reply;
    }
    const Json::Value& v = Member(root, "v");
    if (!v.isNull() && !v.isArray()) {
        return reply;
    }
    reply.usable = true;
    if (v.isNull()) {
        return reply;
    }
    // Every element of "v" yields an entry even when it is not an object: Member then reports each
    // field missing, so the entry has hasPid false and no materials.
    for (Json::ArrayIndex i = 0; i < v.size() && reply.entries.size() < kMaxFeedItems; ++i) {
        const Json::Value& e = v[i];
        FeedEntry entry;
        const Json::Value& pid = Member(Member(e, "position"), "pid");
        if (pid.isInt()) {
            entry.hasPid = true;
            entry.pid = pid.asInt();
        }
        const Json::Value& materials = Member(e, "materials");
        // A wrong type for "materials" leaves the list empty and this flag false, but the entry
        // itself is still kept.
        entry.materialsUsable = materials.isNull() || materials.isArray();
        if (materials.isArray()) {
            for (Json::ArrayIndex k = 0;
                 k < materials.size() && entry.materials.size() < kMaxFeedItems; ++k) {
                const Json::Value& m = materials[k];
                // Non-object materials are skipped and do not count toward the cap.
                if (!m.isObject()) {
                    continue;
                }
                FeedMaterial material;
                material.text = Text(m, "txt");
                material.link = NetworkLink(Text(m, "jumpUrl"));
                material.picture = Text(m, "imgUrl");
                material.desc = Text(m, "desc");
                entry.materials.push_back(std::move(material));
            }
        }
        reply.entries.push_back(std::move(entry));
    }
    return reply;
}

// Only entries with an integer pid whose decimal form is a key of the map and whose module is
// known contribute. Example: pid 7 with the map {"7": "movie"} files every material of that entry
// into movies, up to 32 items in total.
ContentLists ReadJsonContent(std::wstring_view text, const ContentPositionMap& map) {
    ContentLists lists;
    const FeedReply reply = ReadFeedReply(text);
    if (!reply.usable) {
        return lists;
    }
    for (const FeedEntry& entry : reply.entries) {
        if (!entry.hasPid) {
            continue;
        }
        const auto found = map.find(Decimal(entry.pid));
        if (found == map.end()) {
            continue;
        }
        std::vector<ContentItem>* list = ListFor(lists, found->second);
        if (!list) {
            continue;
        }
        for (const FeedMaterial& m : entry.materials) {
            // Aggregate order is title, link, picture, isNew, so txt becomes the title and desc
            // the isNew text; only a desc of "new" in any case becomes "1", any other desc stays
            // as it is.
            ContentItem item{m.text, m.link, m.picture, m.desc};
            if (EqualsNoCase(item.isNew, L"new")) {
                item.isNew = L"1";
            }
            Append(*list, std::move(item));
        }
    }
    return lists;
}

std::wstring CnzzReply::JoinedIds() const {
    std::wstring joined;
    // Empty ids still take a place: ids "a", "" and "b" give "a,,b".
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i) {
            joined += L',';
        }
        joined += entries[i].id;
    }
    return joined;
}

// Text before the opener and after the closer is kept and joined to the inner part before
// trimming; for CNZZ_AD_RSLOT({...}); the result is just {...}.
bool UnwrapCnzz(std::wstring_view text, std::wstring& inner) {
    constexpr std::wstring_view kOpen = L"CNZZ_AD_RSLOT(";
    constexpr std::wstring_view kClose = L");";
    const std::size_t open = text.find(kOpen);
    if (open == std::wstring_view::npos) {
        return false;
    }
    const std::size_t start = open + kOpen.size();
    const std::size_t close = text.rfind(kClose);
    // close < start also rejects a ");" that appears only before the opener's end.
    if (close == std::wstring_view::npos || close < start) {
        return false;
    }
    std::wstring rest(text.substr(0, open));
    rest.append(text.substr(start, close - start));
    rest.append(text.substr(close + kClose.size()));
    inner.assign(Trim(rest));
    return true;
}

// usable is set once the wrapped document is an object with an object member named by adId, even
// when it yields no entries; aid, ip and cc fill the values CnzzStatUrl later sends back.
CnzzReply ReadCnzzReply(std::wstring_view text, std::wstring_view adId, CnzzCaption caption) {
    CnzzReply reply;
    std::wstring inner;
    Json::Value root;
    if (!UnwrapCnzz(text, inner) || !ParseJson(inner, root) || !root.isObject()) {
        return reply;
    }
    // Member names are matched as UTF-8 bytes, so adId is converted before the lookup.
    const std::string key = norvix::WideToUtf8(adId);
    const Json::Value* slot = root.find(key.data(), key.data() + key.size());
    if (!slot || !slot->isObject()) {
        return reply;
    }
    const Json::Value& r = *slot;
    reply.usable = true;
    reply.aid = Text(r, "aid");
    reply.ip = Text(r, "ip");
    reply.cookie = Text(r, "cc");

    auto readEntry = [&](const Json::Value& e) {
        CnzzEntry entry;
        entry.id = Text(e, "id");
        entry.picture = Text(e, "src");
        entry.caption = Text(e, caption == CnzzCaption::Text ? "text" : "title");
        // The caption is read first, so a "NoLink" caption blanks the link without href being
        // used.
        entry.link =
            EqualsNoCase(entry.caption, L"NoLink") ? std::wstring() : NetworkLink(Text(e, "href"));
        entry.siteAddress = NetworkLink(Text(e, "thirdcron_site"));
        return entry;
    };
    const Json::Value& html = Member(r, "_html");
    // The array form keeps each object element up to the cap; the object form counts only when its
    // "content" is not blank, and only it sets htmlObject, which TextSlotEntry requires.
    if (html.isArray()) {
        for (Json::ArrayIndex i = 0; i < html.size() && reply.entries.size() < kMaxFeedItems; ++i) {
            if (html[i].isObject()) {
                reply.entries.push_back(readEntry(html[i]));
            }
        }
    } else if (html.isObject() && !Trim(Text(html, "content")).empty()) {
        reply.entries.push_back(readEntry(html));
        reply.htmlObject = true;
    }
    return reply;
}

const CnzzEntry* TextSlotEntry(const CnzzReply& reply) {
    return reply.usable && reply.htmlObject && !reply.entries.empty() ? &reply.entries.front()
                                                                      : nullptr;
}

// Works on the UTF-8 bytes with uppercase hex: "a b" gives "a%20b" and "é" gives "%C3%A9".
std::wstring PercentEncode(std::wstring_view value) {
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    const std::string bytes = norvix::WideToUtf8(value);
    std::wstring out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out += static_cast<wchar_t>(c);
        } else {
            out += L'%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Scans left to right and never rescans inserted text, so replacing "#" with "##" in "a#" gives
// "a##" and ends; an empty token returns the text unchanged instead of matching at every position.
std::wstring ReplaceAll(std::wstring_view text, std::wstring_view token, std::wstring_view value) {
    std::wstring out;
    if (token.empty()) {
        return std::wstring(text);
    }
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(token, from);
        if (at == std::wstring_view::npos) {
            out.append(text.substr(from));
            return out;
        }
        out.append(text.substr(from, at - from));
        out.append(value);
        from = at + token.size();
    }
}

namespace {
// The three values are plain decimal and hold no '#', so the order of these replacements does not
// change the result.
std::wstring FillScreenAndTime(std::wstring text, const ScreenAndTime& now) {
    text = ReplaceAll(text, L"#width#", Decimal(now.width));
    text = ReplaceAll(text, L"#height#", Decimal(now.height));
    return ReplaceAll(text, L"#time#", Decimal(now.fileTime));
}
}  // namespace

// Example: adId "a b" puts a%20b in place of #AdID# before the screen size and time are filled.
std::wstring CnzzInfoUrl(std::wstring_view templ, std::wstring_view adId,
                         const ScreenAndTime& now) {
    return FillScreenAndTime(ReplaceAll(templ, L"#AdID#", PercentEncode(adId)), now);
}

// Every value from the reply is percent-encoded, so none can form another '#token#' or break the
// address; mids such as "1,2" keep their comma.
std::wstring CnzzStatUrl(std::wstring_view templ, std::wstring_view adId, const CnzzReply& reply,
                         std::wstring_view mids, const ScreenAndTime& now) {
    std::wstring text = ReplaceAll(templ, L"#AdID#", PercentEncode(adId));
    text = ReplaceAll(text, L"#aid#", PercentEncode(reply.aid));
    text = ReplaceAll(text, L"#mid#", PercentEncode(mids));
    text = ReplaceAll(text, L"#ip#", PercentEncode(reply.ip));
    text = ReplaceAll(text, L"#cookie#", PercentEncode(reply.cookie));
    return FillScreenAndTime(std::move(text), now);
}

std::wstring PlAdUrl(std::wstring_view templ, std::wstring_view adId) {
    return ReplaceAll(templ, L"#AdID#", PercentEncode(adId));
}

std::wstring BuildRotatorList(const std::vector<std::pair<std::wstring, std::wstring>>& pairs) {
    std::wstring text = L"<root>\t<urls>";
    for (const auto& [img, link] : pairs) {
        text += L"<url img=\"" + EscapeXml(img) + L"\" link=\"" + EscapeXml(link) + L"\" />";
    }
    text += L"\t</urls>\t</root>";
    return text;
}

// Splits on commas, trims each id, skips empty ones and stops after 32 pages; " a,,b," gives two
// pages. The loop runs while from <= size so a last id without a trailing comma is still read, and
// after the final comma from passes the end.
std::vector<std::wstring> PageAddresses(std::wstring_view templ, std::wstring_view ids) {
    std::vector<std::wstring> pages;
    std::size_t from = 0;
    while (from <= ids.size() && pages.size() < kMaxFeedItems) {
        std::size_t comma = ids.find(L',', from);
        if (comma == std::wstring_view::npos) {
            comma = ids.size();
        }
        const std::wstring_view id = Trim(ids.substr(from, comma - from));
        if (!id.empty()) {
            pages.push_back(ReplaceAll(templ, L"#AdID#", PercentEncode(id)));
        }
        from = comma + 1;
    }
    return pages;
}

// Rows are 30 pixels apart from y 10. With isNew "y" in any case the width is 13 pixels a
// character minus 2, clamped to 0..170, with the icon just right of it: index 2 and a
// five-character title give y 70, width 63, icon (64, 72); a 20-character title gives width 170.
ActivityRow ActivityRowFor(int index, std::wstring_view title, std::wstring_view isNew,
                           int templateWidth) {
    ActivityRow row;
    row.y = 10 + 30 * index;
    row.width = templateWidth;
    if (EqualsNoCase(isNew, L"y")) {
        row.width = std::min(13 * CharacterCount(title) - 2, 170);
        row.width = std::max(row.width, 0);
        row.showIcon = true;
        row.icon = {row.width + 1, row.y + 2};
    }
    row.second = {200, row.y};
    return row;
}

// Three tiles per row in steps of 80 across and 60 down: index 4 sits at (81, 62).
Point ServiceTilePosition(int index) {
    return {1 + 80 * (index % 3), 2 + 60 * (index / 3)};
}

// Adds movies while the next left edge 90 + 70n stays below 230: 90 and 160 fit, 230 does not, so
// at most two.
int MovieCount(std::size_t items) {
    int n = 0;
    while (static_cast<std::size_t>(n) < items && 90 + 70 * n < 230) {
        ++n;
    }
    return n;
}

// The same rule down the column: tops 90 and 130 fit below 170, so at most two games.
int GameCount(std::size_t items) {
    int n = 0;
    while (static_cast<std::size_t>(n) < items && 90 + 40 * n < 170) {
        ++n;
    }
    return n;
}

Point MoviePosition(int index) {
    return {90 + 70 * index, 34};
}

Point GamePosition(int index) {
    return {1, 90 + 40 * index};
}

int TextLinkCount(std::size_t items) {
    return static_cast<int>(std::min<std::size_t>(items, 2));
}

// Example: a 10-character caption in a 100-pixel skin gives min(130, 100) = 100.
int TextAdWidth(std::wstring_view caption, int skinWidth) {
    return std::min(13 * CharacterCount(caption), skinWidth);
}

// Each material overwrites the view, so the last one wins; newIcon once set stays set, and
// newIconX keeps the width of the last "new" material even when later ones are not new.
TextSlotView TextSlotFor(const FeedReply& reply, int skinWidth) {
    TextSlotView view;
    for (const FeedEntry& entry : reply.entries) {
        for (const FeedMaterial& m : entry.materials) {
            view.shown = true;
            view.text = m.text;
            view.link = m.link;
            view.width = TextAdWidth(m.text, skinWidth);
            if (EqualsNoCase(m.desc, L"new")) {
                view.newIcon = true;
                view.newIconX = view.width;
            }
        }
    }
    return view;
}

// Buttons are 15 pixels apart and right-aligned: three buttons in a 300-pixel parent sit at x 250,
// 265 and 280, all at y 70.
Point PageButtonPosition(int index, int count, int parentWidth) {
    return {parentWidth - 15 * count - 5 + 15 * index, 70};
}

// Wraps to 0 past the end and also when the next index is negative: current 2 of 3 gives 0,
// current -5 gives 0.
int NextView(int current, int count) {
    if (count <= 0) {
        return 0;
    }
    const int next = current + 1;
    return next >= count || next < 0 ? 0 : next;
}

// For a parent 300 high: expanded top 194, collapsed top 280.
int StripTop(int parentHeight, bool expanded) {
    return parentHeight - (expanded ? 106 : 20);
}

}  // namespace plugin
