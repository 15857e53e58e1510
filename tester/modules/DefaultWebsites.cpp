#include "modules/DefaultWebsites.h"

#include "app/AppConfig.h"
#include "modules/ServerApi.h"

std::wstring CDefaultWebsites::GetRequestUrl() {
    return tester::CommandUrl(GetHttpTestSpeedServletUrl(), L"getDefaultWebsites");
}
