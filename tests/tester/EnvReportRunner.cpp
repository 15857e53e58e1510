// Runs the environment report the way the tester does, for the end-to-end
// test: the program's module factory, modules 14, 15 and 16 started at once,
// the customer identified (module 2), and module 5 sent once the first
// program list and the LAN scan are in. Writes what module 5 kept to
// "envreport-result.json" beside itself and ends; gives up after 90 s.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/AppConfig.h"
#include "modules/EnvironmentReport.h"
#include "modules/LanScan.h"
#include "modules/Messages.h"
#include "modules/ModuleManager.h"
#include "modules/NetworkConnection.h"
#include "modules/ServerApi.h"
#include "modules/TesterModules.h"

namespace {

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT_PTR kGiveUpTimer = 2;

class Runner : public IEventResponser {
public:
    Runner() : IEventResponser(&hwnd_) {}

    bool Create() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Runner::WndProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"NorvixEnvReportRunner";
        ::RegisterClassW(&wc);
        hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  wc.hInstance, nullptr);
        if (!hwnd_) {
            return false;
        }
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        modules_.SetModuleFactory(&CreateTesterModule);
        modules_.SetEventResponser(this);
        modules_.SetCreateOnDemand(true);
        modules_.StartModule(MODULE_SPEED_BACKGROUND);
        modules_.GetModuleAs<CLanScan>(MODULE_LAN_SCAN)->SetNotifyWindow(hwnd_);
        modules_.StartModule(MODULE_LAN_SCAN);
        modules_.GetModuleAs<CNetworkConnection>(MODULE_NETWORK_CONNECTION)->SetNotifyWindow(hwnd_);
        modules_.StartModule(MODULE_NETWORK_CONNECTION);
        modules_.StartModule(MODULE_AUTHENTICATION);
        ::SetTimer(hwnd_, kPollTimer, 200, nullptr);
        ::SetTimer(hwnd_, kGiveUpTimer, 90000, nullptr);
        return true;
    }

    void OnModuleEvent(IModule* module, LPARAM) override {
        if (module->GetModuleId() == MODULE_AUTHENTICATION) {
            authenticated_ = true;
        } else if (module->GetModuleId() == MODULE_ENVIRONMENT_REPORT) {
            auto* report = static_cast<CEnvironmentReport*>(module);
            Write("{\"code\":" + std::to_string(report->GetResultCode()) + ",\"id\":\"" +
                  tester::WideToUtf8(report->GetEnvironmentPreDetectId()) +
                  "\",\"next\":" + std::to_string(report->GetNextModuleId()) +
                  ",\"programs\":" + std::to_string(programsAtSend_) +
                  ",\"devices\":" + std::to_string(report->GetDevices()) + "}");
            ::DestroyWindow(hwnd_);
        }
    }

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<Runner*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self) {
            if (msg == tester::EventResponserDispathMsg()) {
                // As the tester's window does, without starting successors.
                if (IModule* module = self->modules_.TakeModuleEvent(wp)) {
                    self->OnModuleEvent(module, lp);
                }
                return 0;
            }
            if (msg == tester::NetworkProgramUpdateMsg()) {
                self->programsListed_ = true;
                return 0;
            }
            if (msg == WM_TIMER && wp == kPollTimer) {
                self->MaybeSend();
                return 0;
            }
            if (msg == WM_TIMER && wp == kGiveUpTimer) {
                self->Write("{\"error\":\"timeout\"}");
                ::DestroyWindow(hwnd);
                return 0;
            }
            if (msg == WM_DESTROY) {
                ::PostQuitMessage(0);
                return 0;
            }
        }
        return ::DefWindowProcW(hwnd, msg, wp, lp);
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

    void Write(const std::string& json) {
        std::wstring path = GetModuleDirectory() + L"envreport-result.json";
        if (FILE* f = _wfopen(path.c_str(), L"wb")) {
            std::fwrite(json.data(), 1, json.size(), f);
            std::fputc('\n', f);
            std::fclose(f);
        }
    }

    HWND hwnd_ = nullptr;
    CModuleManager modules_;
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
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::DispatchMessageW(&msg);
    }
    return 0;
}
