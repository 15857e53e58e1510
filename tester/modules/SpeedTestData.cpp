#include "modules/SpeedTestData.h"

#include <algorithm>

#include "modules/ServerApi.h"

namespace tester {

int ParseThreadCount(const std::wstring& text) {
    std::size_t begin = text.find_first_not_of(L" \t\r\n");
    if (begin == std::wstring::npos) {
        return 0;
    }
    std::size_t end = text.find_last_not_of(L" \t\r\n") + 1;
    int count = 0;
    for (std::size_t i = begin; i < end; ++i) {
        wchar_t c = text[i];
        if (c < L'0' || c > L'9') {
            return 0;
        }
        count = std::min(count * 10 + (c - L'0'), kMaxThreadsPerNode);
    }
    return count;
}

int EffectiveTestSeconds(int testSpeedTimes) {
    if (testSpeedTimes <= 0) {
        return kDefaultTestSeconds;
    }
    return std::min(testSpeedTimes, kMaxTestSeconds);
}

std::wstring ReadAttribute(const pugi::xml_node& item, const char* name) {
    return Utf8ToWide(item.attribute(name).as_string());
}

std::string DecimalText(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace tester

namespace tester {

std::wstring HostOfUrl(const std::wstring& url) {
    std::size_t scheme = url.find(L"://");
    if (scheme == std::wstring::npos || scheme == 0) {
        return std::wstring();
    }
    std::size_t begin = scheme + 3;
    std::size_t end = url.find_first_of(L"/?#", begin);
    std::wstring authority = url.substr(begin, end == std::wstring::npos ? end : end - begin);
    std::size_t at = authority.rfind(L'@');
    if (at != std::wstring::npos) {
        authority.erase(0, at + 1);
    }
    std::size_t colon = authority.find(L':');
    if (colon != std::wstring::npos) {
        authority.erase(colon);
    }
    return authority;
}

}  // namespace tester

namespace tester {

std::wstring LatencyProgressText(int percent) {
    return L"正在测试网络延时及网络稳定性..." + std::to_wstring(percent) + L"%";
}

std::wstring InstantSpeedText(std::int64_t bytes) {
    return std::to_wstring(bytes / 1024) + L" KB/秒";
}

int DownloadPercent(int stepsDone, int duration) {
    return duration > 0 ? stepsDone * 100 / duration : 0;
}

}  // namespace tester
