// The entry points of WinHTTP and WinINet, loaded at run time from the system
// directory into one table so that the request's step machine is written
// once for both stacks.
#pragma once

#include <windows.h>

// winhttp.h and wininet.h cannot be included together; WinINet's header
// gives the shared types and WinHTTP's entry points come from the process's
// one WinHTTP table (net/WinHttpApi.h).
#include <wininet.h>

#include "net/WinHttpApi.h"

namespace Utils {


// The WinHTTP entries are copied from SharedWinHttp(); WinINet is loaded per
// table.
struct HttpApiEntries : WinHttpEntries {
    bool loaded = false;
    bool useWinHttp = false;

    HMODULE winInet = nullptr;
    decltype(&::InternetOpenW) InternetOpenW = nullptr;
    decltype(&::InternetConnectW) InternetConnectW = nullptr;
    decltype(&::HttpOpenRequestW) HttpOpenRequestW = nullptr;
    decltype(&::HttpAddRequestHeadersW) HttpAddRequestHeadersW = nullptr;
    decltype(&::HttpSendRequestW) HttpSendRequestW = nullptr;
    decltype(&::HttpSendRequestExW) HttpSendRequestExW = nullptr;
    decltype(&::InternetWriteFile) InternetWriteFile = nullptr;
    decltype(&::HttpEndRequestW) HttpEndRequestW = nullptr;
    decltype(&::HttpQueryInfoW) HttpQueryInfoW = nullptr;
    decltype(&::InternetReadFile) InternetReadFile = nullptr;
    decltype(&::InternetCloseHandle) InternetCloseHandle = nullptr;
    decltype(&::InternetCrackUrlW) InternetCrackUrlW = nullptr;
    decltype(&::InternetSetOptionW) InternetSetOptionW = nullptr;
    decltype(&::InternetQueryDataAvailable) InternetQueryDataAvailable = nullptr;
};

struct HttpApi : HttpApiEntries {
    HttpApi() = default;
    HttpApi(const HttpApi&) = delete;
    HttpApi& operator=(const HttpApi&) = delete;
    ~HttpApi() { Unload(); }

    // Uses what is loaded already; else WinHTTP unless WinINet is preferred,
    // then WinINet. False when neither stack can be loaded.
    bool Load(bool preferWinInet);
    void Unload();

    // Takes the entries of the process's one WinHTTP table (never loads
    // WinHTTP again).
    bool LoadWinHttp();
    bool LoadWinInet();
};

// A library of the system directory, never one beside the program.
HMODULE LoadSystemLibrary(const wchar_t* name);

}  // namespace Utils
