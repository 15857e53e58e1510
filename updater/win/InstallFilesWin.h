// The installation's file operations on Win32. A read-only file in the way
// (an ".old" copy or a staged file from an earlier update) is made writable
// before it is replaced or removed, so that it cannot fail every later update.
#pragma once

#include "PackageInstaller.h"

namespace updater {

class CInstallFilesWin : public IInstallFiles {
public:
    bool Exists(const std::wstring& path) override;
    bool CreateDirectories(const std::wstring& directory) override;
    bool Move(const std::wstring& from, const std::wstring& to) override;
    void DeleteAtRestart(const std::wstring& path) override;
    bool Delete(const std::wstring& path) override;
    std::uint64_t FreeBytes(const std::wstring& directory) override;
};

}  // namespace updater
