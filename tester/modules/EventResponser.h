// What the main window offers the module framework: a window to post module
// events to, its reaction to them, and the successor of a finished module.
#pragma once

#include <windows.h>

#include "modules/Module.h"

class IEventResponser {
public:
    explicit IEventResponser(HWND* window) : window_(window) {}
    virtual ~IEventResponser() = default;
    virtual void OnModuleEvent(IModule* module, LPARAM extra) = 0;
    virtual int GetNextModule(IModule* module) { return module->GetNextModuleId(); }

    HWND GetEventWindow() const { return window_ ? *window_ : nullptr; }

private:
    HWND* window_;
};
