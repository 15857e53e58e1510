// Runs the identification the way the tester does, for the end-to-end test,
// with an account given on the command line as if typed in: module 2 with
// that account, started twice in a row (the second start must be refused
// while the first request runs). Writes what module 2 kept to
// "auth-result.json" beside itself and ends; gives up after 60 s.
//   AuthRunner.exe [--account=TEXT]
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "ModuleRunner.h"
#include "modules/Authentication.h"
#include "modules/ServerApi.h"

namespace {

std::string JsonText(const std::wstring& text) {
    std::string out = "\"";
    for (char c : tester::WideToUtf8(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

class Runner : public ModuleRunner {
public:
    Runner() : ModuleRunner(L"auth-result.json") {}

    bool Create(const std::wstring& account) {
        if (!CreateRunnerWindow(L"NorvixAuthRunner", 60000)) {
            return false;
        }
        if (!account.empty()) {
            modules_.GetModuleAs<CAuthentication>(MODULE_AUTHENTICATION)->SetTypedAccount(account);
        }
        // The reply can only be taken in by this thread's message loop, so
        // the second start always meets the first request still running.
        first_ = modules_.StartModule(MODULE_AUTHENTICATION);
        second_ = modules_.StartModule(MODULE_AUTHENTICATION);
        return true;
    }

    void OnModuleEvent(IModule* module, LPARAM) override {
        if (module->GetModuleId() != MODULE_AUTHENTICATION) {
            return;
        }
        auto* auth = static_cast<CAuthentication*>(module);
        Finish("{\"first\":" + std::to_string(static_cast<int>(first_)) +
               ",\"second\":" + std::to_string(static_cast<int>(second_)) +
               ",\"code\":" + std::to_string(auth->GetResultCode()) +
               ",\"account\":" + JsonText(auth->GetAccount()) + "}");
    }

private:
    StartResult first_ = StartResult::NoModule;
    StartResult second_ = StartResult::NoModule;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::wstring account;
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    for (int i = 1; argv && i < argc; ++i) {
        std::wstring arg = argv[i];
        if (arg.rfind(L"--account=", 0) == 0) {
            account = arg.substr(10);
        }
    }
    ::LocalFree(argv);
    Runner runner;
    if (!runner.Create(account)) {
        return 1;
    }
    return ModuleRunner::RunMessageLoop();
}
