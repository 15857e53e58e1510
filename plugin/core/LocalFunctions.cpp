/*
 * Maps a function-table entry name to the local action the plug-in takes for it, by a linear scan
 * of a fixed name table compared ignoring case; any name not in the table falls through to the
 * host.
 */
#include "LocalFunctions.h"

#include "HostProtocol.h"

namespace plugin {

LocalFunction ClassifyLocalFunction(std::wstring_view name) {
    struct Entry {
        const wchar_t* name;
        LocalFunction kind;
    };
    static const Entry kTable[] = {
        {L"JOV_Fast_StartFast", LocalFunction::StartFast},
        {L"Open_SpeedTestFlex", LocalFunction::SpeedTest},
        {L"Open_SpeedTestDll", LocalFunction::SpeedTest},
        {L"Open_SpeedTestExe", LocalFunction::SpeedTest},
        {L"JOV_Fast_StopFast", LocalFunction::StopFast},
        {L"JOV_Fast_Open_SystemBox", LocalFunction::OpenSystemBox},
        {L"Query_FastDetail", LocalFunction::OpenLink},
        {L"JOV_Fast_KF", LocalFunction::OpenLink},
        {L"Query_LanInfo", LocalFunction::OpenLink},
        {L"QuestionBack", LocalFunction::OpenLink},
        {L"Open_GetTime", LocalFunction::OpenLink},
        {L"JOV_Fast_Open_Recharge", LocalFunction::OpenLink},
        {L"JOV_Fast_EnterPwd", LocalFunction::EnterPwd},
        {L"Open_YingJiTime", LocalFunction::YingJiTime},
        {L"Open_RealRateIsMaxRateDlg", LocalFunction::MaxRateDialog},
        {L"Open_XLFC", LocalFunction::OpenLink},
        {L"Open_RXZJ", LocalFunction::OpenLink},
    };
    // A lookup walks at most the 17 entries; e.g. "open_getTIME" matches Open_GetTime and yields
    // OpenLink.
    for (const auto& entry : kTable) {
        if (EqualsNoCase(name, entry.name)) {
            return entry.kind;
        }
    }
    // An empty or unlisted name ends here as HostFunction.
    return LocalFunction::HostFunction;
}

}  // namespace plugin
