#include "modules/GetAllTestSpeedNodes.h"

#include "app/AppConfig.h"
#include "modules/ServerApi.h"

int CGetAllTestSpeedNodes::GetNextModuleId() const {
    return GetResultCode() == RESULT_OK ? MODULE_ALL_NODES_TEST : MODULE_NONE;
}

std::wstring CGetAllTestSpeedNodes::GetRequestUrl() {
    return tester::CommandUrl(GetTestSpeedServletUrl(), L"getAllTestSpeedNode");
}
