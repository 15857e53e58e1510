// Server location rules of the tester, independent of where the values come
// from (the profile file on Windows, literals in tests).
#pragma once

#include <string>

namespace tester {

inline constexpr wchar_t kDefaultSpeedTestUrl[] = L"http://speedtest.norvix.example/";
inline constexpr wchar_t kDefaultSpeedTestPath[] = L"testspeed/";

// The profile reader's buffer holds 255 characters with the terminating zero.
inline constexpr std::size_t kProfileValueMax = 254;

// Cuts a profile value the way the 255-character reader buffer does.
std::wstring CutProfileValue(const std::wstring& value);

// The base URL as used: an empty value counts as missing (it could reach no
// server), and a "/" is appended unless the value already ends in one.
std::wstring NormalizeBaseUrl(const std::wstring& value);

// base + path + servlet, joined as they stand.
std::wstring JoinServletUrl(const std::wstring& base, const std::wstring& path,
                            const std::wstring& servlet);

struct ServerSettings {
    std::wstring baseUrl;  // always ends in "/"
    std::wstring path;     // used as read

    // Builds the settings from the raw profile values; a missing key is
    // passed as the default, as the profile reader does.
    static ServerSettings FromProfile(const std::wstring& url, const std::wstring& path);

    std::wstring UserServletUrl() const;
    std::wstring TestSpeedServletUrl() const;
    std::wstring HttpTestSpeedServletUrl() const;
};

// Log threshold named by the diagnosis key; unknown text keeps the delivered
// threshold (OFF).
int ParseLogLevel(const std::wstring& text);

inline constexpr int kLogLevelDebug = 10000;
inline constexpr int kLogLevelInfo = 20000;
inline constexpr int kLogLevelError = 40000;
inline constexpr int kLogLevelOff = 60000;

}  // namespace tester
