// Installs an update package over the installation directory: every entry is
// unpacked into the staging directory first, then each installed file is
// moved aside to "<file>.old" and the fresh one moved into its place. The
// replacement is all or nothing: when a move fails, every file replaced so
// far is moved back and the installation is left as it was.
#pragma once

#include <string>

namespace updater {

// The file operations of an installation; a seam so that failures can be
// made to happen in tests.
class IInstallFiles {
public:
    virtual ~IInstallFiles() = default;
    virtual bool Exists(const std::wstring& path) = 0;
    // Creates `directory` with its missing parents; true when it exists after.
    virtual bool CreateDirectories(const std::wstring& directory) = 0;
    // Renames `from` to `to`, replacing a file at `to`.
    virtual bool Move(const std::wstring& from, const std::wstring& to) = 0;
    // Removes `path` when the system next starts (best effort).
    virtual void DeleteAtRestart(const std::wstring& path) = 0;
    virtual bool Delete(const std::wstring& path) = 0;
};

enum class InstallResult {
    kInstalled,
    kNoPackage,       // the package file does not exist
    kNoStaging,       // the staging directory cannot be used
    kNotAnArchive,    // the package cannot be opened as a ZIP archive
    kExtractFailed,   // an entry could not be unpacked (corrupt, unsafe name, write failed)
    kReplaceFailed,   // a file could not be replaced; everything was moved back
    kRollbackFailed,  // ... and moving back failed too (the files involved are named in `detail`)
};

struct InstallReport {
    InstallResult result = InstallResult::kNoPackage;
    std::wstring detail;  // the entry or file a failure is about
    int filesReplaced = 0;
};

// `installDir` ends with a separator. Uses `installDir` + "UPDATETEMP\" as
// staging directory and deletes the package afterwards whenever it existed.
// Paths are joined with "\".
InstallReport InstallPackage(const std::wstring& packagePath, const std::wstring& installDir,
                             IInstallFiles& files);

}  // namespace updater
