// Only winhttp.h here (never wininet.h): the table's types are checked
// against the SDK's declarations.
#include "net/WinHttpApi.h"

#include <winhttp.h>

#include <cstddef>
#include <type_traits>

#include "win/SystemLibrary.h"
#include "win/Trace.h"

namespace Utils {

namespace {

// Each check compares the type of a table member with the type of a pointer to the SDK function of
// the same name. A mismatch stops the build, and the message names that member.
#define NORVIX_SAME_AS_SDK(member)                                                        \
    static_assert(std::is_same_v<decltype(WinHttpEntries::member), decltype(&::member)>, \
                  #member " is declared with another signature than the SDK's")

NORVIX_SAME_AS_SDK(WinHttpOpen);
NORVIX_SAME_AS_SDK(WinHttpConnect);
NORVIX_SAME_AS_SDK(WinHttpOpenRequest);
NORVIX_SAME_AS_SDK(WinHttpAddRequestHeaders);
NORVIX_SAME_AS_SDK(WinHttpSendRequest);
NORVIX_SAME_AS_SDK(WinHttpWriteData);
NORVIX_SAME_AS_SDK(WinHttpReceiveResponse);
NORVIX_SAME_AS_SDK(WinHttpQueryHeaders);
NORVIX_SAME_AS_SDK(WinHttpReadData);
NORVIX_SAME_AS_SDK(WinHttpCloseHandle);
NORVIX_SAME_AS_SDK(WinHttpSetOption);
NORVIX_SAME_AS_SDK(WinHttpSetTimeouts);
NORVIX_SAME_AS_SDK(WinHttpQueryDataAvailable);

#undef NORVIX_SAME_AS_SDK

// The two entry points declared over a structure of this header's own.
static_assert(std::is_same_v<decltype(&::WinHttpCrackUrl),
                             BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, URL_COMPONENTS*)>);
static_assert(std::is_same_v<decltype(&::WinHttpGetIEProxyConfigForCurrentUser),
                             BOOL(WINAPI*)(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG*)>);
using Config = winhttp::CurrentUserIeProxyConfig;
using SdkConfig = WINHTTP_CURRENT_USER_IE_PROXY_CONFIG;
// The size and offsets of the header's own structure must match the SDK's, so that the loaded
// function fills it exactly as it would fill WINHTTP_CURRENT_USER_IE_PROXY_CONFIG.
static_assert(sizeof(Config) == sizeof(SdkConfig));
static_assert(offsetof(Config, lpszAutoConfigUrl) == offsetof(SdkConfig, lpszAutoConfigUrl));
static_assert(offsetof(Config, lpszProxy) == offsetof(SdkConfig, lpszProxy));
static_assert(offsetof(Config, lpszProxyBypass) == offsetof(SdkConfig, lpszProxyBypass));

// The library handle is a member, so winhttp.dll stays loaded as long as this object lives.
struct LoadedWinHttp {
    win::SystemLibrary library{L"winhttp.dll"};
    WinHttpEntries entries;

    LoadedWinHttp() {
        // If the DLL fails to load, every entry stays null and complete stays false.
        if (!library) {
            win::TraceFailure(L"transport", L"LoadLibrary(winhttp.dll)");
            return;
        }
        WinHttpEntries& e = entries;
        bool all = true;
        // Each bind in the list is evaluated before the loop reads the results, so every entry
        // point that exists is stored even when another one is missing.
        for (bool found : {
                 NORVIX_BIND_PROC(library, e, WinHttpOpen),
                 NORVIX_BIND_PROC(library, e, WinHttpConnect),
                 NORVIX_BIND_PROC(library, e, WinHttpOpenRequest),
                 NORVIX_BIND_PROC(library, e, WinHttpAddRequestHeaders),
                 NORVIX_BIND_PROC(library, e, WinHttpSendRequest),
                 NORVIX_BIND_PROC(library, e, WinHttpWriteData),
                 NORVIX_BIND_PROC(library, e, WinHttpReceiveResponse),
                 NORVIX_BIND_PROC(library, e, WinHttpQueryHeaders),
                 NORVIX_BIND_PROC(library, e, WinHttpReadData),
                 NORVIX_BIND_PROC(library, e, WinHttpCloseHandle),
                 NORVIX_BIND_PROC(library, e, WinHttpCrackUrl),
                 NORVIX_BIND_PROC(library, e, WinHttpSetOption),
                 NORVIX_BIND_PROC(library, e, WinHttpSetTimeouts),
                 NORVIX_BIND_PROC(library, e, WinHttpQueryDataAvailable),
             }) {
            all = all && found;
        }
        // This entry is bound outside the list, so its absence never clears complete.
        NORVIX_BIND_PROC(library, e, WinHttpGetIEProxyConfigForCurrentUser);
        e.complete = all;
        if (!all) {
            win::TraceReason(L"transport", L"winhttp.dll lacks an entry point; WinINet is used");
        }
    }
};

}  // namespace

const WinHttpEntries& SharedWinHttp() {
    // Never destroyed: see the header.
    static const LoadedWinHttp* loaded = new LoadedWinHttp;
    return loaded->entries;
}

}  // namespace Utils
