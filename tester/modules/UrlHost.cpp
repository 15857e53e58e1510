/*
 * Extracts the host from an URL. It cuts the authority between "://" and the first /, ? or #, then
 * strips user info, port and IPv6 brackets.
 */
#include "modules/UrlHost.h"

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
    if (!authority.empty() && authority[0] == L'[') {
        std::size_t close = authority.find(L']');
        return close == std::wstring::npos ? std::wstring() : authority.substr(1, close - 1);
    }
    // The host is everything before the first colon, so ":80" gives an empty host.
    return authority.substr(0, authority.find(L':'));
}

}  // namespace tester
