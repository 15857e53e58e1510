// The thread, event, system-library and trace holders every program uses.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "win/SystemLibrary.h"
#include "win/Thread.h"
#include "win/Trace.h"

namespace {

// The manual-reset event stays signalled through repeated Wait(0) calls until Clear, while the
// auto-reset one is reset by its first successful Wait(0), so the second poll reports false. A
// timeout of 0 only polls, so the test never blocks.
TEST(EventTest, ManualStaysSetAndAutoIsConsumedByOneWait) {
    win::Event manual(win::Event::Kind::ManualReset);
    win::Event automatic(win::Event::Kind::AutoReset);
    ASSERT_TRUE(manual.Valid());
    EXPECT_FALSE(manual.IsSet());
    manual.Set();
    automatic.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(0));
    manual.Clear();
    EXPECT_FALSE(manual.IsSet());
}

// The body receives the thread's stop event. StopAndJoin must set that event and then wait for the
// body to return. The Sleep(50) after the wait makes this visible: state reaches 2 before the
// check only if the join really waited.
TEST(JoinedThreadTest, RunsTheBodyUntilAskedToStopAndJoins) {
    std::atomic<int> state{0};
    win::JoinedThread thread;
    ASSERT_TRUE(thread.Start(L"test worker", [&](const win::Event& stop) {
        state = 1;
        stop.Wait(INFINITE);
        Sleep(50);  // the owner must wait for this, not only for the stop
        state = 2;
    }));
    EXPECT_NE(thread.Id(), 0u);
    // A second Start while the first body runs is refused and leaves the running thread as it was.
    EXPECT_FALSE(thread.Start(L"again", [](const win::Event&) {}));
    // Spins until the body has started, so Running() is checked on a live thread and not on one
    // that has not yet been scheduled.
    while (state.load() == 0) {
        Sleep(1);
    }
    EXPECT_TRUE(thread.Running());
    thread.StopAndJoin();
    EXPECT_EQ(state.load(), 2);
    EXPECT_FALSE(thread.Running());
    // After the join, Id() reads 0 again, the value the check above treats as "no thread".
    EXPECT_EQ(thread.Id(), 0u);

    // A joined thread starts again with its stop event cleared.
    std::atomic<bool> sawStop{true};
    ASSERT_TRUE(thread.Start(L"second run", [&](const win::Event& stop) {
        sawStop = stop.IsSet();
    }));
    // Join without a stop request: the body returns on its own after reading the stop event once.
    thread.Join();
    EXPECT_FALSE(sawStop.load());
}

// Leaving the scope destroys the holder while the body is blocked on its stop event. ended is true
// afterwards only if the destructor both signalled stop and waited out the extra 20 ms.
TEST(JoinedThreadTest, DestructorStopsAndJoins) {
    std::atomic<bool> ended{false};
    {
        win::JoinedThread thread;
        ASSERT_TRUE(thread.Start(L"test worker", [&](const win::Event& stop) {
            stop.Wait(INFINITE);
            Sleep(20);
            ended = true;
        }));
    }
    EXPECT_TRUE(ended.load());
}

// Join called on the worker's own thread must return instead of waiting on itself. The test thread
// polls up to 500 × 10 ms = 5 s and fails if the body never got past Join.
TEST(JoinedThreadTest, JoinFromTheWorkerItselfDoesNotWaitForever) {
    win::JoinedThread thread;
    std::atomic<bool> returned{false};
    ASSERT_TRUE(thread.Start(L"self join", [&](const win::Event&) {
        thread.Join();
        returned = true;
    }));
    for (int i = 0; i < 500 && !returned.load(); ++i) {
        Sleep(10);
    }
    EXPECT_TRUE(returned.load());
}

