// One event holder and one joined worker thread, used by every worker of
// the programs: a worker is started with its body, is told to stop through
// its stop event and is joined by its owner before anything it uses goes.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "win/Holders.h"

namespace win {

// A kernel event (CreateEventW) owned by one object.
class Event {
public:
    enum class Kind { ManualReset, AutoReset };

    explicit Event(Kind kind = Kind::ManualReset, bool signalled = false)
        : h_(::CreateEventW(nullptr, kind == Kind::ManualReset ? TRUE : FALSE,
                            signalled ? TRUE : FALSE, nullptr)) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    bool Valid() const { return h_.Valid(); }
    HANDLE Get() const { return h_.Get(); }
    void Set() const {
        if (Valid()) {
            ::SetEvent(h_.Get());
        }
    }
    void Clear() const {
        if (Valid()) {
            ::ResetEvent(h_.Get());
        }
    }
    // True when the event is signalled within the time (an auto-reset event
    // is consumed by the wait).
    bool Wait(DWORD milliseconds) const {
        return Valid() && ::WaitForSingleObject(h_.Get(), milliseconds) == WAIT_OBJECT_0;
    }
    bool IsSet() const { return Wait(0); }

private:
    Handle h_;
};

// Gives the calling thread a name debuggers and dumps show, where the
// system can (SetThreadDescription, Windows 10 1607 and later).
inline void NameCurrentThread(const wchar_t* name) {
    using SetDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto setDescription = reinterpret_cast<SetDescriptionFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"),
                                                 "SetThreadDescription")));
    if (setDescription && name && *name) {
        setDescription(::GetCurrentThread(), name);
    }
}

// One worker thread. Start runs the body on a new thread with the stop
// event; RequestStop signals it; Join waits for the body to return. The
// destructor does both, so an owner that holds the thread as its last
// member (destroyed first) never leaves a worker running on freed state.
class JoinedThread {
public:
    using Body = std::function<void(const Event& stop)>;

    JoinedThread() = default;
    JoinedThread(const JoinedThread&) = delete;
    JoinedThread& operator=(const JoinedThread&) = delete;
    ~JoinedThread() { StopAndJoin(); }

    // False when a worker still runs or the thread could not be created.
    // A thread that was joined may be started again.
    bool Start(const wchar_t* name, Body body, SIZE_T stackReserve = 0) {
        if (thread_.Valid() || !stop_.Valid()) {
            return false;
        }
        stop_.Clear();
        auto start = std::make_unique<StartBlock>(StartBlock{this, std::move(body), name});
        DWORD id = 0;
        HANDLE h = ::CreateThread(nullptr, stackReserve, &JoinedThread::Main, start.get(),
                                  stackReserve ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0, &id);
        if (!h) {
            return false;
        }
        start.release();
        thread_.Reset(h);
        id_.store(id);
        return true;
    }

    void RequestStop() const { stop_.Set(); }
    bool StopRequested() const { return stop_.IsSet(); }
    const Event& StopEvent() const { return stop_; }

    // Waits for the body to return. Called from the worker itself it only
    // lets go of the handle: a thread cannot wait for its own end.
    void Join() {
        if (!thread_.Valid()) {
            return;
        }
        if (::GetCurrentThreadId() != id_.load()) {
            ::WaitForSingleObject(thread_.Get(), INFINITE);
        }
        thread_.Reset();
        id_.store(0);
    }
    void StopAndJoin() {
        RequestStop();
        Join();
    }

    // True from Start until the body has returned.
    bool Running() const {
        return thread_.Valid() && ::WaitForSingleObject(thread_.Get(), 0) == WAIT_TIMEOUT;
    }
    DWORD Id() const { return id_.load(); }
    HANDLE Get() const { return thread_.Get(); }

private:
    struct StartBlock {
        JoinedThread* owner;
        Body body;
        const wchar_t* name;
    };

    static DWORD WINAPI Main(void* param) {
        std::unique_ptr<StartBlock> start(static_cast<StartBlock*>(param));
        NameCurrentThread(start->name);
        start->body(start->owner->stop_);
        return 0;
    }

    Event stop_{Event::Kind::ManualReset};
    Handle thread_;
    std::atomic<DWORD> id_{0};
};

}  // namespace win
