#include "modules/SaveHttpSpeedTestResult.h"

#include "app/AppConfig.h"
#include "modules/ServerApi.h"

std::wstring CSaveHttpSpeedTestResult::GetRequestUrl() {
    return tester::CommandUrl(GetHttpTestSpeedServletUrl(), L"saveHttpTestSpeed");
}
