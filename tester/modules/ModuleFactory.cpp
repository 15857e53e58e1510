#include "modules/ModuleFactory.h"

#include "modules/AllNodesTestSpeed.h"
#include "modules/Authentication.h"
#include "modules/DefaultWebsites.h"
#include "modules/DownloadTestSpeed.h"
#include "modules/EnvironmentReport.h"
#include "modules/GetAllTestSpeedNodes.h"
#include "modules/GetSpeedTestNodes.h"
#include "modules/HttpTestSpeedLevel.h"
#include "modules/ModServerBusy.h"
#include "modules/ModUserAuthMode.h"
#include "modules/PostSpeedTestResult.h"
#include "modules/ProductStandardRate.h"
#include "modules/SaveHttpSpeedTestResult.h"
#include "modules/WebsiteTestSpeed.h"

namespace {

// Modules 14, 15 and 16 watch the system through Windows interfaces; the
// program's own factory (CreateTesterModule) makes the real ones. Elsewhere
// the id exists with its kind and successor, and does nothing.
class CPlatformThreadModule : public IThreadModule {
public:
    explicit CPlatformThreadModule(int id) : id_(id) {}
    int GetModuleId() const override { return id_; }

private:
    int id_;
};

}  // namespace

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
        case 15:
        case 16:
            return std::make_unique<CPlatformThreadModule>(id);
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
