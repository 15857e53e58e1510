#include "modules/GetSpeedTestNodes.h"

#include "app/AppConfig.h"
#include "modules/ServerApi.h"

int CGetSpeedTestNodes::GetNextModuleId() const {
    return MODULE_DOWNLOAD_TEST;
}

std::wstring CGetSpeedTestNodes::GetRequestUrl() {
    return tester::CommandUrl(GetTestSpeedServletUrl(), L"getTestSpeedNode");
}
