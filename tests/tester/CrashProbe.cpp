// Installs the tester's crash policy and faults. "--no-dbghelp" installs it
// from a report whose debug-help library cannot be loaded.
#include <windows.h>

#include <cwchar>

#include "app/DumpReport.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR cmdLine, int) {
    if (std::wcsstr(cmdLine, L"--no-dbghelp")) {
        static CDumpReport unavailable(L"norvix-no-such-dbghelp.dll");
        unavailable.InstallCrashPolicy();
    } else {
        InstallCrashPolicy();
    }
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 3;
}
