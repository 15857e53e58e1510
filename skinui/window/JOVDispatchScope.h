// The dispatch observer of the engine's window procedures, and the scope of
// one window procedure call that reports to it.
#pragma once

namespace skinui {

// Called when an engine window procedure starts and when it returns, on the
// UI thread; the calls nest. A plug-in uses them to hold back work (a
// notification, its own teardown) until the outermost message has returned,
// so that no window object is freed while its handler is still on the stack.
// Null functions (the default) are not called.
void SetDispatchObserver(void (*enter)(), void (*leave)());

// One window procedure call, reported to the observer. Nothing the observer
// throws may leave: the destructor is noexcept, and an exception through the
// system's window procedure frames would end the program.
class DispatchScope {
public:
    DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
    ~DispatchScope();
};

}  // namespace skinui
