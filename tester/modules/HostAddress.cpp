/*
 * Resolves a host name to its first IPv4 address through the wide-character resolver call, and
 * formats such an address as dotted text. Both functions keep the address in network byte order,
 * so the result of the look-up can go straight into the formatter.
 */
#include "modules/HostAddress.h"

#include <winsock2.h>
#include <ws2tcpip.h>

std::uint32_t LookUpIPv4(const std::wstring& host) {
    if (host.empty()) {
        return 0;
    }
    ADDRINFOW hints{};
    hints.ai_family = AF_INET;
    ADDRINFOW* found = nullptr;
    if (::GetAddrInfoW(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        return 0;
    }
    std::uint32_t address = 0;
    for (ADDRINFOW* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr) {
            // s_addr is kept as the resolver gave it, in network byte order, with no conversion.
            address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
            break;
        }
    }
    ::FreeAddrInfoW(found);
    return address;
}

std::wstring DottedIPv4(std::uint32_t address) {
    // Reads the bytes in memory order, which for a network-order address is already the dotted
    // order: the first byte comes first.
    const auto* b = reinterpret_cast<const unsigned char*>(&address);
    return std::to_wstring(b[0]) + L"." + std::to_wstring(b[1]) + L"." + std::to_wstring(b[2]) +
           L"." + std::to_wstring(b[3]);
}
