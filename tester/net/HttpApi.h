// The entry points of WinHTTP and WinINet, loaded at run time from the system
// directory into one table so that the request's step machine is written
// once for both stacks.
#pragma once

#include <windows.h>

// winhttp.h and wininet.h cannot be included together; WinINet's header
// gives the shared types and WinHTTP's entry points are declared here.
#include <wininet.h>

namespace Utils {

namespace winhttp {
using HINTERNET = void*;
constexpr DWORD kFlagRefresh = 0x00000100;          // WINHTTP_FLAG_REFRESH
constexpr DWORD kFlagSecure = 0x00800000;           // WINHTTP_FLAG_SECURE
constexpr DWORD kOptionProxyUserName = 0x1002;      // WINHTTP_OPTION_PROXY_USERNAME
constexpr DWORD kOptionProxyPassword = 0x1003;      // WINHTTP_OPTION_PROXY_PASSWORD
constexpr DWORD kOptionReceiveResponseTimeout = 7;  // WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT

struct CurrentUserIeProxyConfig {  // WINHTTP_CURRENT_USER_IE_PROXY_CONFIG
    BOOL fAutoDetect;
    LPWSTR lpszAutoConfigUrl;
    LPWSTR lpszProxy;
    LPWSTR lpszProxyBypass;
};

using OpenFn = HINTERNET(WINAPI*)(LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD);
using ConnectFn = HINTERNET(WINAPI*)(HINTERNET, LPCWSTR, INTERNET_PORT, DWORD);
using OpenRequestFn = HINTERNET(WINAPI*)(HINTERNET, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR*,
                                         DWORD);
using AddRequestHeadersFn = BOOL(WINAPI*)(HINTERNET, LPCWSTR, DWORD, DWORD);
using SendRequestFn = BOOL(WINAPI*)(HINTERNET, LPCWSTR, DWORD, LPVOID, DWORD, DWORD, DWORD_PTR);
using WriteDataFn = BOOL(WINAPI*)(HINTERNET, LPCVOID, DWORD, LPDWORD);
using ReceiveResponseFn = BOOL(WINAPI*)(HINTERNET, LPVOID);
using QueryHeadersFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPCWSTR, LPVOID, LPDWORD, LPDWORD);
using ReadDataFn = BOOL(WINAPI*)(HINTERNET, LPVOID, DWORD, LPDWORD);
using CloseHandleFn = BOOL(WINAPI*)(HINTERNET);
// URL_COMPONENTS of WinHTTP has the layout of WinINet's URL_COMPONENTSW.
using CrackUrlFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, URL_COMPONENTSW*);
using SetOptionFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, DWORD);
using SetTimeoutsFn = BOOL(WINAPI*)(HINTERNET, int, int, int, int);
using QueryDataAvailableFn = BOOL(WINAPI*)(HINTERNET, LPDWORD);
using GetIeProxyConfigFn = BOOL(WINAPI*)(CurrentUserIeProxyConfig*);
}  // namespace winhttp

struct HttpApiEntries {
    bool loaded = false;
    bool useWinHttp = false;

    HMODULE winHttp = nullptr;
    winhttp::OpenFn WinHttpOpen = nullptr;
    winhttp::ConnectFn WinHttpConnect = nullptr;
    winhttp::OpenRequestFn WinHttpOpenRequest = nullptr;
    winhttp::AddRequestHeadersFn WinHttpAddRequestHeaders = nullptr;
    winhttp::SendRequestFn WinHttpSendRequest = nullptr;
    winhttp::WriteDataFn WinHttpWriteData = nullptr;
    winhttp::ReceiveResponseFn WinHttpReceiveResponse = nullptr;
    winhttp::QueryHeadersFn WinHttpQueryHeaders = nullptr;
    winhttp::ReadDataFn WinHttpReadData = nullptr;
    winhttp::CloseHandleFn WinHttpCloseHandle = nullptr;
    winhttp::CrackUrlFn WinHttpCrackUrl = nullptr;
    winhttp::SetOptionFn WinHttpSetOption = nullptr;
    winhttp::SetTimeoutsFn WinHttpSetTimeouts = nullptr;
    winhttp::QueryDataAvailableFn WinHttpQueryDataAvailable = nullptr;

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

    bool LoadWinHttp();
    bool LoadWinInet();
};

// A library of the system directory, never one beside the program.
HMODULE LoadSystemLibrary(const wchar_t* name);

}  // namespace Utils
