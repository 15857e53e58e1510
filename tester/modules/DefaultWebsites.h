// Module 11: the web sites of the website test. The operator's default sites
// come from the server ("getDefaultWebsites"); the user's own sites are kept
// here for the rest of the program's run and survive every new request.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "modules/Module.h"

struct WebsiteRecord {
    std::wstring id;
    std::wstring logo;
    std::wstring url;
    std::wstring name;
};

struct DefaultWebsitesReply : ModuleReply {
    std::vector<WebsiteRecord> sites;
};

// What the window's rules say about a site the user wants to add.
enum class UserSiteCheck {
    Accepted,
    InvalidUrl,  // "不是正确的网址格式"
    Duplicate,   // "此网址已经存在, 不需要添加"
    ListFull,    // "最多只能添加4个自定义网址"
};

class CDefaultWebsites : public IRequestModule {
public:
    // A reply naming more sites than this keeps the first ones.
    static constexpr std::size_t kMaxDefaultSites = 64;
    // The window's limit on the user's own sites.
    static constexpr std::size_t kMaxUserSites = 4;

    int GetModuleId() const override { return MODULE_DEFAULT_WEBSITES; }
    // Empties the result and the default sites; the user's sites stay.
    void Reset() override;
    std::wstring GetRequestUrl() override;
    std::wstring GetRequestBody() override { return std::wstring(); }
    // The "websites" list, read only with code 1.
    std::unique_ptr<ModuleReply> ReadReply(const char* reply) const override;
    void ApplyReply(const ModuleReply& reply) override;

    const std::vector<WebsiteRecord>& GetDefaultSites() const { return defaultSites_; }
    const std::vector<WebsiteRecord>& GetUserSites() const { return userSites_; }
    // The user's sites first, then the default ones; the url compared exactly
    // (letter case counts). Null when absent.
    const WebsiteRecord* FindWebsite(const std::wstring& url) const;
    // Appends ("0", "", url, ""); sets no limit of its own.
    void AddUserWebsite(const std::wstring& url);
    // Removes the first of the user's sites with exactly this url.
    void RemoveUserWebsite(const std::wstring& url);
    // The window's rules, in its order: a valid URL, not in either list,
    // fewer than kMaxUserSites user sites.
    UserSiteCheck CheckUserWebsite(const std::wstring& url) const;

private:
    std::vector<WebsiteRecord> defaultSites_;
    std::vector<WebsiteRecord> userSites_;
};

// Longest text IsValidUrl looks at; anything longer is refused unread.
constexpr std::size_t kMaxUrlLength = 2048;

// Whether the whole text is a web address the user may add (the pattern in
// DefaultWebsites.cpp: optional scheme, optional user, a dotted-quad or a
// dotted lower-case name with a 2-6 letter top-level label, optional port
// and path). Linear in the text.
bool IsValidUrl(const std::wstring& text);
