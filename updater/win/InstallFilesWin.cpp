#include "InstallFilesWin.h"

#include <windows.h>

#include <shlobj.h>

namespace updater {

namespace {

void ClearReadOnly(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        (attributes & FILE_ATTRIBUTE_READONLY)) {
        ::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
}

}  // namespace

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
    ClearReadOnly(to);
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

void CInstallFilesWin::DeleteAtRestart(const std::wstring& path) {
    // Refused without the right to schedule the deletion; the file then stays.
    ClearReadOnly(path);
    ::MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

bool CInstallFilesWin::Delete(const std::wstring& path) {
    ClearReadOnly(path);
    return ::DeleteFileW(path.c_str()) != FALSE;
}

std::uint64_t CInstallFilesWin::FreeBytes(const std::wstring& directory) {
    ULARGE_INTEGER available{};
    // Unknown free space does not stop an update; the size limit still holds.
    if (!::GetDiskFreeSpaceExW(directory.c_str(), &available, nullptr, nullptr)) {
        return UINT64_MAX;
    }
    return available.QuadPart;
}

}  // namespace updater
