/*
 * Runs the functions bound to skinned controls. Entries of the local-function type are classified
 * by name and sent to the state manager, the frame or one of the boost dialogs. Any other entry
 * goes by name to the state manager's DoHostFunction. Execute and ExecuteWith first look the entry
 * up by name, and ExecuteWith can overwrite its title and URL before it runs.
 */
#include "FunctionControl.h"

#include "Dialogs.h"
#include "LocalFunctions.h"

int CFunctionControl::RunFunction(JOVFunctionEntry* entry) {
    // A null entry returns 0; otherwise the result comes from the path taken.
    if (!entry) {
        return 0;
    }
    if (entry->type == Type_OpenLocalFunc) {
        return RunLocalFunction(entry);
    }
    return DoHostFunction(entry->name);
}

int CFunctionControl::RunLocalFunction(JOVFunctionEntry* entry) {
    plugin::CFastStateManager* manager = context_.stateManager;
    // Returns 1 even when nothing ran, so a missing state manager reports the same as success.
    if (!entry || !manager) {
        return 1;
    }
    // A copy: a dialog opened below may run functions that change the table.
    const std::wstring name = entry->name;
    const std::wstring url = entry->url;
    // Names the classifier puts under HostFunction are forwarded as non-local entries are.
    switch (plugin::ClassifyLocalFunction(name)) {
        case plugin::LocalFunction::StartFast:
            manager->RequestStart();
            break;
        case plugin::LocalFunction::SpeedTest:
            manager->LaunchSpeedTest(name);
            break;
        case plugin::LocalFunction::StopFast:
            manager->SendStopFast();
            break;
        case plugin::LocalFunction::OpenSystemBox:
            if (context_.frame) {
                context_.frame->ShowSystemBox();
            }
            break;
        case plugin::LocalFunction::OpenLink:
            manager->OpenLink(url);
            break;
        case plugin::LocalFunction::EnterPwd:
            OpenPasswordDialog(context_);
            break;
        case plugin::LocalFunction::YingJiTime:
            OpenEmergencyTimeDialog(context_);
            break;
        case plugin::LocalFunction::MaxRateDialog:
            OpenMaxRateDialog(context_);
            break;
        case plugin::LocalFunction::HostFunction:
            DoHostFunction(name);
            break;
    }
    return 1;
}

int CFunctionControl::ExecuteWith(const std::wstring& name, const std::wstring& title,
                                  const std::wstring& url) {
    JOVFunctionEntry* entry = FindFunction(name);
    if (!entry) {
        return 0;
    }
    // An empty title or URL leaves the stored value alone. A non-empty one is written into the
    // table entry and stays there for later runs.
    if (!title.empty()) {
        entry->title = title;
    }
    if (!url.empty()) {
        entry->url = url;
    }
    return RunFunction(entry);
}

int CFunctionControl::Execute(const std::wstring& name) {
    JOVFunctionEntry* entry = FindFunction(name);
    return entry ? RunFunction(entry) : 0;
}

// Returns 1 whether or not a state manager is present.
int CFunctionControl::DoHostFunction(const std::wstring& name) {
    if (plugin::CFastStateManager* manager = context_.stateManager) {
        manager->DoHostFunction(name);
    }
    return 1;
}
