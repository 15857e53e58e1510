// Whether the program runs under Wine. Test seams of shipped programs (the
// tester's scripted LAN scan, the updater's status log and crash trigger)
// act only then, so that an environment variable on a customer's Windows
// machine changes nothing.
#pragma once

#include <windows.h>

namespace win {

inline bool RunsUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace win
