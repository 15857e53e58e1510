// One window procedure call, reported to the dispatch observer
// (skinui::SetDispatchObserver). Nothing the observer throws may leave: the
// destructor is noexcept, and an exception through the system's window
// procedure frames would end the program.
#pragma once

namespace skinui {

class DispatchScope {
public:
    DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
    ~DispatchScope();
};

}  // namespace skinui
