#include "modules/PostSpeedTestResult.h"

#include "app/AppConfig.h"
#include "modules/ServerApi.h"

std::wstring CPostSpeedTestResult::GetRequestUrl() {
    return tester::CommandUrl(GetTestSpeedServletUrl(), L"saveTestSpeed");
}
