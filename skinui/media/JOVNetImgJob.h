// One picture list's download on a worker thread of its own, shared by the
// rotator and the worker. The worker is not joined without bound: a blocked
// WinHTTP read under Wine ends only at its timeout, so a cancelled worker is
// waited for a short while and then let go. It keeps the job alive through
// its own reference and the module through a module reference that it
// gives back as it exits, so it never touches the rotator or unloaded code.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/JOVLock.h"
#include "media/JOVNetImgRules.h"
#include "win/Holders.h"

class CJOVNetImgJob : public std::enable_shared_from_this<CJOVNetImgJob> {
public:
    using Bodies = std::map<std::wstring, std::vector<unsigned char>>;

    WPARAM generation = 0;
    HWND target = nullptr;  // receives finishMessage with the generation
    UINT finishMessage = 0;
    std::vector<skinui::NetImgEntry> entries;

    // Starts the worker. Without a thread an empty rotation is handed over
    // and the finish message posted at once.
    void Start();
    // Cancels the downloads, waits a short while for the worker and lets it
    // go (UI thread).
    void Stop();
    // What the worker handed over; nothing before it has finished or after a
    // cancel.
    std::optional<Bodies> TakeBodies();

private:
    static DWORD WINAPI ThreadMain(void* param);
    void Run();
    std::optional<std::vector<unsigned char>> Download(const std::wstring& address);
    // Keeps a handle the worker opened unless the job was cancelled meanwhile.
    bool Adopt(void* handle, int slot);
    // Closing the request makes a blocked WinHTTP call of the worker fail.
    void CloseHandles();

    std::atomic<bool> cancel_{false};
    win::Handle thread_;  // the UI thread's
    // Guards what the worker hands over and its open WinHTTP handles.
    CJOVCriticalLocker lock_;
    std::optional<Bodies> bodies_;
    void* handles_[3] = {};  // session, connection, request
};
