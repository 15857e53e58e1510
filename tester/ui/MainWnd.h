// The tester's one window. Until the page flow arrives it shows a plain first
// page; it already owns the host handshake and the start of the test.
#pragma once

#include <windows.h>

#include <string>

#include "modules/EventResponser.h"
#include "modules/ModuleManager.h"

class CMainWnd : public IEventResponser {
public:
    static constexpr int kWidth = 623;
    static constexpr int kHeight = 543;
    static constexpr int kCaptionHeight = 95;
    static constexpr wchar_t kTitle[] = L"Norvix宽带测速器";

    CMainWnd() : IEventResponser(&hwnd_) {}
    CMainWnd(const CMainWnd&) = delete;
    CMainWnd& operator=(const CMainWnd&) = delete;

    // Creates the top-level window with the tester's title and style.
    HWND Create(HINSTANCE instance);
    void CenterWindow();
    void SetIcon(HINSTANCE instance, int resourceId);
    HWND GetHWND() const { return hwnd_; }

    void OnModuleEvent(IModule* module, LPARAM extra) override;

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);

    // The window is built: run the start-up handshake with the host.
    void OnWindowInit();
    // Modules 14, 15 and 16: background monitor, LAN scan, network programs.
    void StartEnvironmentModules();
    // The host lets the tester go ahead (at once or by "SpeedStatus").
    void BeginTest();
    void ShowUserInfo();
    void SetPageText(const std::wstring& text);
    void Paint(HDC dc) const;
    RECT CloseButtonRect() const;

    HWND hwnd_ = nullptr;
    // Declared after hwnd_ and destroyed first: stops every request and
    // module while the window object is still whole.
    CModuleManager modules_;
    std::wstring pageText_;
    bool closeHot_ = false;
};
