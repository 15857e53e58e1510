// The installation's file operations on Win32.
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
};

}  // namespace updater
