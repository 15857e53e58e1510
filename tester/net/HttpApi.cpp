/*
 * Resolves the WinHTTP and WinINet entry points that HttpApi uses at run time. Load picks one
 * stack: it either copies the process-wide WinHTTP table or loads wininet.dll from the system
 * directory and looks each function up by name. Unload releases WinINet and resets every entry and
 * flag.
 */
#include "net/HttpApi.h"

#include <string>

namespace Utils {

// The full path comes from GetSystemDirectoryW. A failed call (0) or a directory that would not
// fit in MAX_PATH gives nullptr.
HMODULE LoadSystemLibrary(const wchar_t* name) {
    wchar_t dir[MAX_PATH] = {};
    UINT n = ::GetSystemDirectoryW(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        return nullptr;
    }
    std::wstring path(dir, n);
    path += L'\\';
    path += name;
    return ::LoadLibraryW(path.c_str());
}

namespace {

template <typename Fn>
void Find(HMODULE module, Fn& fn, const char* name) {
    // GetProcAddress gives nullptr for a missing export, so that function's pointer stays null for
    // the completeness check.
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace

// The stringized member name is used as the export name, so each member must be spelled exactly
// like its WinINet function.
#define NORVIX_FIND(module, fn) Find(module, fn, #fn)

bool HttpApi::LoadWinHttp() {
    const WinHttpEntries& shared = SharedWinHttp();
    if (!shared.complete) {
        return false;
    }
    // Assigns only the WinHTTP base part of the table; the WinINet members and the flags are left
    // as they were.
    static_cast<WinHttpEntries&>(*this) = shared;
    return true;
}

bool HttpApi::LoadWinInet() {
    winInet = LoadSystemLibrary(L"wininet.dll");
    if (!winInet) {
        return false;
    }
    NORVIX_FIND(winInet, InternetOpenW);
    NORVIX_FIND(winInet, InternetConnectW);
    NORVIX_FIND(winInet, HttpOpenRequestW);
    NORVIX_FIND(winInet, HttpAddRequestHeadersW);
    NORVIX_FIND(winInet, HttpSendRequestW);
    NORVIX_FIND(winInet, HttpSendRequestExW);
    NORVIX_FIND(winInet, InternetWriteFile);
    NORVIX_FIND(winInet, HttpEndRequestW);
    NORVIX_FIND(winInet, HttpQueryInfoW);
    NORVIX_FIND(winInet, InternetReadFile);
    NORVIX_FIND(winInet, InternetCloseHandle);
    NORVIX_FIND(winInet, InternetCrackUrlW);
    NORVIX_FIND(winInet, InternetSetOptionW);
    NORVIX_FIND(winInet, InternetQueryDataAvailable);
    // The streaming send (HttpSendRequestExW, InternetWriteFile,
    // HttpEndRequestW) is optional: without it the body goes with
    // HttpSendRequestW.
    bool complete = InternetOpenW && InternetConnectW && HttpOpenRequestW &&
                    HttpAddRequestHeadersW && HttpSendRequestW && HttpQueryInfoW &&
                    InternetReadFile && InternetCloseHandle && InternetCrackUrlW &&
                    InternetSetOptionW && InternetQueryDataAvailable;
    // A partial table is not kept: the library is released and winInet is cleared, though the
    // pointers found before stay set.
    if (!complete) {
        ::FreeLibrary(winInet);
        winInet = nullptr;
    }
    return complete;
}

#undef NORVIX_FIND

bool HttpApi::Load(bool preferWinInet) {
    if (loaded) {
        return true;
    }
    if (!preferWinInet && LoadWinHttp()) {
        useWinHttp = true;
        loaded = true;
    } else if (LoadWinInet()) {
        useWinHttp = false;
        loaded = true;
    }
    return loaded;
}

void HttpApi::Unload() {
    // WinHTTP stays loaded for the process (SharedWinHttp).
    if (winInet) {
        ::FreeLibrary(winInet);
    }
    static_cast<HttpApiEntries&>(*this) = HttpApiEntries{};
}

}  // namespace Utils
