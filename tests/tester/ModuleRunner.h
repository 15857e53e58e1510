// The frame of the module runners of the end-to-end tests (AuthRunner,
// EnvReportRunner): a message-only window that takes module events in as the
// tester's window does, a module manager with the program's module factory,
// a time after which the runner gives up, and one JSON line written beside
// the program as its result.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "app/AppConfig.h"
#include "modules/Messages.h"
#include "modules/ModuleManager.h"
#include "modules/TesterModules.h"

class ModuleRunner : public IEventResponser {
public:
    explicit ModuleRunner(const wchar_t* resultFile) : resultFile_(resultFile) {}
    ModuleRunner(const ModuleRunner&) = delete;
    ModuleRunner& operator=(const ModuleRunner&) = delete;
    ~ModuleRunner() override = default;

    HWND GetEventWindow() const override { return hwnd_; }

    // The window and the manager; the runner gives up after giveUpMs.
    bool CreateRunnerWindow(const wchar_t* className, UINT giveUpMs) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &ModuleRunner::WndProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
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
        ::SetTimer(hwnd_, kGiveUpTimer, giveUpMs, nullptr);
        return true;
    }

    static int RunMessageLoop() {
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            ::DispatchMessageW(&msg);
        }
        return 0;
    }

protected:
    // Writes the result line and ends the runner.
    void Finish(const std::string& json) {
        std::wstring path = GetModuleDirectory() + resultFile_;
        if (FILE* f = _wfopen(path.c_str(), L"wb")) {
            std::fwrite(json.data(), 1, json.size(), f);
            std::fputc('\n', f);
            std::fclose(f);
        }
        ::DestroyWindow(hwnd_);
    }

    // A module event arrived (the tester's window dispatches it alike).
    virtual void OnModuleEventMessage(WPARAM wp, LPARAM lp) {
        DispatchModuleEvent(modules_, wp, lp);
    }
    // Other messages of the runner's own; true when handled.
    virtual bool OnRunnerMessage(UINT, WPARAM, LPARAM) { return false; }

    HWND hwnd_ = nullptr;
    CModuleManager modules_;

private:
    static constexpr UINT_PTR kGiveUpTimer = 0x4E56;

    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<ModuleRunner*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self) {
            if (msg == tester::EventResponserDispathMsg()) {
                self->OnModuleEventMessage(wp, lp);
                return 0;
            }
            if (msg == WM_TIMER && wp == kGiveUpTimer) {
                self->Finish("{\"error\":\"timeout\"}");
                return 0;
            }
            if (msg == WM_DESTROY) {
                ::PostQuitMessage(0);
                return 0;
            }
            if (self->OnRunnerMessage(msg, wp, lp)) {
                return 0;
            }
        }
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    }

    const wchar_t* resultFile_;
};
