// The updater's crash policy: a minidump "Exception.dmp" in the current
// directory, then the process ends with the exception code as exit code.
#pragma once

#include <windows.h>

namespace updater {

// Installs the unhandled-exception filter for the whole process.
void InstallExceptionDump();

// The dump type written: data segments, handle data, unloaded modules,
// private read-write memory, full memory information, thread information.
inline constexpr DWORD kExceptionDumpType = 0x1A25;

// Raises a crash when the environment variable NORVIX_UPDATER_TEST_CRASH is
// set and the program runs under Wine, for the end-to-end tests of the crash
// policy: "access" writes through a null pointer, a hexadecimal number
// ("0xE0001234") raises that exception code. On Windows it does nothing.
void CrashIfTestAsks();

}  // namespace updater
