#include "InstallFilesWin.h"

#include <windows.h>

#include <shlobj.h>

namespace updater {

bool CInstallFilesWin::Exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CInstallFilesWin::CreateDirectories(const std::wstring& directory) {
    std::wstring path = directory;
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) {
        path.pop_back();
    }
    // Creates the missing parents too; an existing directory is fine.
    ::SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CInstallFilesWin::Move(const std::wstring& from, const std::wstring& to) {
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

void CInstallFilesWin::DeleteAtRestart(const std::wstring& path) {
    // Refused without the right to schedule the deletion; the file then stays.
    ::MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

bool CInstallFilesWin::Delete(const std::wstring& path) {
    return ::DeleteFileW(path.c_str()) != FALSE;
}

}  // namespace updater
