#include "MainFrame.h"

#include <objidl.h>

#include <gdiplus.h>
#include <shellapi.h>

#include <cstdio>
#include <vector>

#include "InstallFilesWin.h"
#include "JOVDraw.h"
#include "JOVSkinElement.h"
#include "PackageInstaller.h"
#include "UpdateKeys.h"
#include "UpdaterText.h"
#include "Utf8.h"
#include "ZipPlatform.h"
#include "win/Holders.h"
#include "win/RunsUnderWine.h"
#include "win/Trace.h"

namespace {

bool g_hostStarted = false;

// Why a step fell through to the launch: to the debugger's output only, so
// that support can see it without changing what the splash shows.
constexpr wchar_t kTraceComponent[] = L"update";

constexpr int kIconResource = 107;

std::wstring ReadProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* def,
                               const std::wstring& file) {
    wchar_t buffer[updater::kConfigValueChars] = {};
    ::GetPrivateProfileStringW(section, key, def, buffer, updater::kConfigValueChars, file.c_str());
    return buffer;
}

std::wstring EnvironmentValue(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// A decoded copy of a picture file that keeps no handle on the file, so that
// an update can replace the file while the splash shows it.
std::unique_ptr<Gdiplus::Bitmap> LoadPicture(const std::wstring& path) {
    win::Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file.Valid() || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 ||
        size.QuadPart > (64 << 20)) {
        return nullptr;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    if (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
        read != bytes.size()) {
        return nullptr;
    }
    return skinui::DecodePicture(bytes);
}

}  // namespace

std::wstring InstallationDirectory() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            return {};
        }
        if (n < buffer.size()) {
            std::wstring path(buffer.data(), n);
            return path.substr(0, path.find_last_of(L"\\/") + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

void StartHostProgram(const std::wstring& installDir, bool updated) {
    if (g_hostStarted) {
        return;
    }
    g_hostStarted = true;
    const std::wstring program = installDir + updater::kHostProgram;
    // Nothing is shown when the host cannot be started (the updater ends all
    // the same); the reason goes to the trace.
    const auto started = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, nullptr, program.c_str(),
                        updated ? updater::kHostArgumentAfterUpdate : nullptr, nullptr, SW_SHOW));
    if (started <= 32) {
        win::TraceFailure(kTraceComponent, L"ShellExecuteW(Tarvo.exe)");
    }
}

bool HostProgramStarted() {
    return g_hostStarted;
}

CMainFrame::CUpdateHttp::CUpdateHttp(CMainFrame& frame)
    : CJOVHttp(skinui::kJOVHttpUpdaterText), frame_(frame) {}

void CMainFrame::CUpdateHttp::OnRequestComplete(int status, CJOVHttpRequest* request) {
    frame_.OnRequestComplete(status, request);
}

void CMainFrame::CUpdateHttp::OnRequestProgress(std::int64_t received, CJOVHttpRequest* request) {
    frame_.OnDownloadProgress(received, request);
}

CMainFrame::CMainFrame() : httpClient_(*this) {}

CMainFrame::~CMainFrame() {
    if (bigIcon_) {
        ::DestroyIcon(bigIcon_);
    }
    if (smallIcon_) {
        ::DestroyIcon(smallIcon_);
    }
}

LRESULT CMainFrame::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_CLOSE:
            // Closing from outside (another program, the task bar) ends the
            // updater like Alt+F4, instead of leaving a process without window.
            OnClose();
            return 0;
        case skinui::kJOVHttpMsgComplete:
        case skinui::kJOVHttpMsgProgress:
            httpClient_.HandleHttpMessage(msg, wParam, lParam);
            return 0;
        case kInstallDoneMessage:
            OnInstallDone(wParam);
            return 0;
        default:
            return CJOVFrameWnd::HandleMessage(msg, wParam, lParam);
    }
}

