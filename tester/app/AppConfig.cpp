/*
 * Reads the client's settings from JOVClient.ini next to the executable: profile values by section
 * and key, the log level, and the speed test server settings. The server settings are built once
 * from two CLIENT_BASE values and serve the three servlet URLs.
 */
#include "AppConfig.h"

#include <windows.h>

#include "ClientConfig.h"

namespace {

std::wstring ProfilePath() { return GetModuleDirectory() + L"JOVClient.ini"; }

const tester::ServerSettings& Settings() {
    // Built once, on first use; the URL getters never see later changes to the file.
    static const tester::ServerSettings settings = tester::ServerSettings::FromProfile(
        GetClientBaseValue(L"SPEEDTEST_URL", tester::kDefaultSpeedTestUrl),
        GetClientBaseValue(L"SPEEDTEST_PATH", tester::kDefaultSpeedTestPath));
    return settings;
}

// Read before the entry function runs, like the rest of the process set-up.
[[maybe_unused]] const tester::ServerSettings& g_settings = Settings();

}  // namespace

const std::wstring& GetModuleDirectory() {
    // GetModuleFileNameW fills the whole buffer when the path is cut, so the buffer doubles until
    // the path fits. The result keeps its trailing separator, and a path without any separator
    // gives an empty string.
    static const std::wstring dir = [] {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (n < path.size()) {
                path.resize(n);
                break;
            }
            path.resize(path.size() * 2);
        }
        return path.substr(0, path.find_last_of(L"\\/") + 1);
    }();
    return dir;
}

namespace tester {

std::wstring GetProfileValue(const wchar_t* section, const wchar_t* key,
                             const wchar_t* defaultValue) {
    wchar_t buffer[kProfileValueMax + 1] = {};
    // Values longer than kProfileValueMax characters come back cut; n does not count the
    // terminator.
    DWORD n = ::GetPrivateProfileStringW(section, key, defaultValue, buffer, kProfileValueMax + 1,
                                         ProfilePath().c_str());
    return std::wstring(buffer, n);
}

int ConfiguredLogLevel() {
    // A missing key reads as "OFF".
    return ParseLogLevel(GetProfileValue(L"SPEEDTEST_DEBUG", L"LOG_LEVEL", L"OFF"));
}

}  // namespace tester

std::wstring GetClientBaseValue(const wchar_t* key, const wchar_t* defaultValue) {
    return tester::GetProfileValue(L"CLIENT_BASE", key, defaultValue);
}

std::wstring GetUserServletUrl() { return Settings().UserServletUrl(); }
std::wstring GetTestSpeedServletUrl() { return Settings().TestSpeedServletUrl(); }
std::wstring GetHttpTestSpeedServletUrl() { return Settings().HttpTestSpeedServletUrl(); }
