#include "InstallWorker.h"

#include "InstallFilesWin.h"

namespace updater {

CInstallWorker::~CInstallWorker() {
    // The installation is never asked to stop half-way: Join only waits.
    thread_.Join();
}

bool CInstallWorker::Start(HWND window, UINT message, const std::wstring& packagePath,
                           const std::wstring& installDir, const UpdateReply& reply,
                           std::span<const Ed25519PublicKey> keys) {
    if (started_) {
        return false;
    }
    const WPARAM ticket = ticket_ + 1;
    // The thread writes report_ and reads only its own copies; the window
    // reads report_ after joining it.
    started_ = thread_.Start(L"update install", [this, window, message, ticket, packagePath,
                                                 installDir, reply, keys](const win::Event&) {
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
    if (started_) {
        ticket_ = ticket;
    }
    return started_;
}

bool CInstallWorker::TakeResult(WPARAM ticket, InstallReport& report) {
    if (!started_ || ticket != ticket_) {
        return false;
    }
    thread_.Join();
    started_ = false;
    report = report_;
    return true;
}

}  // namespace updater
