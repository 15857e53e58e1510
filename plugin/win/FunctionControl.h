// Turns clicks on skinned controls into the plug-in's local functions or a
// "DoFunction" request to the host.
#pragma once

#include <string>

#include "controls/JOVFunctionControl.h"

class CFunctionControl : public CJOVFunctionControl {
public:
    int RunFunction(JOVFunctionEntry* entry) override;
    int RunLocalFunction(JOVFunctionEntry* entry) override;
    int ExecuteWith(const std::wstring& name, const std::wstring& title,
                    const std::wstring& url) override;
    int Execute(const std::wstring& name) override;
    int DoHostFunction(const std::wstring& name);
};
