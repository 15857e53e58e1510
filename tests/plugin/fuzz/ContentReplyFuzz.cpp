// The content and advertisement replies: the same text is read as the XML
// content list, the JSON content and PL reply, the CNZZ reply (its wrapper
// and "_html" values, for both captions) and the line-expiry answer. Links
// that come out are http or https only, lists keep their limits, the picture
// list handed to the rotator cannot gain entries from a value, and the
// statistics address carries every value percent-encoded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ContentFeed.h"
#include "JOVNetImgRules.h"
#include "PaneRules.h"
#include "SkinText.h"

namespace {

using namespace plugin;

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

void CheckLink(const std::wstring& link) {
    Check(link.empty() || NetworkLink(link) == link);
}

void CheckLists(const ContentLists& lists) {
    for (const auto* list :
         {&lists.activities, &lists.textLinks, &lists.serviceTiles, &lists.games, &lists.movies}) {
        Check(list->size() <= kMaxFeedItems);
        for (const ContentItem& item : *list) {
            CheckLink(item.link);
        }
    }
    for (std::size_t i = 0; i < lists.activities.size(); ++i) {
        const ContentItem& item = lists.activities[i];
        const ActivityRow row = ActivityRowFor(static_cast<int>(i), item.title, item.isNew, 190);
        Check(row.width >= 0 && row.width <= 190);
    }
}

// A value the rotator reads back unchanged: no character that XML attribute
// reading turns into another or drops, and no CDATA marker (which the list
// reader removes by design).
bool Plain(const std::wstring& value) {
    for (wchar_t c : value) {
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
    }
    return value.find(L"]]>") == std::wstring::npos &&
           value.find(L"<![CDATA[") == std::wstring::npos;
}

void CheckRotatorList(const std::vector<std::pair<std::wstring, std::wstring>>& pairs) {
    const std::vector<skinui::NetImgEntry> read = skinui::ReadPictureList(BuildRotatorList(pairs));
    Check(read.size() <= pairs.size());
    std::vector<skinui::NetImgEntry> expected;
    for (const auto& [img, link] : pairs) {
        if (!Plain(img) || !Plain(link)) {
            return;
        }
        if (!img.empty() && expected.size() < static_cast<std::size_t>(skinui::kNetImgMaxEntries)) {
            expected.push_back({img, link});
        }
    }
    Check(read == expected);
}

// Only characters an address may carry as they stand.
void CheckAddress(const std::wstring& url) {
    for (wchar_t c : url) {
        Check(c > 0x20 && c < 0x7F && c != L'"' && c != L'<' && c != L'>');
    }
}

void CheckCnzz(const std::wstring& text, const wchar_t* adId, CnzzCaption caption) {
    const CnzzReply reply = ReadCnzzReply(text, adId, caption);
    Check(reply.usable || reply.entries.empty());
    Check(reply.entries.size() <= kMaxFeedItems);
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    for (const CnzzEntry& entry : reply.entries) {
        CheckLink(entry.link);
        CheckLink(entry.siteAddress);
        Check(TextAdWidth(entry.caption, 300) <= 300);
        pairs.emplace_back(entry.picture, entry.link);
    }
    CheckRotatorList(pairs);
    const ScreenAndTime now{1920, 1080, 130000000000000000LL};
    CheckAddress(
        CnzzStatUrl(L"http://127.0.0.1/s?a=#aid#&m=#mid#&ip=#ip#&c=#cookie#&id=#AdID#&w=#width#",
                    adId, reply, reply.JoinedIds(), now));
}

void CheckFeed(const std::wstring& text) {
    const FeedReply reply = ReadFeedReply(text);
    Check(reply.usable || reply.entries.empty());
    Check(reply.entries.size() <= kMaxFeedItems);
    for (const FeedEntry& entry : reply.entries) {
        Check(entry.materials.size() <= kMaxFeedItems);
        std::vector<std::pair<std::wstring, std::wstring>> pairs;
        for (const FeedMaterial& m : entry.materials) {
            CheckLink(m.link);
            pairs.emplace_back(m.picture, m.link);
        }
        CheckRotatorList(pairs);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text =
        skinui::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckLists(ReadXmlContent(text));
    // The position map of the content tests' skin.
    const ContentPositionMap map{{L"7", L"game"},
                                 {L"8", L"JCHD"},
                                 {L"9", L"NORVIXTXT"},
                                 {L"10", L"NorvixImg"},
                                 {L"11", L"MOVIE"}};
    CheckLists(ReadJsonContent(text, map));
    CheckFeed(text);
    for (const wchar_t* adId : {L"1001", L"7", L"1"}) {
        CheckCnzz(text, adId, CnzzCaption::Title);
        CheckCnzz(text, adId, CnzzCaption::Text);
    }
    const ExpiryAnswer expiry = ReadExpiryReply(true, text);
    if (expiry.view == ExpiryView::Renewal) {
        Check(expiry.toEndDays >= 0 && expiry.toEndDays <= 90);
        ExpiryTextFor(expiry.toEndDays);
    }
    return 0;
}
