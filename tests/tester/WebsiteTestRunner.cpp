// Runs the website test the way the tester does, for the end-to-end test,
// and writes what it saw to "website-result.json" beside itself.
//
//   WebsiteTestRunner chain [--user URL]...
//     module 11 (the default sites), the user's sites added, then module 13,
//     whose successors 19 and 12 follow through the window's dispatch. Ends
//     2 s after module 12's first event (so a second start would show).
//   WebsiteTestRunner engine [--limit MS] URL...
//     the timing engine on its own as the latency test uses it: all targets
//     at once, each cut after its headers, under the overall limit.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "ModuleRunner.h"
#include "modules/DefaultWebsites.h"
#include "modules/HttpTestSpeedLevel.h"
#include "modules/HttpTimingTransport.h"
#include "modules/JsonText.h"
#include "modules/ServerApi.h"
#include "modules/WebsiteTestSpeed.h"

namespace {

// The timer that ends chain mode; OnRunnerMessage matches this id.
constexpr UINT_PTR kEndTimer = 1;
// Posted from the engine's progress callback so that FinishEngine, which destroys the engine, runs
// from the message loop after the callback has returned.
const UINT kEngineDone = WM_APP + 1;

// Flattens one timing record into a JSON object, together with the url it timed.
Json::Value RecordJson(const HttpTimingRecord& r, const std::wstring& target) {
    Json::Value v(Json::objectValue);
    v["index"] = r.index;
    v["target"] = tester::WideToUtf8(target);
    v["status"] = r.status;
    v["failed"] = r.failed;
    v["timedOut"] = r.timedOut;
    v["resolve"] = r.resolveTime;
    v["connect"] = r.connectTime;
    v["first"] = r.firstPacketTime;
    v["transfer"] = r.transferTime;
    v["response"] = r.responseTime;
    v["siteIp"] = tester::WideToUtf8(r.siteIp);
    return v;
}

std::string Line(const Json::Value& v) {
    std::string text = tester::CompactJson(v);
    text.pop_back();
    return text;
}

// The first argument chooses the mode. In engine mode CHttpTestSpeed times the targets and reports
// through IHttpSpeedTestNotify. In chain mode module 11 is started and ModuleRunner's events drive
// the rest. Both modes end with a single call to Finish carrying one JSON line.
class Runner : public ModuleRunner, private IHttpSpeedTestNotify {
public:
    Runner() : ModuleRunner(L"website-result.json") {}

    bool Create(const std::vector<std::wstring>& args) {
        // The window must exist before either mode starts, because results come back as messages
        // and timers on hwnd_. An empty argument list is refused.
        if (!CreateRunnerWindow(L"NorvixWebsiteTestRunner", 90000) || args.empty()) {
            return false;
        }
        int limit = CHttpTestSpeed::kDefaultLimitMs;
        // A flag takes the next argument as its value. A flag with no value after it, and any
        // other word, becomes a target. --limit goes through std::stoi, which throws on text that
        // is not a number.
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == L"--user" && i + 1 < args.size()) {
                userSites_.push_back(args[++i]);
            } else if (args[i] == L"--limit" && i + 1 < args.size()) {
                limit = std::stoi(args[++i]);
            } else {
                targets_.push_back(args[i]);
            }
        }
        if (args[0] == L"engine") {
            engine_ = std::make_unique<CHttpTestSpeed>(CreateHttpTimingTransport());
            engine_->SetNotify(this);
            engine_->SetLimitMs(limit);
            for (const auto& t : targets_) {
                engine_->AddTarget(t);
            }
            // If Start refuses, no progress callback will come, so the results are written at
            // once.
            if (!engine_->Start()) {
                FinishEngine();
            }
            return true;
        }
        // Only module 11 is started here; everything else follows from OnModuleEvent.
        return modules_.StartModule(MODULE_DEFAULT_WEBSITES) == StartResult::Started;
    }

    // Each event is logged as [id, code, extra]. After 11, the user's sites are added before 13
    // starts, so 19 times them as well. A failed 13 ends the chain at once.
    void OnModuleEvent(IModule* module, LPARAM extra) override {
        Json::Value event(Json::arrayValue);
        event.append(module->GetModuleId());
        event.append(module->GetResultCode());
        event.append(static_cast<Json::Int64>(extra));
        events_.append(event);
        switch (module->GetModuleId()) {
            case MODULE_DEFAULT_WEBSITES: {
                auto* sites = static_cast<CDefaultWebsites*>(module);
                for (const auto& url : userSites_) {
                    sites->AddUserWebsite(url);
                }
                modules_.StartModule(MODULE_HTTP_SPEED_LEVEL);
                break;
            }
            case MODULE_HTTP_SPEED_LEVEL:
                if (module->GetResultCode() != RESULT_OK) {
                    FinishChain();
                }
                break;
            case MODULE_SAVE_HTTP_RESULT:
                ::SetTimer(hwnd_, kEndTimer, 2000, nullptr);
                break;
            default:
                break;
        }
    }