TEST(SystemLibraryTest, LoadsFromTheSystemDirectoryAndBindsTypedEntryPoints) {
    // Each field has the exact pointer type of the kernel32 export it will hold, so a bound entry
    // can be called without casts. NoSuchEntry is used with an export name that does not exist.
    struct Kernel32Api {
        decltype(&::GetTickCount) GetTickCount = nullptr;
        decltype(&::GetCurrentProcessId) GetCurrentProcessId = nullptr;
        decltype(&::GetTickCount) NoSuchEntry = nullptr;
    };
    win::SystemLibrary lib(L"kernel32.dll");
    ASSERT_TRUE(lib);
    Kernel32Api api;
    EXPECT_TRUE(NORVIX_BIND_PROC(lib, api, GetTickCount));
    EXPECT_TRUE(NORVIX_BIND_PROC(lib, api, GetCurrentProcessId));
    // A failed lookup reports false and leaves the field null, as the next check shows.
    EXPECT_FALSE(lib.Bind(api.NoSuchEntry, "NorvixNoSuchEntry"));
    EXPECT_EQ(api.NoSuchEntry, nullptr);
    ASSERT_NE(api.GetCurrentProcessId, nullptr);
    // The bound pointer reaches the real export: it returns the same process id as the direct
    // call.
    EXPECT_EQ(api.GetCurrentProcessId(), ::GetCurrentProcessId());
}

TEST(SystemLibraryTest, NeverLoadsADllPlantedBesideTheProgram) {
    wchar_t exe[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
    std::wstring planted(exe);
    // Keeps the path up to and including the last separator, so the copy is written beside the
    // test executable.
    planted = planted.substr(0, planted.find_last_of(L"\\/") + 1) + L"norvixplanted.dll";
    const std::wstring original = win::SystemDirectoryPath(L"version.dll");
    // FALSE lets CopyFileW overwrite a copy left behind by an earlier run.
    ASSERT_TRUE(::CopyFileW(original.c_str(), planted.c_str(), FALSE));

    // A bare name finds the planted copy beside the program ...
    HMODULE bare = ::LoadLibraryW(L"norvixplanted.dll");
    EXPECT_NE(bare, nullptr);
    if (bare) {
        ::FreeLibrary(bare);
    }
    // ... the system-directory load does not.
    win::SystemLibrary lib(L"norvixplanted.dll");
    // SystemLibrary looks only in the system directory, which holds no file of that name, so this
    // load fails where the bare-name load above succeeded.
    EXPECT_FALSE(lib);
    ::DeleteFileW(planted.c_str());
}

// Collects the lines the trace sink receives. It lives in a function-local static because the sink
// lambdas capture nothing. It is kept across both sink installations, so indexes 0 and 1 follow
// the order of the calls.
std::vector<std::wstring>& SinkLines() {
    static std::vector<std::wstring> lines;
    return lines;
}

// FailureLine must begin with "component: call failed: error N", where N is the decimal code
// (ERROR_ACCESS_DENIED gives 5). It may add text after that but no newline. TraceFailure reads the
// last error itself (2 here) and must leave it as it was, which is checked right after.
TEST(TraceTest, SaysTheComponentTheCallAndTheSystemErrorAndKeepsTheLastError) {
    const std::wstring line = win::FailureLine(L"update", L"MoveFileExW", ERROR_ACCESS_DENIED);
    EXPECT_EQ(line.rfind(L"update: MoveFileExW failed: error 5", 0), 0u) << line;
    EXPECT_EQ(line.find(L'\n'), std::wstring::npos);

    win::SetTraceSink([](const wchar_t* text) { SinkLines().push_back(text); });
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    win::TraceFailure(L"skin", L"RegisterClassExW");
    // Removing the sink keeps later traces out of the vector.
    win::SetTraceSink(nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(SinkLines().size(), 1u);
    EXPECT_EQ(SinkLines()[0].rfind(L"skin: RegisterClassExW failed: error 2", 0), 0u);

    win::SetTraceSink([](const wchar_t* text) { SinkLines().push_back(text); });
    // TraceReason writes only the component and the reason, with no error number, and the line
    // must match exactly.
    win::TraceReason(L"update", L"the version reply is not well-formed");
    win::SetTraceSink(nullptr);
    ASSERT_EQ(SinkLines().size(), 2u);
    EXPECT_EQ(SinkLines()[1], L"update: the version reply is not well-formed");
}

}  // namespace
