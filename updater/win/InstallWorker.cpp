#include "InstallWorker.h"

#include <system_error>

#include "InstallFilesWin.h"

namespace updater {

CInstallWorker::~CInstallWorker() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool CInstallWorker::Start(HWND window, UINT message, const std::wstring& packagePath,
                           const std::wstring& installDir, const UpdateReply& reply,
                           std::span<const Ed25519PublicKey> keys) {
    if (thread_.joinable()) {
        return false;
    }
    const WPARAM ticket = ++ticket_;
    // The thread writes report_ and reads only its own copies; the window
    // reads report_ after joining it.
    try {
        thread_ = std::thread([this, window, message, ticket, packagePath, installDir, reply,
                               keys] {
            CInstallFilesWin files;
            report_ = InstallCheckedPackage(packagePath, installDir, reply, keys, files);
            // A full queue refuses the post: retried for a while, as long as
            // the window lives.
            for (int attempt = 0;
                 attempt < 250 && !::PostMessageW(window, message, ticket, 0) && ::IsWindow(window);
                 ++attempt) {
                ::Sleep(20);
            }
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool CInstallWorker::TakeResult(WPARAM ticket, InstallReport& report) {
    if (!thread_.joinable() || ticket != ticket_) {
        return false;
    }
    thread_.join();
    report = report_;
    return true;
}

}  // namespace updater
