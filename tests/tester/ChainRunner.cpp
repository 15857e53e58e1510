// Runs the measurement chain the way the tester's window does, for the
// end-to-end tests: module 14 started, the customer identified (module 2),
// then the chain from the module given on the command line, successors
// started by the window's dispatch, busy answers of module 7 waited for
// with module 17's rules (one-second ticks), until the module given as the
// stop has ended. Writes what the modules kept to "chain-result.json"
// beside itself and ends; gives up after 120 s.
//   ChainRunner.exe START STOP     (e.g. 6 7: latency chain; 7 9: download)
#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "ModuleRunner.h"
#include "app/Log.h"
#include "modules/AllNodesTestSpeed.h"
#include "modules/DownloadTestSpeed.h"
#include "modules/GetAllTestSpeedNodes.h"
#include "modules/GetSpeedTestNodes.h"
#include "modules/JsonText.h"
#include "modules/ModServerBusy.h"
#include "modules/PostSpeedTestResult.h"
#include "modules/ProductStandardRate.h"
#include "modules/ServerApi.h"

namespace {

// Timer id for the one-second busy countdown. It differs from kFinishTimer (2), so OnRunnerMessage
// can tell the two WM_TIMER sources apart by their WPARAM.
constexpr UINT_PTR kBusyTimer = 4097;

// JSON values here hold narrow strings, so every wide text the modules keep goes through this
// UTF-8 conversion before it is stored in out_.
std::string Utf8(const std::wstring& text) {
    return tester::WideToUtf8(text);
}

// Drives one chain on the runner window. Create starts the background and authentication modules.
// OnModuleEventMessage logs each event into out_ and starts successors. A busy reply of the nodes
// module starts a tick-driven countdown that later restarts a module. The finish timer makes
// Report gather what the modules kept and hand it to Finish.
class Runner : public ModuleRunner {
public:
    // The file name is passed to the base, which writes the text Report passes to Finish.
    Runner() : ModuleRunner(L"chain-result.json") {}

    // start_ and stop_ are stored before any module starts, because OnModuleEvent reads them as
    // soon as events arrive. began_ is taken after the window exists, so every event's "ms" counts
    // from that point. Returns false only if the window cannot be made; 120000 is the give-up
    // bound in milliseconds.
    bool Create(int start, int stop) {
        start_ = start;
        stop_ = stop;
        if (!CreateRunnerWindow(L"NorvixChainRunner", 120000)) {
            return false;
        }
        began_ = std::chrono::steady_clock::now();
        modules_.StartModule(MODULE_SPEED_BACKGROUND);
        modules_.StartModule(MODULE_AUTHENTICATION);
        return true;
    }

    // Every event is appended to out_["events"] before any branching, so the log also holds
    // authentication and busy events. Authentication only starts the chain. A nodes reply is
    // either handled as busy or reported to the busy module as another reply. Any module can arm
    // the finish timer once it is the stop module.
    void OnModuleEvent(IModule* module, LPARAM) override {
        int id = module->GetModuleId();
        int code = module->GetResultCode();
        Json::Value event(Json::objectValue);
        event["id"] = id;
        event["code"] = code;
        event["ms"] =
            static_cast<Json::Int64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - began_)
                                         .count());
        // Only the download module's steps are read; the cast relies on the id matching that
        // module type.
        if (id == MODULE_DOWNLOAD_TEST) {
            event["steps"] = static_cast<CDownloadTestSpeed*>(module)->GetStepsDone();
        }
        out_["events"].append(event);
        // started_ makes the chain start only on the first authentication event; later ones are
        // logged and ignored.
        if (id == MODULE_AUTHENTICATION) {
            if (!started_) {
                started_ = true;
                modules_.StartModule(start_);
            }
            return;
        }
        if (id == MODULE_SPEED_TEST_NODES) {
            auto* busy = modules_.GetModuleAs<CModServerBusy>(MODULE_SERVER_BUSY);
            // A busy nodes reply returns here, so it can never reach the stop check below, even
            // when the stop module is the nodes module.
            if (code == RESULT_SYSTEM_BUSY) {
                OnBusy(static_cast<CGetSpeedTestNodes*>(module), busy);
                return;
            }
            busy->OnOtherReply();
        }
        // Any final code counts, success or failure. For example, with arguments 7 9, module 9
        // reporting RESULT_OK arms the 1.5 s finish timer.
        if (id == stop_ && code != RESULT_IN_PROGRESS) {
            // Let queued events of the run arrive first (a late progress
            // event must not start anything).
            ::SetTimer(hwnd_, kFinishTimer, 1500, nullptr);
        }
    }

