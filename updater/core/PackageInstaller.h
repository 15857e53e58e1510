// Installs an update package over the installation directory: every entry is
// unpacked into the staging directory first, then each installed file is
// moved aside to "<file>.old" and the fresh one moved into its place. The
// replacement is all or nothing: when a move fails, every file replaced so
// far is moved back and the installation is left as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "PackageSignature.h"
#include "UpdateReply.h"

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
    // Bytes that may still be written below `directory`.
    virtual std::uint64_t FreeBytes(const std::wstring& directory) = 0;
};

// The most a package may unpack to, all entries together.
inline constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t{2} << 30;

enum class InstallResult {
    kInstalled,
    kNoPackage,          // the package file does not exist
    kDigestMismatch,     // the package does not match the reply's SHA256 (or that is malformed)
    kSignatureRejected,  // keys are built in and the reply's SIGNATURE is missing, malformed
                         // or made by none of them for this package
    kNoStaging,          // the staging directory cannot be used
    kNotAnArchive,       // the package cannot be opened as a ZIP archive
    kExtractFailed,      // an entry could not be read or unpacked (corrupt header or data,
                         // unsafe name, write failed)
    kTooLarge,           // the entries declare more than kMaxUnpackedBytes or the free space
    kReplaceFailed,      // a file could not be replaced; everything was moved back
    kRollbackFailed,  // ... and moving back failed too (the files involved are named in `detail`)
};

struct InstallReport {
    InstallResult result = InstallResult::kNoPackage;
    std::wstring detail;  // the entry or file a failure is about
    int filesReplaced = 0;
};

// `installDir` ends with a separator. Uses `installDir` + "UPDATETEMP\" as
// staging directory and deletes the package afterwards whenever it existed.
// Paths are joined with "\". Before anything is unpacked, every entry's
// header is read and the declared sizes are added up: a header that cannot
// be read fails the installation, and so does a total beyond
// kMaxUnpackedBytes or the staging directory's free space.
InstallReport InstallPackage(const std::wstring& packagePath, const std::wstring& installDir,
                             IInstallFiles& files);

// The downloaded package, checked first against the reply's SHA256 when the
// reply carries one, then, when `keys` is not empty, against the reply's
// SIGNATURE, which must then be present and made by one of the keys (see
// CheckPackageSignature). A package that fails either check is deleted, not
// installed. Otherwise as InstallPackage.
InstallReport InstallCheckedPackage(const std::wstring& packagePath, const std::wstring& installDir,
                                    const UpdateReply& reply,
                                    std::span<const Ed25519PublicKey> keys, IInstallFiles& files);

// A short English name of the result, for logs.
std::wstring_view InstallResultName(InstallResult result);

}  // namespace updater
