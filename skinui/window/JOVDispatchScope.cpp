/*
 * Keeps the process-wide enter and leave callbacks and calls them from each DispatchScope's
 * constructor and destructor, writing a debug line instead of letting anything they throw escape.
 */
#include "window/JOVDispatchScope.h"

#include <windows.h>

namespace {

void (*g_dispatchEnter)() = nullptr;
void (*g_dispatchLeave)() = nullptr;

}  // namespace

void skinui::SetDispatchObserver(void (*enter)(), void (*leave)()) {
    g_dispatchEnter = enter;
    g_dispatchLeave = leave;
}

skinui::DispatchScope::DispatchScope() {
    if (g_dispatchEnter) {
        try {
            g_dispatchEnter();
        } catch (...) {
            ::OutputDebugStringW(L"skinui: dispatch observer failed on enter\n");
        }
    }
}

skinui::DispatchScope::~DispatchScope() {
    if (g_dispatchLeave) {
        try {
            g_dispatchLeave();
        } catch (...) {
            ::OutputDebugStringW(L"skinui: dispatch observer failed on leave\n");
        }
    }
}
