#include <gtest/gtest.h>

#include "app/ClientConfig.h"

namespace tester {
namespace {

struct ServletCase {
    const wchar_t* url;
    const wchar_t* path;
    const wchar_t* userServlet;
};

TEST(ServerSettings, ServletUrlsFollowTheSlashRules) {
    const ServletCase cases[] = {
        // A base URL without a trailing slash gets one.
        {L"http://h.example/speed", L"testspeed/", L"http://h.example/speed/testspeed/BBUserServlet"},
        // A base URL that ends in "/" gets no second one.
        {L"http://h.example/", L"testspeed/", L"http://h.example/testspeed/BBUserServlet"},
        // An empty path puts the servlet right after the base URL.
        {L"http://h.example/", L"", L"http://h.example/BBUserServlet"},
        // A path without trailing slash is joined as it stands.
        {L"http://h.example/", L"ts", L"http://h.example/tsBBUserServlet"},
        // An empty base URL counts as missing.
        {L"", L"testspeed/", L"http://speedtest.norvix.example/testspeed/BBUserServlet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "url=" << c.url << " path=" << c.path);
        ServerSettings s = ServerSettings::FromProfile(c.url, c.path);
        EXPECT_EQ(s.UserServletUrl(), c.userServlet);
    }
}

TEST(ServerSettings, EachServletHasItsName) {
    ServerSettings s = ServerSettings::FromProfile(kDefaultSpeedTestUrl, kDefaultSpeedTestPath);
    EXPECT_EQ(s.TestSpeedServletUrl(), L"http://speedtest.norvix.example/testspeed/TestSpeedServlet");
    EXPECT_EQ(s.HttpTestSpeedServletUrl(),
              L"http://speedtest.norvix.example/testspeed/HttpTestSpeedServlet");
}

TEST(ServerSettings, LongValuesAreCutTo254Characters) {
    std::wstring longPath(300, L'p');
    std::wstring longUrl = L"http://h.example/" + std::wstring(300, L'u');
    ServerSettings s = ServerSettings::FromProfile(longUrl, longPath);
    EXPECT_EQ(s.path, std::wstring(254, L'p'));
    // The cut comes first, then the slash rule.
    EXPECT_EQ(s.baseUrl.size(), 255u);
    EXPECT_EQ(s.baseUrl.substr(0, 254), longUrl.substr(0, 254));
    EXPECT_EQ(s.baseUrl.back(), L'/');
    EXPECT_EQ(CutProfileValue(std::wstring(254, L'x')).size(), 254u);
}

TEST(LogLevel, NamesMapToThresholds) {
    const std::pair<const wchar_t*, int> cases[] = {
        {L"DEBUG", kLogLevelDebug}, {L"info", kLogLevelInfo},   {L" Error ", kLogLevelError},
        {L"OFF", kLogLevelOff},     {L"", kLogLevelOff},         {L"verbose", kLogLevelOff},
    };
    for (const auto& [text, level] : cases) {
        EXPECT_EQ(ParseLogLevel(text), level) << text;
    }
}

}  // namespace
}  // namespace tester
