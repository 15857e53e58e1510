#pragma once

#include <string>

namespace uidriver {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailed = 1,  // window or child not found, timed out, or the action failed
    kExitUsage = 2,
};

// Thrown by the commands; reported as one line on stderr with kExitFailed.
struct Failure {
    std::wstring message;
};

}  // namespace uidriver
