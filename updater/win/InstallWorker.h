// Runs the hash and signature checks and the installation of a downloaded package on a
// thread of its own, so that the splash keeps painting and answering while
// a large package is unpacked. The worker touches no window state: it posts
// one message to its window when it is done, and the window takes the
// result on that message's arrival.
#pragma once

#include <windows.h>

#include <span>
#include <string>

#include "PackageInstaller.h"
#include "UpdateReply.h"
#include "win/Thread.h"

namespace updater {

class CInstallWorker {
public:
    CInstallWorker() = default;
    CInstallWorker(const CInstallWorker&) = delete;
    CInstallWorker& operator=(const CInstallWorker&) = delete;
    // Waits for a running installation to finish: the installation directory
    // is never left half replaced.
    ~CInstallWorker();

    // Starts installing `packagePath` over `installDir`, accepting packages
    // signed with `keys` (which must outlive the job). When done, posts
    // `message` to `window` with the job's ticket as wParam. False when a
    // job is still running.
    bool Start(HWND window, UINT message, const std::wstring& packagePath,
               const std::wstring& installDir, const UpdateReply& reply,
               std::span<const Ed25519PublicKey> keys);
    bool Running() const { return started_; }

    // On arrival of the message: true, with the report, when `ticket` is the
    // running job's; the thread is joined then. False for any other ticket.
    bool TakeResult(WPARAM ticket, InstallReport& report);

private:
    WPARAM ticket_ = 0;
    InstallReport report_;
    // True from Start until the result is taken (the thread joined).
    bool started_ = false;
    // Last, so that it is joined before the report it writes goes.
    win::JoinedThread thread_;
};

}  // namespace updater
