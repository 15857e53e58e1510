// Lets an exception raised inside a user-mode callback (a window procedure
// called by the system) reach the unhandled-exception filter: 64-bit Windows
// otherwise swallows it silently and the program runs on in a broken state.
#pragma once

#include <windows.h>

#include "win/Holders.h"

namespace win {

inline void LetCallbackExceptionsReachFilter() {
    using SetPolicyFn = BOOL(WINAPI*)(DWORD);
    using GetPolicyFn = BOOL(WINAPI*)(LPDWORD);
    Library kernel(L"kernel32.dll");
    auto setPolicy = kernel.Proc<SetPolicyFn>("SetProcessUserModeExceptionPolicy");
    auto getPolicy = kernel.Proc<GetPolicyFn>("GetProcessUserModeExceptionPolicy");
    DWORD flags = 0;
    if (setPolicy && getPolicy && getPolicy(&flags)) {
        constexpr DWORD kCallbackFilterEnabled = 0x1;
        setPolicy(flags & ~kCallbackFilterEnabled);
    }
}

}  // namespace win
