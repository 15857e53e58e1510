// Turns clicks on skinned controls into the plug-in's local functions or a
// "DoFunction" request to the host.
#pragma once

#include <string>

#include "JOVFunctionControl.h"
#include "PaneContext.h"

class CFunctionControl : public CJOVFunctionControl {
public:
    explicit CFunctionControl(const plugin::PaneContext& context) : context_(context) {}

    int RunFunction(JOVFunctionEntry* entry) override;
    int RunLocalFunction(JOVFunctionEntry* entry) override;
    int ExecuteWith(const std::wstring& name, const std::wstring& title,
                    const std::wstring& url) override;
    int Execute(const std::wstring& name) override;
    int DoHostFunction(const std::wstring& name);

private:
    const plugin::PaneContext& context_;
};
