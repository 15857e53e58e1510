// A small program for the program-list tests: holds a UDP socket and an
// established TCP connection on loopback, signals the named event given as
// its first argument when they exist, and ends by itself after the number of
// seconds given as its second argument (default 120), or when terminated.
#include <winsock2.h>
#include <windows.h>

#include <cwchar>
#include <cstdlib>

int wmain(int argc, wchar_t** argv) {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        return 2;
    }
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);

    SOCKET udp = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKET client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (udp == INVALID_SOCKET || listener == INVALID_SOCKET || client == INVALID_SOCKET) {
        return 3;
    }
    int length = sizeof(loopback);
    if (::bind(udp, reinterpret_cast<sockaddr*>(&loopback), sizeof(loopback)) != 0 ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&loopback), sizeof(loopback)) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&loopback), &length) != 0 ||
        ::connect(client, reinterpret_cast<sockaddr*>(&loopback), sizeof(loopback)) != 0) {
        return 4;
    }
    SOCKET server = ::accept(listener, nullptr, nullptr);
    if (server == INVALID_SOCKET) {
        return 5;
    }
    // One byte each way on every socket: Wine keeps a socket's descriptor in
    // the owning process only once the process has used it, and finds the
    // owner of an endpoint through those descriptors.
    sockaddr_in udpAddress{};
    length = sizeof(udpAddress);
    char byte = 'n';
    if (::getsockname(udp, reinterpret_cast<sockaddr*>(&udpAddress), &length) != 0 ||
        ::sendto(udp, &byte, 1, 0, reinterpret_cast<sockaddr*>(&udpAddress), sizeof(udpAddress)) !=
            1 ||
        ::recv(udp, &byte, 1, 0) != 1 || ::send(client, &byte, 1, 0) != 1 ||
        ::recv(server, &byte, 1, 0) != 1 || ::send(server, &byte, 1, 0) != 1 ||
        ::recv(client, &byte, 1, 0) != 1) {
        return 6;
    }
    if (argc > 1) {
        HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]);
        if (ready) {
            ::SetEvent(ready);
            ::CloseHandle(ready);
        }
    }
    long seconds = argc > 2 ? std::wcstol(argv[2], nullptr, 10) : 120;
    ::Sleep(static_cast<DWORD>(seconds) * 1000);
    ::closesocket(server);
    ::closesocket(client);
    ::closesocket(listener);
    ::closesocket(udp);
    ::WSACleanup();
    return 0;
}
