// FileLocker.exe PATH READY_FILE MILLISECONDS: holds PATH open without any
// sharing (as a running program or a virus scanner may), writes READY_FILE
// once it does, and lets go after the given time. Used by the updater's
// end-to-end tests to make a replacement move fail.
#include <windows.h>

#include <cwchar>

#include "win/Holders.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        return 2;
    }
    win::Handle locked(::CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!locked.Valid()) {
        return 3;
    }
    win::Handle ready(::CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    ready.Reset();
    ::Sleep(static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)));
    return 0;
}
