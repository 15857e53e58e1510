#include "modules/ProductStandardRate.h"

#include "app/AppConfig.h"
#include "modules/ServerApi.h"

std::wstring CProductStandardRate::GetRequestUrl() {
    return tester::CommandUrl(GetTestSpeedServletUrl(), L"getProductStandardRate");
}
