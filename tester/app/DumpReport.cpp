/*
 * One process-wide instance, built during static initialisation, loads the debug-help library and
 * resolves four entry points; it is enabled only when all four are found. InstallCrashPolicy then
 * registers CrashFilter. On a crash, CrashFilter names a dump file in the temporary directory
 * after the local time and writes a minidump when enabled. It then starts BugReport.exe beside the
 * executable with the quoted path and ends the process with exit code 0. The destructor restores
 * the filter it replaced.
 */
#include "DumpReport.h"

#include <shellapi.h>

#include "AppConfig.h"
#include "DumpName.h"
#include "win/CallbackExceptions.h"
#include "win/Holders.h"
#include "win/Trace.h"

// Stays null until an enabled instance installs its filter, and is cleared only by that instance's
// destructor.
CDumpReport* CDumpReport::active_ = nullptr;

namespace {

// Goes through void* to turn the untyped export into the typed pointer; a missing export gives
// null.
template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// Built before the entry function, so a crash during start-up is covered as
// soon as the policy is installed.
[[maybe_unused]] CDumpReport& g_dumpReport = CDumpReport::Instance();

}  // namespace

CDumpReport::CDumpReport(const wchar_t* dbgHelpName) {
    // From the system directory only, never a planted copy beside the program.
    if (!dbgHelp_.Load(dbgHelpName)) {
        win::TraceFailure(L"tester", L"LoadLibraryExW(dbghelp)");
        return;
    }
    stackWalk64_ = Lookup<StackWalk64Fn>(dbgHelp_.Get(), "StackWalk64");
    miniDumpWriteDump_ = Lookup<MiniDumpWriteDumpFn>(dbgHelp_.Get(), "MiniDumpWriteDump");
    symFunctionTableAccess64_ =
        Lookup<SymFunctionTableAccess64Fn>(dbgHelp_.Get(), "SymFunctionTableAccess64");
    symGetModuleBase64_ = Lookup<SymGetModuleBase64Fn>(dbgHelp_.Get(), "SymGetModuleBase64");
    // All four must resolve; otherwise InstallCrashPolicy installs no filter.
    enabled_ = stackWalk64_ && miniDumpWriteDump_ && symFunctionTableAccess64_ &&
               symGetModuleBase64_;
}

CDumpReport::~CDumpReport() {
    if (filterInstalled_) {
        ::SetUnhandledExceptionFilter(previousFilter_);
    }
    if (active_ == this) {
        active_ = nullptr;
    }
    // The filter is taken out above before the library is released, so it never calls into an
    // unloaded module.
    dbgHelp_ = win::SystemLibrary();
}

CDumpReport& CDumpReport::Instance() {
    static CDumpReport instance;
    return instance;
}

void CDumpReport::InstallCrashPolicy() {
    if (enabled_) {
        active_ = this;
        previousFilter_ = ::SetUnhandledExceptionFilter(&CDumpReport::CrashFilter);
        filterInstalled_ = true;
    }

    win::LetCallbackExceptionsReachFilter();
}

std::wstring CDumpReport::ComposeDumpFileName() {
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temp);
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return tester::FormatDumpFileName(
        temp, {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond});
}

LONG WINAPI CDumpReport::CrashFilter(EXCEPTION_POINTERS* pointers) {
    std::wstring fileName = ComposeDumpFileName();
    if (pointers && active_ && active_->enabled_) {
        active_->WriteMinidump(fileName, pointers);
    }
    // The reporter gets the same name even when no dump was written; ExitProcess means the filter
    // never returns to the system.
    StartCrashReporter(fileName);
    ::ExitProcess(0);
}

void CDumpReport::WriteMinidump(const std::wstring& fileName, EXCEPTION_POINTERS* pointers) const {
    win::Handle file(::CreateFileW(fileName.c_str(), GENERIC_ALL, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        return;
    }
    MINIDUMP_EXCEPTION_INFORMATION info{::GetCurrentThreadId(), pointers, FALSE};
    miniDumpWriteDump_(::GetCurrentProcess(), ::GetCurrentProcessId(), file.Get(), MiniDumpNormal,
                       &info, nullptr, nullptr);
    // The handle is closed before the move, which with a null target schedules the file's deletion
    // at the next reboot.
    file.Reset();
    // Refused without the right to schedule renames; the file then stays.
    ::MoveFileExW(fileName.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

bool CDumpReport::StartCrashReporter(const std::wstring& fileName) {
    std::wstring program = GetModuleDirectory() + L"BugReport.exe";
    std::wstring params = tester::QuoteArgument(fileName);
    HINSTANCE result = ::ShellExecuteW(nullptr, L"open", program.c_str(), params.c_str(), nullptr,
                                       SW_SHOWNORMAL);
    // ShellExecuteW signals success with a value above 32.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

void InstallCrashPolicy() {
    CDumpReport::Instance().InstallCrashPolicy();
}
