// Runs the environment report the way the tester does, for the end-to-end
// test: the program's module factory, modules 14, 15 and 16 started at once,
// the customer identified (module 2), and module 5 sent once the first
// program list and the LAN scan are in. Writes what module 5 kept to
// "envreport-result.json" beside itself and ends; gives up after 90 s.
#include <windows.h>

#include <string>

#include "ModuleRunner.h"
#include "modules/EnvironmentReport.h"
#include "modules/LanScan.h"
#include "modules/NetworkConnection.h"
#include "modules/ServerApi.h"

namespace {

constexpr UINT_PTR kPollTimer = 1;

class Runner : public ModuleRunner {
public:
    Runner() : ModuleRunner(L"envreport-result.json") {}

    bool Create() {
        if (!CreateRunnerWindow(L"NorvixEnvReportRunner", 90000)) {
            return false;
        }
        modules_.StartModule(MODULE_SPEED_BACKGROUND);
        modules_.StartModule(MODULE_LAN_SCAN);
        modules_.StartModule(MODULE_NETWORK_CONNECTION);
        modules_.StartModule(MODULE_AUTHENTICATION);
        ::SetTimer(hwnd_, kPollTimer, 200, nullptr);
        return true;
    }

    void OnModuleEvent(IModule* module, LPARAM) override {
        if (module->GetModuleId() == MODULE_AUTHENTICATION) {
            authenticated_ = true;
        } else if (module->GetModuleId() == MODULE_ENVIRONMENT_REPORT) {
            auto* report = static_cast<CEnvironmentReport*>(module);
            Finish("{\"code\":" + std::to_string(report->GetResultCode()) + ",\"id\":\"" +
                   tester::WideToUtf8(report->GetEnvironmentPreDetectId()) +
                   "\",\"next\":" + std::to_string(report->GetNextModuleId()) +
                   ",\"programs\":" + std::to_string(programsAtSend_) +
                   ",\"devices\":" + std::to_string(report->GetDevices()) + "}");
        }
    }

private:
    // As the tester's window does, without starting successors.
    void OnModuleEventMessage(WPARAM wp, LPARAM lp) override {
        EnvironmentNotice notice;
        switch (modules_.TakeNotice(wp, &notice)) {
            case CModuleTable::NoticeArrival::Taken:
                if (notice.kind == EnvironmentNotice::Kind::Programs) {
                    programsListed_ = true;
                }
                return;
            case CModuleTable::NoticeArrival::Dropped:
                return;
            case CModuleTable::NoticeArrival::None:
                break;
        }
        if (IModule* module = modules_.TakeModuleEvent(wp)) {
            OnModuleEvent(module, lp);
        }
    }

    bool OnRunnerMessage(UINT msg, WPARAM wp, LPARAM) override {
        if (msg == WM_TIMER && wp == kPollTimer) {
            MaybeSend();
            return true;
        }
        return false;
    }

    void MaybeSend() {
        auto* scan = modules_.FindModuleAs<CLanScan>(MODULE_LAN_SCAN);
        if (sent_ || !authenticated_ || !programsListed_ || !scan || scan->IsScanning()) {
            return;
        }
        sent_ = true;
        programsAtSend_ =
            modules_.FindModuleAs<CNetworkConnection>(MODULE_NETWORK_CONNECTION)->GetProgramCount();
        modules_.StartModule(MODULE_ENVIRONMENT_REPORT);
    }

    bool authenticated_ = false;
    bool programsListed_ = false;
    bool sent_ = false;
    int programsAtSend_ = 0;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    Runner runner;
    if (!runner.Create()) {
        return 1;
    }
    return ModuleRunner::RunMessageLoop();
}
