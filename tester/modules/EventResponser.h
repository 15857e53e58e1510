// What the main window offers the module framework: a window to post module
// events to, its reaction to them, and the successor of a finished module.
#pragma once

#include <windows.h>

#include "modules/Module.h"

class CModuleManager;

class IEventResponser {
public:
    explicit IEventResponser(HWND* window) : window_(window) {}
    virtual ~IEventResponser() = default;
    virtual void OnModuleEvent(IModule* module, LPARAM extra) = 0;
    virtual int GetNextModule(IModule* module) { return module->GetNextModuleId(); }

    HWND GetEventWindow() const { return window_ ? *window_ : nullptr; }
    // The manager whose events this responder receives (set by the manager).
    CModuleManager* GetEventSource() const { return source_; }

private:
    friend class CModuleManager;

    HWND* window_;
    CModuleManager* source_ = nullptr;
};
