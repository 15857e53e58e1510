/*
 * Maps each module id to a new module: the request modules and modules 17 and 19 get classes of
 * their own, while 8, 14, 15, 16 and 18 share one placeholder that knows only its id and
 * successor. Any other id, including 3, 4 and 20, yields null. The manager uses this function as
 * its factory unless another is set.
 */
#include "modules/ModuleFactory.h"

#include "modules/Authentication.h"
#include "modules/DefaultWebsites.h"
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

// Modules 8, 14, 15, 16 and 18 work through Windows interfaces (downloads,
// ICMP, counters); the program's own factory (CreateTesterModule) makes the
// real ones. Elsewhere the id exists with its kind and successor, and does
// nothing.
class CPlatformThreadModule : public IThreadModule {
public:
    explicit CPlatformThreadModule(int id) : id_(id) {}
    int GetModuleId() const override { return id_; }
    int GetNextModuleId() const override {
        // The placeholder keeps the chain intact: module 8 leads to 9, module 18 leads back to 7,
        // and the others have no successor.
        return id_ == MODULE_DOWNLOAD_TEST    ? MODULE_POST_RESULT
               : id_ == MODULE_ALL_NODES_TEST ? MODULE_SPEED_TEST_NODES
                                              : MODULE_NONE;
    }

private:
    int id_;
};

}  // namespace

// A null answer makes GetModule report that no module exists for the id.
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
        case 8:
        case 14:
        case 15:
        case 16:
        case 18:
            // All five ids share one class; GetModuleId reports the id passed in here.
            return std::make_unique<CPlatformThreadModule>(id);
        case 17:
            return std::make_unique<CModServerBusy>();
        case 19:
            return std::make_unique<CWebsiteTestSpeed>();
        default:
            return nullptr;
    }
}