void CMainFrame::OnCreate() {
    CreateChildren();
    regionKey_ = updater::kRegionKey;
    if (element_) {
        ::SetWindowTextW(hwnd_, element_->GetString(L"APPNAME").c_str());
    }
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    bigIcon_ = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kIconResource),
                                               IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                                               ::GetSystemMetrics(SM_CYICON), 0));
    smallIcon_ = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kIconResource),
                                                 IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                                 ::GetSystemMetrics(SM_CYSMICON), 0));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

    closeButton_ = FindChild(L"BUTTON_CLOSE");
    statusText_ = FindChild(L"STATIC_MSG");
    progressAnimation_ = FindChild(L"STATIC_PROCESS");

    installDir_ = InstallationDirectory();
    configPath_ = installDir_ + updater::kConfigFileName;
    localVersion_ = ReadProfileString(L"CLIENT_BASE", L"LOCAL_MAIN_VERSION",
                                      updater::kDefaultLocalVersion, configPath_);
    serverUrl_ =
        ReadProfileString(L"CLIENT_UPDATE", L"SERVER_URL", updater::kDefaultServerUrl, configPath_);
    // A test seam: only under Wine, so that the variable does nothing on a
    // customer's machine.
    if (win::RunsUnderWine()) {
        statusLogPath_ = EnvironmentValue(L"NORVIX_UPDATER_STATUS_LOG");
    }
    startTick_ = ::GetTickCount();
    StartVersionCheck();
}

void CMainFrame::OnClick(HWND child) {
    if (closeButton_ && child == closeButton_->GetHWND()) {
        OnClose();
    }
}

void CMainFrame::OnClose() {
    // The splash goes at once: ending the process may still wait for an
    // abandoned version request to let go of its worker thread.
    ::ShowWindow(hwnd_, SW_HIDE);
    if (installWorker_.Running()) {
        closeRequested_ = true;
        return;
    }
    ::PostQuitMessage(0);
}

