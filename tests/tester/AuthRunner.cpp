// Runs the identification the way the tester does, for the end-to-end test,
// with an account given on the command line as if typed in: module 2 with
// that account, started twice in a row (the second start must be refused
// while the first request runs). Writes what module 2 kept to
// "auth-result.json" beside itself and ends; gives up after 60 s.
//   AuthRunner.exe [--account=TEXT]
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

#include "app/AppConfig.h"
#include "modules/Authentication.h"
#include "modules/Messages.h"
#include "modules/ModuleManager.h"
#include "modules/ServerApi.h"
#include "modules/TesterModules.h"

namespace {

constexpr UINT_PTR kGiveUpTimer = 1;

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

class Runner : public IEventResponser {
public:
    Runner() : IEventResponser(&hwnd_) {}

    bool Create(const std::wstring& account) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Runner::WndProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"NorvixAuthRunner";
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
        if (!account.empty()) {
            modules_.GetModuleAs<CAuthentication>(MODULE_AUTHENTICATION)->SetTypedAccount(account);
        }
        // The reply can only be taken in by this thread's message loop, so
        // the second start always meets the first request still running.
        first_ = modules_.StartModule(MODULE_AUTHENTICATION);
        second_ = modules_.StartModule(MODULE_AUTHENTICATION);
        ::SetTimer(hwnd_, kGiveUpTimer, 60000, nullptr);
        return true;
    }

    void OnModuleEvent(IModule* module, LPARAM) override {
        if (module->GetModuleId() != MODULE_AUTHENTICATION) {
            return;
        }
        auto* auth = static_cast<CAuthentication*>(module);
        Write("{\"first\":" + std::to_string(static_cast<int>(first_)) +
              ",\"second\":" + std::to_string(static_cast<int>(second_)) +
              ",\"code\":" + std::to_string(auth->GetResultCode()) +
              ",\"account\":" + JsonText(auth->GetAccount()) + "}");
        ::DestroyWindow(hwnd_);
    }

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<Runner*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self) {
            if (msg == tester::EventResponserDispathMsg()) {
                DispatchModuleEvent(self, wp, lp);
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

    void Write(const std::string& json) {
        std::wstring path = GetModuleDirectory() + L"auth-result.json";
        if (FILE* f = _wfopen(path.c_str(), L"wb")) {
            std::fwrite(json.data(), 1, json.size(), f);
            std::fputc('\n', f);
            std::fclose(f);
        }
    }

    HWND hwnd_ = nullptr;
    CModuleManager modules_;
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
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::DispatchMessageW(&msg);
    }
    return 0;
}
