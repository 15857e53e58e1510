// The plug-in's process-wide objects and the operations the windows reach
// them through. Everything here runs on the host's UI thread.
#pragma once

#include <windows.h>

#include <string>

#include "FastStateManager.h"

class CMainFrame;
class CFunctionControl;

namespace plugin {

CMainFrame* MainFrame();
CFunctionControl* FunctionControl();
CFastStateManager* StateManager();
UserStatus* CurrentUser();
const FastConfig& Config();

// Whether "Release" has arrived and is waiting for the outermost call to
// return: no host request goes out and no dialog opens from then on.
bool ReleaseRequested();

// Every open dialog registers itself, so that "Release" can close them.
void RegisterOpenDialog(HWND dialog);
void UnregisterOpenDialog(HWND dialog);

// A line for the debugger.
void Trace(const std::wstring& text);

}  // namespace plugin
