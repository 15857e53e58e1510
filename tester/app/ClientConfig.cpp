/*
 * Cuts raw profile values to the reader's buffer length, defaults the base URL and ends it with a
 * slash, builds servlet URLs by plain concatenation and maps diagnosis text to a log threshold.
 */
#include "ClientConfig.h"

#include <algorithm>
#include <cwctype>

namespace tester {

std::wstring CutProfileValue(const std::wstring& value) {
    return value.substr(0, kProfileValueMax);
}

std::wstring NormalizeBaseUrl(const std::wstring& value) {
    std::wstring url = value.empty() ? std::wstring(kDefaultSpeedTestUrl) : value;
    if (url.back() != L'/') {
        url.push_back(L'/');
    }
    return url;
}

std::wstring JoinServletUrl(const std::wstring& base, const std::wstring& path,
                            const std::wstring& servlet) {
    // Nothing is inserted between the parts, so a path without a trailing slash runs straight into
    // the servlet name.
    return base + path + servlet;
}

ServerSettings ServerSettings::FromProfile(const std::wstring& url, const std::wstring& path) {
    return ServerSettings{NormalizeBaseUrl(CutProfileValue(url)), CutProfileValue(path)};
}

std::wstring ServerSettings::UserServletUrl() const {
    return JoinServletUrl(baseUrl, path, L"BBUserServlet");
}

std::wstring ServerSettings::TestSpeedServletUrl() const {
    return JoinServletUrl(baseUrl, path, L"TestSpeedServlet");
}

std::wstring ServerSettings::HttpTestSpeedServletUrl() const {
    return JoinServletUrl(baseUrl, path, L"HttpTestSpeedServlet");
}

int ParseLogLevel(const std::wstring& text) {
    std::wstring upper;
    // Every whitespace character is dropped, not just those at the ends: " de bug " yields DEBUG
    // (10000).
    for (wchar_t c : text) {
        if (!std::iswspace(c)) {
            upper.push_back(static_cast<wchar_t>(std::towupper(c)));
        }
    }
    if (upper == L"DEBUG") return kLogLevelDebug;
    if (upper == L"INFO") return kLogLevelInfo;
    if (upper == L"ERROR") return kLogLevelError;
    return kLogLevelOff;
}

}  // namespace tester
