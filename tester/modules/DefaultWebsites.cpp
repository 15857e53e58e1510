/*
 * Fetches the operator's default sites and keeps them beside the user's own sites, which Reset
 * leaves in place. ReadReply builds at most kMaxDefaultSites records, and ApplyReply replaces the
 * default list with them. FindWebsite searches the user list and then the default list.
 * CheckUserWebsite applies the URL pattern, then that search, then the user-list limit, in that
 * order.
 */
#include "modules/DefaultWebsites.h"

#include <algorithm>

#include "app/AppConfig.h"
#include "modules/LinearRegex.h"
#include "modules/ServerApi.h"

namespace {

// The address rule with its host dots written as literal dots ("\\."):
// with a bare "." (any character) the rule accepted "localhost", "not a url"
// and seven-letter top-level labels.
constexpr wchar_t kUrlPattern[] =
    L"^((https|http|ftp|rtsp|mms)?://)?(([0-9a-z_!~*\\'().&=+$%-]+: )?[0-9a-z_!~*\\'().&=+$%-]+@)?"
    L"(([0-9]{1,3}\\.){3}[0-9]{1,3}|([0-9a-z_!~*\\'()-]+\\.)*([0-9a-z][0-9a-z-]{0,61})?[0-9a-z]"
    L"\\.[a-z]{2,6})(:[0-9]{1,4})?((/?)|(/[0-9a-z_!~*\\'().;?:@&=+$,%#-]+)+/?)$";

// The pattern is compiled once on first use; the static initializer is thread-safe in C++11, and
// every IsValidUrl call then shares the result.
const tester::LinearRegex& UrlRegex() {
    static const tester::LinearRegex re = [] {
        tester::LinearRegex r;
        r.Compile(kUrlPattern);
        return r;
    }();
    return re;
}

std::wstring Attribute(const pugi::xml_node& node, const char* name) {
    // A missing attribute reads as an empty string.
    return tester::Utf8ToWide(node.attribute(name).as_string());
}

}  // namespace

bool IsValidUrl(const std::wstring& text) {
    // The length test runs first, so an over-long text never reaches the matcher.
    return text.size() <= kMaxUrlLength && UrlRegex().FullMatch(text);
}

void CDefaultWebsites::Reset() {
    IModule::Reset();
    defaultSites_.clear();
}

std::wstring CDefaultWebsites::GetRequestUrl() {
    return tester::CommandUrl(GetHttpTestSpeedServletUrl(), L"getDefaultWebsites");
}

std::unique_ptr<ModuleReply> CDefaultWebsites::ReadReply(const char* text) const {
    auto reply = std::make_unique<DefaultWebsitesReply>();
    pugi::xml_document doc;
    pugi::xml_node root = ReadReplyBase(text, doc, *reply);
    // A reply without a root, or with a code other than RESULT_OK, carries no sites.
    if (!root || reply->code != RESULT_OK) {
        return reply;
    }
    for (pugi::xml_node item : root.child("websites").children()) {
        // Non-element children such as text or comments are skipped and do not count toward the
        // limit.
        if (item.type() != pugi::node_element) {
            continue;
        }
        // The limit is checked before each push, so a list of 70 elements yields exactly 64
        // records.
        if (reply->sites.size() >= kMaxDefaultSites) {
            break;
        }
        reply->sites.push_back(WebsiteRecord{Attribute(item, "id"), Attribute(item, "logo"),
                                             Attribute(item, "url"), Attribute(item, "name")});
    }
    return reply;
}

void CDefaultWebsites::ApplyReply(const ModuleReply& reply) {
    IModule::ApplyReply(reply);  // runs Reset
    if (const auto* own = dynamic_cast<const DefaultWebsitesReply*>(&reply)) {
        defaultSites_ = own->sites;
    }
}

const WebsiteRecord* CDefaultWebsites::FindWebsite(const std::wstring& url) const {
    // The user list is searched first, so a url found in both lists returns the user's record.
    for (const auto* list : {&userSites_, &defaultSites_}) {
        auto it = std::find_if(list->begin(), list->end(),
                               [&url](const WebsiteRecord& r) { return r.url == url; });
        if (it != list->end()) {
            return &*it;
        }
    }
    return nullptr;
}

void CDefaultWebsites::AddUserWebsite(const std::wstring& url) {
    userSites_.push_back(WebsiteRecord{L"0", L"", url, L""});
}

void CDefaultWebsites::RemoveUserWebsite(const std::wstring& url) {
    auto it = std::find_if(userSites_.begin(), userSites_.end(),
                           [&url](const WebsiteRecord& r) { return r.url == url; });
    if (it != userSites_.end()) {
        userSites_.erase(it);
    }
}

UserSiteCheck CDefaultWebsites::CheckUserWebsite(const std::wstring& url) const {
    // The checks run in this order: a malformed url reports InvalidUrl even when it is also a
    // duplicate or the list is full.
    if (!IsValidUrl(url)) {
        return UserSiteCheck::InvalidUrl;
    }
    if (FindWebsite(url)) {
        return UserSiteCheck::Duplicate;
    }
    if (userSites_.size() >= kMaxUserSites) {
        return UserSiteCheck::ListFull;
    }
    return UserSiteCheck::Accepted;
}
