// What a window offers the module framework: where module events are
// posted, its reaction to them, and the successor of a finished module. The
// module manager is told its responder (SetEventResponser); the responder
// keeps no link back.
#pragma once

#include <windows.h>

#include "modules/Module.h"
#include "modules/ModuleTable.h"

class IEventResponser {
public:
    virtual ~IEventResponser() = default;
    // The window that receives "EventResponserDispathMsg" (null: none yet).
    virtual HWND GetEventWindow() const = 0;
    virtual void OnModuleEvent(IModule* module, LPARAM extra) = 0;
    // A value announced by module `moduleId`'s background work (LAN device,
    // program list, traffic), on the UI thread, its ticket checked.
    virtual void OnEnvironmentNotice(int moduleId, const EnvironmentNotice& notice) {
        (void)moduleId;
        (void)notice;
    }
    virtual int GetNextModule(IModule* module) { return module->GetNextModuleId(); }
};