void CMainFrame::SetSplashPicture(const std::wstring& path) {
    splashPicture_ = LoadPicture(path);
    if (hwnd_) {
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

void CMainFrame::PaintOverBackground(HDC dc, const RECT& client) {
    skinui::DrawImageGrid(dc, splashPicture_.get(), 0, 1, client, {});
}

void CMainFrame::SetStatus(const std::wstring& text) {
    if (statusText_) {
        statusText_->SetTitle(text);
    }
    LogLine(text);
}

void CMainFrame::LogLine(const std::wstring& text) {
    ::OutputDebugStringW((L"update: " + text + L"\n").c_str());
    // Test and support aid: every status and log line, appended as UTF-8.
    if (!statusLogPath_.empty()) {
        win::Handle log(::CreateFileW(statusLogPath_.c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (log.Valid()) {
            const std::string line = norvix::WideToUtf8(text) + "\n";
            DWORD written = 0;
            ::WriteFile(log.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        }
    }
}

void CMainFrame::StartVersionCheck() {
    stage_ = Stage::kChecking;
    SetStatus(updater::kStatusChecking);
    const std::wstring url = updater::BuildVersionRequestUrl(serverUrl_, localVersion_);
    httpClient_.Request(kVersionRequestId, url);
    ::SetTimer(hwnd_, kCheckTimer, kCheckTimeoutMs, nullptr);
}

void CMainFrame::OnTimer(UINT_PTR id) {
    // The check time-out abandons the version request; once launching, every
    // tick of either timer retries the launch. Other ticks are stale.
    if ((stage_ == Stage::kChecking && id == kCheckTimer) || stage_ == Stage::kLaunching) {
        if (stage_ == Stage::kChecking) {
            win::TraceReason(kTraceComponent, L"no version reply within " +
                                                  std::to_wstring(kCheckTimeoutMs) + L" ms");
        }
        LaunchStep();
    }
}

void CMainFrame::OnRequestComplete(int status, CJOVHttpRequest* request) {
    const int id = request->GetId();
    if (id == kVersionRequestId) {
        ::KillTimer(hwnd_, kCheckTimer);
        const std::wstring text = request->GetResult();
        httpClient_.RemoveRequest(request);
        // A reply after the time-out is never processed.
        if (stage_ == Stage::kChecking) {
            OnVersionReply(status, text);
        }
    } else if (id == skinui::kJOVHttpDownloadId) {
        httpClient_.RemoveRequest(request);
        if (stage_ == Stage::kDownloading) {
            OnDownloadResult(status);
        }
    } else {
        httpClient_.RemoveRequest(request);
    }
}

void CMainFrame::OnVersionReply(int status, const std::wstring& text) {
    if (status != skinui::kJOVHttpOk) {
        win::TraceReason(kTraceComponent, L"the version request ended with status " +
                                              std::to_wstring(status));
        LaunchStep();
        return;
    }
    if (!updater::ReadUpdateReply(text, serverUrl_, reply_)) {
        win::TraceReason(kTraceComponent, L"the version reply is not understood");
        LaunchStep();
        return;
    }
    newVersion_ = reply_.newVersion;
    ::WritePrivateProfileStringW(L"CLIENT_UPDATE", L"SERVER_URL", reply_.serverUrlToStore.c_str(),
                                 configPath_.c_str());
    packageUrl_ = reply_.packageUrl;
    packagePath_ = reply_.packagePath;
    if (!updater::IsNewerVersion(localVersion_, newVersion_)) {
        LaunchStep();
        return;
    }
    SetStatus(updater::kStatusFound);
    StartDownload();
}

void CMainFrame::StartDownload() {
    packagePath_ = updater::ExpandAppPath(packagePath_, installDir_);
    // The package is written and later deleted: only a new file inside the
    // installation directory is accepted for it, never an installed one
    // (Tarvo.exe, JOVClient.ini) that the download would overwrite.
    if (!updater::IsPackagePathAllowed(packagePath_, installDir_)) {
        win::TraceReason(kTraceComponent, L"the package path is refused: " + packagePath_);
        LaunchStep();
        return;
    }
    if (::GetFileAttributesW(packagePath_.c_str()) != INVALID_FILE_ATTRIBUTES) {
        win::TraceReason(kTraceComponent, L"the package path exists already: " + packagePath_);
        LaunchStep();
        return;
    }
    stage_ = Stage::kDownloading;
    if (!httpClient_.Download(packageUrl_, packagePath_, L"", L"gb2312")) {
        win::TraceReason(kTraceComponent, L"the download did not start: " + packageUrl_);
        LaunchStep();
    }
}

void CMainFrame::OnDownloadProgress(std::int64_t received, CJOVHttpRequest* request) {
    if (request->GetId() == skinui::kJOVHttpDownloadId && stage_ == Stage::kDownloading) {
        SetStatus(updater::FormatDownloadProgress(received, request->GetContentLength()));
    }
}

void CMainFrame::OnDownloadResult(int status) {
    stage_ = Stage::kApplying;
    SetStatus(updater::kStatusApplying);
    if (status == skinui::kJOVHttpOk) {
        // The splash keeps painting while the worker checks and unpacks.
        if (installWorker_.Start(hwnd_, kInstallDoneMessage, packagePath_, installDir_, reply_,
                                 BuiltInUpdateKeys())) {
            return;
        }
        win::TraceFailure(kTraceComponent, L"CreateThread(install)");
    } else {
        win::TraceReason(kTraceComponent,
                         L"the download ended with status " + std::to_wstring(status));
    }
    if (status == skinui::kJOVHttpReadFailed) {
        // The body broke off (or could not be written): what reached the
        // file is no package, and the next update writes a new one.
        ::DeleteFileW(packagePath_.c_str());
    }
    LaunchStep();
}

void CMainFrame::OnInstallDone(WPARAM ticket) {
    updater::InstallReport report;
    if (stage_ != Stage::kApplying || !installWorker_.TakeResult(ticket, report)) {
        return;
    }
    updated_ = report.result == updater::InstallResult::kInstalled;
    if (!updated_) {
        // Why nothing was installed, for the log only: the splash goes on
        // to the launch as after any failed update.
        std::wstring line = L"install: ";
        line += updater::InstallResultName(report.result);
        if (!report.detail.empty()) {
            line += L" (" + report.detail + L")";
        }
        LogLine(line);
    }
    if (closeRequested_) {
        stage_ = Stage::kDone;
        ::PostQuitMessage(0);
        return;
    }
    LaunchStep();
}

void CMainFrame::LaunchStep() {
    if (stage_ == Stage::kDone) {
        return;
    }
    stage_ = Stage::kLaunching;
    SetStatus(updater::kStatusLaunching);
    if (::GetTickCount() - startTick_ < kMinimumDisplayMs) {
        ::SetTimer(hwnd_, kLaunchTimer, kLaunchRetryMs, nullptr);
        return;
    }
    stage_ = Stage::kDone;
    StartHostProgram(installDir_, updated_);
    OnClose();
}
