#include "modules/EnvironmentReport.h"

#include "app/AppConfig.h"
#include "modules/ServerApi.h"

int CEnvironmentReport::GetNextModuleId() const {
    return GetResultCode() == RESULT_OK ? MODULE_ALL_SPEED_NODES : MODULE_SPEED_TEST_NODES;
}

std::wstring CEnvironmentReport::GetRequestUrl() {
    return tester::CommandUrl(GetTestSpeedServletUrl(), L"saveEnvironmentPreDetectResult");
}
