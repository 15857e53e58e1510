#include "modules/HttpTestSpeedLevel.h"

#include "app/AppConfig.h"
#include "modules/ServerApi.h"

int CHttpTestSpeedLevel::GetNextModuleId() const {
    return MODULE_WEBSITE_TEST;
}

std::wstring CHttpTestSpeedLevel::GetRequestUrl() {
    return tester::CommandUrl(GetHttpTestSpeedServletUrl(), L"getTestSpeedLevel");
}
