// Name look-up shared by the latency test's ICMP pass and the website
// timing transport: always through the wide-character call, so a host name
// reaches the resolver as the text it is, never through the ANSI code page.
#pragma once

#include <cstdint>
#include <string>

// The host's first IPv4 address in network byte order; 0 when it has none
// or the look-up fails. WinSock must be started by the caller.
std::uint32_t LookUpIPv4(const std::wstring& host);

// An IPv4 address in network byte order as dotted text.
std::wstring DottedIPv4(std::uint32_t address);
