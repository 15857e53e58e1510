// The host part of an URL, by one rule for the ping targets and the timing
// engine's address look-up.
#pragma once

#include <string>

namespace tester {

// The host name of "scheme://[user@]host[:port][/...]", without the brackets
// of an IPv6 literal; empty when the text has no scheme or no host (a bare
// address is not an URL) or an IPv6 literal is not closed.
std::wstring HostOfUrl(const std::wstring& url);

}  // namespace tester