private:
    // The done message is posted on the finish that brings the finished count up to the target
    // count.
    int OnTestProgress(const HttpTimingRecord& record, const std::wstring&) override {
        if (record.status == TIMING_FINISHED &&
            engine_->GetFinishedCount() >= engine_->GetTargetCount()) {
            ::PostMessageW(hwnd_, kEngineDone, 0, 0);
        }
        return 1;
    }

    bool OnRunnerMessage(UINT msg, WPARAM wp, LPARAM) override {
        // The timer is killed first so that it finishes the chain only once.
        if (msg == WM_TIMER && wp == kEndTimer) {
            ::KillTimer(hwnd_, kEndTimer);
            FinishChain();
            return true;
        }
        if (msg == kEngineDone) {
            FinishEngine();
            return true;
        }
        return false;
    }

    // Every target's record is read before engine_.reset() destroys the engine that owns them.
    void FinishEngine() {
        Json::Value out(Json::objectValue);
        Json::Value records(Json::arrayValue);
        for (int i = 0; i < engine_->GetTargetCount(); ++i) {
            records.append(RecordJson(engine_->GetResult(i), engine_->GetTarget(i)));
        }
        out["records"] = records;
        out["finished"] = engine_->GetFinishedCount();
        engine_.reset();
        Finish(Line(out));
    }

    // Records appear only when module 19 is registered. levelId is worked out here from
    // responseTime with module 13's table, and is empty without it.
    void FinishChain() {
        Json::Value out(Json::objectValue);
        out["events"] = events_;
        if (auto* timing = modules_.FindModuleAs<CWebsiteTestSpeed>(MODULE_WEBSITE_TEST)) {
            Json::Value records(Json::arrayValue);
            std::vector<WebsiteRecord> sites = timing->GetTimedSites();
            auto* levels = modules_.FindModuleAs<CHttpTestSpeedLevel>(MODULE_HTTP_SPEED_LEVEL);
            for (std::size_t i = 0; i < sites.size(); ++i) {
                HttpTimingRecord r = timing->GetResult(static_cast<int>(i));
                Json::Value v = RecordJson(r, sites[i].url);
                v["siteId"] = tester::WideToUtf8(sites[i].id);
                v["levelId"] = tester::WideToUtf8(levels ? levels->GetLevelId(r.responseTime) : L"");
                records.append(v);
            }
            out["records"] = records;
        }
        Finish(Line(out));
    }

    std::vector<std::wstring> userSites_;
    std::vector<std::wstring> targets_;
    std::unique_ptr<CHttpTestSpeed> engine_;
    Json::Value events_{Json::arrayValue};
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    // argv[0] is the program path, which the loop skips. A null argv leaves args empty. The array
    // is freed with LocalFree once its strings are copied.
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::vector<std::wstring> args;
    for (int i = 1; argv && i < argc; ++i) {
        args.push_back(argv[i]);
    }
    ::LocalFree(argv);
    Runner runner;
    if (!runner.Create(args)) {
        return 1;
    }
    return ModuleRunner::RunMessageLoop();
}
