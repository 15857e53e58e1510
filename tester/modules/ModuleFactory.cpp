#include "modules/ModuleFactory.h"

#include "modules/AllNodesTestSpeed.h"
#include "modules/Authentication.h"
#include "modules/DefaultWebsites.h"
#include "modules/DownloadTestSpeed.h"
#include "modules/EnvironmentReport.h"
#include "modules/GetAllTestSpeedNodes.h"
#include "modules/GetSpeedTestNodes.h"
#include "modules/HttpTestSpeedLevel.h"
#include "modules/LanScan.h"
#include "modules/ModServerBusy.h"
#include "modules/ModUserAuthMode.h"
#include "modules/NetworkConnection.h"
#include "modules/PostSpeedTestResult.h"
#include "modules/ProductStandardRate.h"
#include "modules/SaveHttpSpeedTestResult.h"
#include "modules/SpeedBackground.h"
#include "modules/WebsiteTestSpeed.h"

std::unique_ptr<IModule> CreateModule(int id) {
    switch (id) {
        case 1:
            return std::make_unique<CModUserAuthMode>();
        case 2:
            return std::make_unique<CAuthentication>();
        case 5:
            return std::make_unique<CEnvironmentReport>();
        case 6:
            return std::make_unique<CGetAllTestSpeedNodes>();
        case 7:
            return std::make_unique<CGetSpeedTestNodes>();
        case 8:
            return std::make_unique<CDownloadTestSpeed>();
        case 9:
            return std::make_unique<CPostSpeedTestResult>();
        case 10:
            return std::make_unique<CProductStandardRate>();
        case 11:
            return std::make_unique<CDefaultWebsites>();
        case 12:
            return std::make_unique<CSaveHttpSpeedTestResult>();
        case 13:
            return std::make_unique<CHttpTestSpeedLevel>();
        case 14:
            return std::make_unique<CSpeedBackground>();
        case 15:
            return std::make_unique<CLanScan>();
        case 16:
            return std::make_unique<CNetworkConnection>();
        case 17:
            return std::make_unique<CModServerBusy>();
        case 18:
            return std::make_unique<CAllNodesTestSpeed>();
        case 19:
            return std::make_unique<CWebsiteTestSpeed>();
        default:
            return nullptr;
    }
}
