// WinHTTP's entry points, loaded once per process from the system directory
// and shared by every request and by the IE proxy look-up.
//
// winhttp.h and wininet.h cannot be included in one translation unit, and the
// transport's step machine needs WinINet's types; so this header declares the
// entry points' types itself, and WinHttpApi.cpp (which sees only winhttp.h)
// checks each of them against the SDK's declaration with decltype: a wrong
// signature fails to compile there.
#pragma once

#include <windows.h>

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
using ConnectFn = HINTERNET(WINAPI*)(HINTERNET, LPCWSTR, WORD, DWORD);
using OpenRequestFn = HINTERNET(WINAPI*)(HINTERNET, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR*,
                                         DWORD);
using AddRequestHeadersFn = BOOL(WINAPI*)(HINTERNET, LPCWSTR, DWORD, DWORD);
using SendRequestFn = BOOL(WINAPI*)(HINTERNET, LPCWSTR, DWORD, LPVOID, DWORD, DWORD, DWORD_PTR);
using WriteDataFn = BOOL(WINAPI*)(HINTERNET, LPCVOID, DWORD, LPDWORD);
using ReceiveResponseFn = BOOL(WINAPI*)(HINTERNET, LPVOID);
using QueryHeadersFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPCWSTR, LPVOID, LPDWORD, LPDWORD);
using ReadDataFn = BOOL(WINAPI*)(HINTERNET, LPVOID, DWORD, LPDWORD);
using CloseHandleFn = BOOL(WINAPI*)(HINTERNET);
// The components are WinHTTP's URL_COMPONENTS, which has the layout of
// WinINet's URL_COMPONENTSW (checked in WinHttpApi.cpp).
using CrackUrlFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, void*);
using SetOptionFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, DWORD);
using SetTimeoutsFn = BOOL(WINAPI*)(HINTERNET, int, int, int, int);
using QueryDataAvailableFn = BOOL(WINAPI*)(HINTERNET, LPDWORD);
using GetIeProxyConfigFn = BOOL(WINAPI*)(CurrentUserIeProxyConfig*);
}  // namespace winhttp

struct WinHttpEntries {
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
    // Optional: only the IE proxy look-up needs it.
    winhttp::GetIeProxyConfigFn WinHttpGetIEProxyConfigForCurrentUser = nullptr;

    // Every entry point the request steps use was found.
    bool complete = false;
};

// The process's one WinHTTP table, loaded on first use and kept until the
// process ends (a request thread still blocked inside WinHTTP at exit must
// never find the library unloaded under it). Null entries when WinHTTP
// cannot be loaded from the system directory.
const WinHttpEntries& SharedWinHttp();

}  // namespace Utils
