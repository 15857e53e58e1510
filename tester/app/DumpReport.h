// Crash policy of the tester: a minidump in the temporary directory, the
// crash reporter started beside the executable, exit code 0.
#pragma once

#include <windows.h>

#include <dbghelp.h>

#include <string>

#include "win/SystemLibrary.h"

class CDumpReport {
public:
    // Loads the debug-help library of that name from the system directory and
    // looks up its entry points; the name is a seam so that a test can make the
    // library unavailable.
    explicit CDumpReport(const wchar_t* dbgHelpName = L"dbghelp.dll");
    virtual ~CDumpReport();
    CDumpReport(const CDumpReport&) = delete;
    CDumpReport& operator=(const CDumpReport&) = delete;

    // The process-wide instance, built during static initialisation.
    static CDumpReport& Instance();

    bool Enabled() const { return enabled_; }

    // Installs the unhandled-exception filter (when enabled) and lets
    // exceptions raised inside user-mode callbacks reach it.
    void InstallCrashPolicy();

    static LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers);
    void WriteMinidump(const std::wstring& fileName, EXCEPTION_POINTERS* pointers) const;
    static bool StartCrashReporter(const std::wstring& fileName);
    static std::wstring ComposeDumpFileName();

private:
    using StackWalk64Fn = decltype(&::StackWalk64);
    using MiniDumpWriteDumpFn = decltype(&::MiniDumpWriteDump);
    using SymFunctionTableAccess64Fn = decltype(&::SymFunctionTableAccess64);
    using SymGetModuleBase64Fn = decltype(&::SymGetModuleBase64);

    win::SystemLibrary dbgHelp_;
    StackWalk64Fn stackWalk64_ = nullptr;
    MiniDumpWriteDumpFn miniDumpWriteDump_ = nullptr;
    SymFunctionTableAccess64Fn symFunctionTableAccess64_ = nullptr;
    SymGetModuleBase64Fn symGetModuleBase64_ = nullptr;
    bool enabled_ = false;
    LPTOP_LEVEL_EXCEPTION_FILTER previousFilter_ = nullptr;
    bool filterInstalled_ = false;

    // The instance whose filter is installed; the filter reads only state
    // fixed before installation.
    static CDumpReport* active_;
};

// Entry step of the tester: installs the process-wide crash policy.
void InstallCrashPolicy();