private:
    // Finish timer id; it fires once, after a stop result or a give-up.
    static constexpr UINT_PTR kFinishTimer = 2;

    // As the window's dispatch, except that the chain ends at the stop module.
    void OnModuleEventMessage(WPARAM wp, LPARAM lp) override {
        // TakeModuleEvent maps the WPARAM to its module; null means there is nothing to dispatch.
        // The event is logged first, then a successor is chosen. Successors start only after
        // RESULT_OK or RESULT_OK_GUEST and never after the stop module, so with 6 7 the chain ends
        // at module 7. Each started successor id is kept in out_["successors"].
        IModule* module = modules_.TakeModuleEvent(wp);
        if (!module) {
            return;
        }
        OnModuleEvent(module, lp);
        int code = module->GetResultCode();
        if (module->GetModuleId() != stop_ && (code == RESULT_OK || code == RESULT_OK_GUEST)) {
            int next = GetNextModule(module);
            if (next != MODULE_NONE) {
                out_["successors"].append(next);
                modules_.StartModule(next);
            }
        }
    }

    // Logs the server's wait seconds. If the busy module answers GiveUp, no countdown starts and
    // the finish timer ends the run. Otherwise the countdown starts from the server's wait, the
    // busy count and start text are logged, and a 1 s timer drives the ticks.
    void OnBusy(CGetSpeedTestNodes* nodes, CModServerBusy* busy) {
        Json::Value wait(Json::objectValue);
        wait["seconds"] = nodes->GetWaitSeconds();
        if (busy->OnBusyReply(MODULE_SPEED_TEST_NODES) == CModServerBusy::BusyAction::GiveUp) {
            wait["gaveUp"] = true;
            out_["busy"].append(wait);
            ::SetTimer(hwnd_, kFinishTimer, 1500, nullptr);
            return;
        }
        wait["count"] = busy->GetBusyCount();
        countdown_.Start(nodes->GetWaitSeconds());
        wait["text"] = Utf8(BusyStartText());
        out_["busy"].append(wait);
        ::SetTimer(hwnd_, kBusyTimer, 1000, nullptr);
    }

    // Returns true for the timers it handles; anything else returns false and is left to the base
    // class.
    bool OnRunnerMessage(UINT msg, WPARAM wp, LPARAM) override {
        if (msg != WM_TIMER) {
            return false;
        }
        if (wp == kBusyTimer) {
            // Each tick logs the remaining-time text. When the countdown is over, the timer is
            // killed first so no further tick fires, then the module the busy module names for
            // restart is started again.
            bool over = countdown_.Tick();
            out_["ticks"].append(Utf8(BusyCountdownText(countdown_.Remaining())));
            if (over) {
                ::KillTimer(hwnd_, kBusyTimer);
                auto* busy = modules_.GetModuleAs<CModServerBusy>(MODULE_SERVER_BUSY);
                modules_.StartModule(busy->GetRestartId());
            }
            return true;
        }
        if (wp == kFinishTimer) {
            ::KillTimer(hwnd_, kFinishTimer);
            Report();
            return true;
        }
        return false;
    }

    // Each block reads a module only if FindModuleAs finds it, so modules the chain never reached
    // add no keys to the result.
    void Report() {
        if (auto* all = modules_.FindModuleAs<CGetAllTestSpeedNodes>(MODULE_ALL_SPEED_NODES)) {
            out_["rule"] = Utf8(all->GetRule());
            out_["candidates"] = static_cast<int>(all->GetCandidates().size());
        }
        if (auto* probe = modules_.FindModuleAs<CAllNodesTestSpeed>(MODULE_ALL_NODES_TEST)) {
            out_["pingForm"] = probe->IsPingForm();
            for (const auto& r : probe->GetPingResults()) {
                Json::Value item(Json::objectValue);
                item["address"] = Utf8(r.address);
                item["echoMs"] = r.echoMs;
                item["replied"] = r.replied;
                out_["ping"].append(item);
            }
        }
        if (auto* nodes = modules_.FindModuleAs<CGetSpeedTestNodes>(MODULE_SPEED_TEST_NODES)) {
            out_["nodesCode"] = nodes->GetResultCode();
            out_["testSpeedTimes"] = nodes->GetTestSpeedTimes();
            out_["nodes"] = static_cast<int>(nodes->GetNodes().size());
        }
        if (auto* download = modules_.FindModuleAs<CDownloadTestSpeed>(MODULE_DOWNLOAD_TEST)) {
            out_["duration"] = download->GetDuration();
            for (const auto& step : download->GetMeter().Steps()) {
                Json::Value item(Json::objectValue);
                item["step"] = step.step;
                item["total"] = static_cast<Json::Int64>(step.total);
                item["delta"] = static_cast<Json::Int64>(step.delta);
                out_["steps"].append(item);
            }
            for (const auto& c : download->GetMeter().Connections()) {
                Json::Value item(Json::objectValue);
                item["nodeId"] = Utf8(c.nodeId);
                for (const auto& s : c.samples) {
                    item["totals"].append(static_cast<Json::Int64>(s.total));
                    item["deltas"].append(static_cast<Json::Int64>(s.delta));
                }
                out_["connections"].append(item);
            }
        }
        if (auto* post = modules_.FindModuleAs<CPostSpeedTestResult>(MODULE_POST_RESULT)) {
            const auto& v = post->GetVerdict();
            Json::Value verdict(Json::objectValue);
            verdict["code"] = post->GetResultCode();
            verdict["testspeedResult"] = Utf8(v.testspeedResult);
            verdict["resultId"] = Utf8(v.resultId);
            verdict["isStandards"] = v.isStandards;
            verdict["downRateAvg"] = v.downRateAvg;
            verdict["downRateTop"] = v.downRateTop;
            verdict["rate_avg"] = v.rateAvg;
            verdict["rate_top"] = v.rateTop;
            verdict["inComplaint"] = Utf8(v.inComplaint);
            verdict["upRateTop"] = v.upRateTop;
            verdict["upRateAvg"] = v.upRateAvg;
            out_["verdict"] = verdict;
        }
        if (auto* rates = modules_.FindModuleAs<CProductStandardRate>(MODULE_STANDARD_RATE)) {
            out_["productsCode"] = rates->GetResultCode();
            for (const auto& [desc, name] : rates->GetProducts()) {
                Json::Value item(Json::objectValue);
                item["desc"] = Utf8(desc);
                item["name"] = Utf8(name);
                out_["products"].append(item);
            }
        }
        // FILETIME counts 100-ns units, so dividing by 10000 gives milliseconds. For example,
        // 15,625,000 units becomes 1562 ms after integer division. Kernel and user time are summed
        // into one CPU figure.
        FILETIME created, exited, kernel, user;
        if (::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) {
            auto ms = [](const FILETIME& t) {
                return static_cast<Json::Int64>(
                    ((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
                    10000);
            };
            out_["cpuMs"] = ms(kernel) + ms(user);
        }
        std::string text = tester::CompactJson(out_);
        text.pop_back();  // Finish adds the line feed
        Finish(text);
    }

    // Module ids from the command line: where the chain begins and where it ends.
    int start_ = 0;
    int stop_ = 0;
    // Guards the single start of the chain on authentication.
    bool started_ = false;
    std::chrono::steady_clock::time_point began_;
    // Countdown state shared between OnBusy, which starts it, and the busy timer, which ticks it.
    CBusyCountdown countdown_;
    // Accumulates every event, successor, busy wait, tick and module result until Report
    // serialises it.
    Json::Value out_{Json::objectValue};
};

}  // namespace

// Exit code 2 means fewer than two arguments, and 1 means the window could not be made. Otherwise
// the message loop's result is returned. _wtoi yields 0 for text that is not a number. argv is
// freed right after parsing, since only the two integers are kept.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || argc < 3) {
        return 2;
    }
    int start = _wtoi(argv[1]);
    int stop = _wtoi(argv[2]);
    ::LocalFree(argv);
    // Logging starts, with the configured threshold, before any module runs.
    tester::StartLogging();
    tester::SetLogThreshold(tester::ConfiguredLogLevel());
    Runner runner;
    if (!runner.Create(start, stop)) {
        return 1;
    }
    return ModuleRunner::RunMessageLoop();
}
