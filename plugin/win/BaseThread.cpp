#include "BaseThread.h"

#include <dbghelp.h>

#include "FrameLayout.h"
#include "win/Holders.h"

namespace {

// The worker object the calling thread runs, while BaseThreadProc runs it.
thread_local BaseThread* t_currentWorker = nullptr;
PVOID g_guardHandle = nullptr;

constexpr DWORD kExitAfterFault = 0xFFFFFFFF;

// Where a faulting worker continues: the thread ends at once with -1, as
// if the guard around Run had handled the fault.
void WINAPI EndFaultingWorker() {
    t_currentWorker = nullptr;
    ::ExitThread(kExitAfterFault);
}

// A fault in a guarded worker: the dump is written first; an access
// violation then ends only that thread, anything else goes on to the
// process's outer handlers. Exceptions that are part of normal operation
// (C++ exceptions, debugger notices) are not faults and are left alone.
LONG CALLBACK WorkerFaultHandler(EXCEPTION_POINTERS* pointers) {
    if (!t_currentWorker || !pointers || !pointers->ExceptionRecord || !pointers->ContextRecord) {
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
    if (code != EXCEPTION_ACCESS_VIOLATION) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    CONTEXT* context = pointers->ContextRecord;
#if defined(__x86_64__)
    context->Rsp = ((context->Rsp - 256) & ~static_cast<DWORD64>(15)) - 8;
    context->Rip = reinterpret_cast<DWORD64>(&EndFaultingWorker);
#elif defined(__i386__)
    context->Esp = ((context->Esp - 256) & ~static_cast<DWORD>(15)) - 4;
    context->Eip = reinterpret_cast<DWORD>(&EndFaultingWorker);
#else
#error "unsupported architecture"
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

BaseThread::BaseThread(std::wstring name)
    : name_(std::move(name)), stopEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

BaseThread::~BaseThread() {
    StopAndJoin();
    if (stopEvent_) {
        ::CloseHandle(stopEvent_);
    }
    if (threadHandle_) {
        ::CloseHandle(threadHandle_);
    }
}

bool BaseThread::Wait(DWORD milliseconds) {
    HANDLE handles[2] = {stopEvent_, wakeHandle_};
    const DWORD count = wakeHandle_ ? 2 : 1;
    return ::WaitForMultipleObjects(count, handles, FALSE, milliseconds) != WAIT_TIMEOUT;
}

bool BaseThread::Start() {
    if (threadHandle_) {
        return false;
    }
    threadHandle_ = ::CreateThread(nullptr, 0, &BaseThreadProc, this, 0, nullptr);
    return threadHandle_ != nullptr;
}

void BaseThread::StopAndJoin() {
    stopping_ = true;
    if (stopEvent_) {
        ::SetEvent(stopEvent_);
    }
    if (threadHandle_ && ::GetThreadId(threadHandle_) != ::GetCurrentThreadId()) {
        ::WaitForSingleObject(threadHandle_, INFINITE);
    }
}

DWORD WINAPI BaseThreadProc(LPVOID param) {
    auto* worker = static_cast<BaseThread*>(param);
    if (!worker) {
        return 0;
    }
    t_currentWorker = worker;
    DWORD code = 0;
    try {
        worker->Run();
    } catch (...) {
        // A C++ exception never leaves the thread: it would end the process.
        ::OutputDebugStringW((L"JOVFast: worker " + worker->GetName() + L" threw").c_str());
        code = kExitAfterFault;
    }
    t_currentWorker = nullptr;
    return code;
}

void WriteCrashDump(EXCEPTION_POINTERS* pointers) {
    win::Library dbghelp(L"dbghelp.dll");
    if (!dbghelp) {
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
        return;
    }
    using WriteDump =
        BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                      PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
    const auto write = dbghelp.Proc<WriteDump>("MiniDumpWriteDump");
    if (!write) {
        return;
    }
    MINIDUMP_EXCEPTION_INFORMATION info{::GetCurrentThreadId(), pointers, FALSE};
    MINIDUMP_CALLBACK_INFORMATION callback{nullptr, nullptr};
    write(::GetCurrentProcess(), ::GetCurrentProcessId(), file.Get(), MiniDumpNormal, &info,
          nullptr, &callback);
}

void InstallWorkerCrashGuard() {
    if (!g_guardHandle) {
        g_guardHandle = ::AddVectoredExceptionHandler(1, &WorkerFaultHandler);
    }
}

void RemoveWorkerCrashGuard() {
    if (g_guardHandle) {
        ::RemoveVectoredExceptionHandler(g_guardHandle);
        g_guardHandle = nullptr;
    }
}
