#include "BaseThread.h"

#include <dbghelp.h>

#include <cstdint>

#include "FrameLayout.h"
#include "win/Holders.h"
#include "win/SystemLibrary.h"
#include "win/Trace.h"

namespace {

// The worker object the calling thread runs, while RunGuarded runs it.
thread_local BaseThread* t_currentWorker = nullptr;
// Set once a worker's fault is being unwound: a second fault on the way out
// is left to the process's handlers.
thread_local bool t_unwindingFault = false;
PVOID g_guardHandle = nullptr;
// Where this module's code lies: only faults there can be unwound.
std::uintptr_t g_moduleBegin = 0;
std::uintptr_t g_moduleEnd = 0;

// What a worker that faulted in the plug-in's code throws from the place of
// the fault: it unwinds like any C++ exception (destructors run, locks held
// on the way are released) up to RunGuarded, which ends the thread. The
// plug-in and the engine are compiled with -fnon-call-exceptions so
// that a faulting instruction has its cleanups like a call.
struct WorkerFault {};

}  // namespace

extern "C" [[noreturn]] __attribute__((noinline, used)) void NorvixThrowWorkerFault() {
    throw WorkerFault{};
}

// Entered in place of the faulting instruction with the fault's address + 1
// in the accumulator: pushing it makes NorvixThrowWorkerFault look called
// from there, so the unwinder starts in the faulting function. The push
// happens after the exception dispatch has left the stack.
extern "C" void NorvixWorkerFaultTrampoline();
#define NORVIX_STR2(x) #x
#define NORVIX_STR(x) NORVIX_STR2(x)
#define NORVIX_SYMBOL(name) NORVIX_STR(__USER_LABEL_PREFIX__) #name
asm(".text\n"
    ".globl " NORVIX_SYMBOL(NorvixWorkerFaultTrampoline) "\n"
    NORVIX_SYMBOL(NorvixWorkerFaultTrampoline) ":\n"
#if defined(__x86_64__)
    "    pushq %rax\n"
#elif defined(__i386__)
    "    pushl %eax\n"
#else
#error "unsupported architecture"
#endif
    "    jmp " NORVIX_SYMBOL(NorvixThrowWorkerFault) "\n");

namespace {

// A fault in a guarded worker: the dump is written first. An access
// violation in the plug-in's own code then unwinds that thread to its entry
// and ends it; anything else (other faults, faults in code of other
// modules, which may hold locks of their own and cannot be unwound safely)
// goes on to the process's handlers. Exceptions that are part of normal
// operation (C++ exceptions, debugger notices) are not faults and are left
// alone.
LONG CALLBACK WorkerFaultHandler(EXCEPTION_POINTERS* pointers) {
    if (!t_currentWorker || t_unwindingFault || !pointers || !pointers->ExceptionRecord ||
        !pointers->ContextRecord) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const DWORD code = pointers->ExceptionRecord->ExceptionCode;
    const bool fault = (code & 0xF0000000u) == 0xC0000000u;
    if (!fault) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    static volatile LONG writing = 0;
    if (::InterlockedCompareExchange(&writing, 1, 0) == 0) {
        WriteCrashDump(pointers);
        ::InterlockedExchange(&writing, 0);
    }
    const auto where =
        reinterpret_cast<std::uintptr_t>(pointers->ExceptionRecord->ExceptionAddress);
    if (code != EXCEPTION_ACCESS_VIOLATION || where < g_moduleBegin || where >= g_moduleEnd) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    CONTEXT* context = pointers->ContextRecord;
#if defined(__x86_64__)
    // A function is entered with the stack 8 bytes off 16: that holds after
    // the push only where the fault's stack was aligned (every function body
    // but a frameless leaf's).
    if ((context->Rsp & 15) != 0) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    context->Rax = context->Rip + 1;
    context->Rip = reinterpret_cast<DWORD64>(&NorvixWorkerFaultTrampoline);
#elif defined(__i386__)
    context->Eax = context->Eip + 1;
    context->Eip = reinterpret_cast<DWORD>(&NorvixWorkerFaultTrampoline);
#endif
    t_unwindingFault = true;
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

namespace {

// Runs the worker's body under the crash guard: an access violation in the
// plug-in's code and any C++ exception end the thread here.
void RunGuarded(BaseThread& worker) {
    t_currentWorker = &worker;
    try {
        worker.Run();
    } catch (const WorkerFault&) {
        // Unwound from an access violation; its dump is written.
    } catch (...) {
        // A C++ exception never leaves the thread: it would end the process.
        ::OutputDebugStringW((L"JOVFast: worker " + worker.GetName() + L" threw").c_str());
    }
    t_currentWorker = nullptr;
    t_unwindingFault = false;
}

}  // namespace

BaseThread::BaseThread(std::wstring name) : name_(std::move(name)) {}

BaseThread::~BaseThread() {
    StopAndJoin();
}

bool BaseThread::Wait(DWORD milliseconds) const {
    return ::WaitForSingleObject(thread_.StopEvent().Get(), milliseconds) != WAIT_TIMEOUT;
}

bool BaseThread::Start() {
    if (thread_.Get()) {
        return false;
    }
    if (!thread_.Start(name_.c_str(), [this](const win::Event&) { RunGuarded(*this); })) {
        win::TraceFailure(L"JOVFast", L"CreateThread");
        return false;
    }
    return true;
}

void BaseThread::StopAndJoin() {
    thread_.StopAndJoin();
}

namespace {

struct DbgHelpApi {
    decltype(&::MiniDumpWriteDump) MiniDumpWriteDump = nullptr;
};

}  // namespace

void WriteCrashDump(EXCEPTION_POINTERS* pointers) {
    win::SystemLibrary dbghelp(L"dbghelp.dll");
    DbgHelpApi api;
    if (!dbghelp.Bind(api.MiniDumpWriteDump, "MiniDumpWriteDump")) {
        win::TraceFailure(L"JOVFast", L"loading MiniDumpWriteDump");
        return;
    }
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    const std::wstring name =
        plugin::CrashDumpName(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                              ::GetCurrentThreadId());
    win::Handle file(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        win::TraceFailure(L"JOVFast", L"CreateFileW (dump)");
        return;
    }
    MINIDUMP_EXCEPTION_INFORMATION info{::GetCurrentThreadId(), pointers, FALSE};
    // No callback block at all: Wine calls the routine of a block it is
    // given without checking it, and an empty routine faults in there.
    api.MiniDumpWriteDump(::GetCurrentProcess(), ::GetCurrentProcessId(), file.Get(),
                          MiniDumpNormal, &info, nullptr, nullptr);
}

void InstallWorkerCrashGuard() {
    if (!g_guardHandle) {
        HMODULE self = nullptr;
        if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                     GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&WorkerFaultHandler), &self)) {
            const auto* base = reinterpret_cast<const BYTE*>(self);
            const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
            const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
            g_moduleBegin = reinterpret_cast<std::uintptr_t>(base);
            g_moduleEnd = g_moduleBegin + headers->OptionalHeader.SizeOfImage;
        }
        g_guardHandle = ::AddVectoredExceptionHandler(1, &WorkerFaultHandler);
    }
}

void RemoveWorkerCrashGuard() {
    if (g_guardHandle) {
        ::RemoveVectoredExceptionHandler(g_guardHandle);
        g_guardHandle = nullptr;
    }
}
