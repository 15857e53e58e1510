// The updater's splash window and its whole sequence: version check, package
// download, installation, and the start of the host client.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "InstallWorker.h"
#include "JOVFrameWnd.h"
#include "JOVHttp.h"
#include "UpdateReply.h"

namespace Gdiplus {
class Bitmap;
}

// The directory of the updater's executable, with its trailing backslash.
std::wstring InstallationDirectory();

// Starts installationDirectory + "Tarvo.exe", with "Jovanta" after an
// installation. Once per process: later calls do nothing.
void StartHostProgram(const std::wstring& installDir, bool updated);
bool HostProgramStarted();

class CMainFrame : public CJOVFrameWnd {
public:
    static constexpr UINT_PTR kLaunchTimer = 1;
    static constexpr UINT kLaunchRetryMs = 500;
    static constexpr UINT_PTR kCheckTimer = 2;
    static constexpr UINT kCheckTimeoutMs = 3000;
    static constexpr DWORD kMinimumDisplayMs = 3000;
    // The engine's client gives every download its own fixed id.
    static constexpr int kVersionRequestId = 1;
    static_assert(kVersionRequestId != skinui::kJOVHttpDownloadId);
    // Posted by the installation worker when it is done; wParam its ticket.
    static constexpr UINT kInstallDoneMessage = WM_APP + 1;

    CMainFrame();
    ~CMainFrame() override;

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnCreate() override;
    void OnClick(HWND child) override;
    // Quits without starting the host. During the installation the splash
    // only hides; the updater quits once the installation has finished or
    // rolled back.
    void OnClose() override;

    // Draws the picture at `path` over the whole splash, above the skin's
    // background and below the controls. A missing or unreadable file draws
    // nothing.
    void SetSplashPicture(const std::wstring& path);

protected:
    void PaintOverBackground(HDC dc, const RECT& client) override;

private:
    // The embedded client reports back to the frame.
    class CUpdateHttp : public CJOVHttp {
    public:
        explicit CUpdateHttp(CMainFrame& frame);
        HWND GetOwnerWindow() override { return frame_.GetHWND(); }
        void OnRequestComplete(int status, CJOVHttpRequest* request) override;
        void OnRequestProgress(std::int64_t received, CJOVHttpRequest* request) override;

    private:
        CMainFrame& frame_;
    };

    enum class Stage { kStarting, kChecking, kDownloading, kApplying, kLaunching, kDone };

    void OnRequestComplete(int status, CJOVHttpRequest* request);
    void OnDownloadProgress(std::int64_t received, CJOVHttpRequest* request);
    void OnTimer(UINT_PTR id);
    void StartVersionCheck();
    void OnVersionReply(int status, const std::wstring& text);
    void StartDownload();
    void OnDownloadResult(int status);
    void OnInstallDone(WPARAM ticket);
    void LaunchStep();
    void SetStatus(const std::wstring& text);
    // A line for the status log (and the debugger) that the window does not show.
    void LogLine(const std::wstring& text);

    CUpdateHttp httpClient_;
    CJOVWnd* closeButton_ = nullptr;
    CJOVWnd* statusText_ = nullptr;
    CJOVWnd* progressAnimation_ = nullptr;
    std::wstring configPath_;
    std::wstring serverUrl_;
    std::wstring localVersion_;
    std::wstring newVersion_;
    std::wstring packageUrl_;
    std::wstring packagePath_;
    std::wstring regionKey_;
    DWORD startTick_ = 0;
    bool updated_ = false;

    std::wstring installDir_;
    updater::UpdateReply reply_;
    Stage stage_ = Stage::kStarting;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    std::unique_ptr<Gdiplus::Bitmap> splashPicture_;
    std::wstring statusLogPath_;
    bool closeRequested_ = false;
    // Last member: joined before anything it reports to goes away.
    updater::CInstallWorker installWorker_;
};
