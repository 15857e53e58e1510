/*
 * Writes a minidump of a crashing process and then ends it. InstallExceptionDump registers
 * ExceptionFilter, which opens Exception.dmp, has MiniDumpWriteDump filter modules through
 * DumpCallback, and exits with the exception code; CrashIfTestAsks sets off that path on demand.
 */
#include "ExceptionDump.h"

#include <dbghelp.h>

#include <cwchar>

#include "UpdaterText.h"
#include "win/CallbackExceptions.h"
#include "win/Holders.h"
#include "win/RunsUnderWine.h"

namespace updater {

namespace {

// Keeps the dump small: data segments only of ntdll; threads and the
// modules themselves are always included, nothing else is asked for.
BOOL CALLBACK DumpCallback(PVOID, PMINIDUMP_CALLBACK_INPUT input,
                           PMINIDUMP_CALLBACK_OUTPUT output) {
    if (!input || !output) {
        return FALSE;
    }
    switch (input->CallbackType) {
        case ModuleCallback:
            // A module with no path is treated as not ntdll and loses its data segment.
            if (!input->Module.FullPath || !IsNtdllModule(input->Module.FullPath)) {
                output->ModuleWriteFlags &= ~ModuleWriteDataSeg;
            }
            return TRUE;
        case ThreadCallback:
        case ThreadExCallback:
        case IncludeThreadCallback:
        case IncludeModuleCallback:
            return TRUE;
        default:
            return FALSE;
    }
}

LONG WINAPI ExceptionFilter(EXCEPTION_POINTERS* pointers) {
    // The exit code is 1 when no exception record is available.
    const DWORD code =
        pointers && pointers->ExceptionRecord ? pointers->ExceptionRecord->ExceptionCode : 1;
    win::Handle file(::CreateFileW(L"Exception.dmp", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Valid()) {
        // FALSE: the pointers are read in this process's own address space.
        MINIDUMP_EXCEPTION_INFORMATION info{::GetCurrentThreadId(), pointers, FALSE};
        MINIDUMP_CALLBACK_INFORMATION callback{&DumpCallback, nullptr};
        ::MiniDumpWriteDump(::GetCurrentProcess(), ::GetCurrentProcessId(), file.Get(),
                            static_cast<MINIDUMP_TYPE>(kExceptionDumpType), &info, nullptr,
                            &callback);
    }
    // Closed explicitly because ExitProcess never returns, so the holder's destructor would not
    // run.
    file.Reset();
    ::ExitProcess(code);
}

}  // namespace

void InstallExceptionDump() {
    ::SetUnhandledExceptionFilter(&ExceptionFilter);
    win::LetCallbackExceptionsReachFilter();
}

void CrashIfTestAsks() {
    wchar_t value[64] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"NORVIX_UPDATER_TEST_CRASH", value, 64);
    // A length of 64 or more means the value did not fit the buffer; in that case, when the
    // variable is unset, and outside Wine, nothing happens.
    if (length == 0 || length >= 64 || !win::RunsUnderWine()) {
        return;
    }
    if (std::wcscmp(value, L"access") == 0) {
        // volatile keeps the compiler from dropping the null write.
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
        return;
    }
    // Base 16, so "E0001234" and "0xE0001234" both parse; text that does not parse gives 0, and
    // then no exception is raised.
    const unsigned long code = std::wcstoul(value, nullptr, 16);
    if (code != 0) {
        ::RaiseException(code, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    }
}

}  // namespace updater
