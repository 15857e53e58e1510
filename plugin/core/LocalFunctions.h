// What a "Type_OpenLocalFunc" entry of the function table does, by its name
// (compared ignoring case, first match wins).
#pragma once

#include <string_view>

namespace plugin {

enum class LocalFunction {
    StartFast,
    SpeedTest,  // Open_SpeedTestFlex / Open_SpeedTestDll / Open_SpeedTestExe
    StopFast,
    OpenSystemBox,
    OpenLink,  // JOV_OpenLink with the entry's url
    EnterPwd,
    YingJiTime,
    MaxRateDialog,
    HostFunction,  // anything else: DoFunction with the entry's name
};

LocalFunction ClassifyLocalFunction(std::wstring_view name);

}  // namespace plugin
