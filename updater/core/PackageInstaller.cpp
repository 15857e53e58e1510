/*
 * Installs an update package. InstallCheckedPackage first checks the SHA-256 digest and the
 * signature that the update reply calls for, deleting the package when either check fails, and
 * then hands over to InstallPackage. InstallPackage extracts the ZIP into a staging directory
 * under installDir once the declared sizes are known to fit, and plans one replacement per
 * distinct file. It then moves each installed file aside to .old and moves the fresh one into its
 * place. When a move fails, the current file and every earlier replacement are moved back, newest
 * first; on success the .old files are scheduled for deletion at restart.
 */
#include "PackageInstaller.h"

#include <algorithm>
#include <set>
#include <vector>

#include "JOVZipReader.h"
#include "Sha256.h"
#include "UpdaterText.h"
#include "ZipEntryName.h"

namespace updater {

namespace {

// One planned file replacement; hadTarget records whether an installed file existed, so rollback
// knows to move the .old file back.
struct Replacement {
    std::wstring directory;  // the target's directory, ending with a separator
    std::wstring target;     // the installed file
    std::wstring fresh;      // the unpacked file in the staging directory
    std::wstring old;        // target + ".old"
    bool hadTarget = false;
};

// Joins path segments with backslashes: {"bin", "x.dll"} gives "bin\x.dll".
std::wstring Join(const std::vector<std::wstring>& segments) {
    std::wstring name;
    for (const auto& segment : segments) {
        if (!name.empty()) {
            name += L'\\';
        }
        name += segment;
    }
    return name;
}

// Lowers ASCII letters only, so duplicate names compare without case for A to Z, while other
// letters must match exactly.
std::wstring FoldCase(std::wstring text) {
    for (auto& c : text) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return text;
}

// Puts back every replacement in `done`, newest first. False when a file
// could not be put back.
bool MoveBack(const std::vector<Replacement>& done, IInstallFiles& files, std::wstring& detail) {
    bool ok = true;
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        // Returns the new file to staging first, which frees the target name for the .old file.
        if (!files.Move(it->target, it->fresh)) {
            ok = false;
            detail = it->target;
            // Keeps going so the other files are still put back; detail ends up naming the last
            // failure met in this reverse order.
            continue;
        }
        if (it->hadTarget && !files.Move(it->old, it->target)) {
            ok = false;
            detail = it->target;
        }
    }
    return ok;
}

}  // namespace

InstallReport InstallPackage(const std::wstring& packagePath, const std::wstring& installDir,
                             IInstallFiles& files) {
    InstallReport report;
    if (!files.Exists(packagePath)) {
        report.result = InstallResult::kNoPackage;
        return report;
    }
    const std::wstring staging = installDir + kStagingDirName;
    std::vector<Replacement> plan;
    // Invoked at once so that each early return sets report.result; plan is complete only when the
    // lambda returns kInstalled.
    report.result = [&] {
        if (!files.CreateDirectories(staging)) {
            return InstallResult::kNoStaging;
        }
        CJOVZipReader zip;
        if (!zip.OpenFile(packagePath)) {
            return InstallResult::kNotAnArchive;
        }
        if (!zip.SetBaseDirectory(staging)) {
            return InstallResult::kNoStaging;
        }
        const int count = zip.GetCount();
        // A header that cannot be read hides an entry of the package: the
        // rest of it is no complete update.
        if (!zip.ListsEveryEntry()) {
            report.detail = std::to_wstring(count);
            return InstallResult::kExtractFailed;
        }
        std::vector<JOVZipEntryInfo> entries(static_cast<std::size_t>(count));
        // The unpacked total may not exceed the smaller of the fixed cap and the free space in
        // staging.
        const std::uint64_t limit = std::min(kMaxUnpackedBytes, files.FreeBytes(staging));
        std::uint64_t total = 0;
        for (int i = 0; i < count; ++i) {
            JOVZipEntryInfo& info = entries[static_cast<std::size_t>(i)];
            if (!zip.GetEntryInfo(i, info)) {
                report.detail = std::to_wstring(i);
                return InstallResult::kExtractFailed;
            }
            // The reader never inflates more than an entry declares, so the
            // declared sizes bound what lands on the disk.
            total += std::min(info.uncompressedSize, kMaxUnpackedBytes + 1);
            if (total > limit) {
                report.detail = info.name;
                return InstallResult::kTooLarge;
            }
        }
        std::set<std::wstring> seen;
        for (int i = 0; i < count; ++i) {
            const JOVZipEntryInfo& info = entries[static_cast<std::size_t>(i)];
            // Extraction starts only after every declared size has been checked, so an oversized
            // package extracts nothing.
            if (zip.ExtractToDirectory(i) != JOVZipResult::kOk) {
                report.detail = info.name;
                return InstallResult::kExtractFailed;
            }
            std::vector<std::wstring> segments;
            bool endsWithSeparator = false;
            // Directory entries only make their directory, which the moves
            // below create as needed; an entry named twice is moved once.
            if (info.isDirectory ||
                !skinui::ZipTargetSegments(info.name, segments, endsWithSeparator) ||
                segments.empty() || endsWithSeparator) {
                continue;
            }
            const std::wstring name = Join(segments);
            // Compared with ASCII case folded, so "App.dll" coming after "app.dll" is skipped.
            if (!seen.insert(FoldCase(name)).second) {
                continue;
            }
            Replacement r;
            // The directory part keeps its trailing backslash, so "bin\x.dll" gives installDir +
            // "bin\". A name with no backslash gives npos + 1 = 0, an empty prefix, and the
            // directory is installDir itself.
            r.directory = installDir + name.substr(0, name.find_last_of(L'\\') + 1);
            r.target = installDir + name;
            r.fresh = staging + name;
            r.old = r.target + L".old";
            plan.push_back(std::move(r));
        }
        return InstallResult::kInstalled;
    }();

    if (report.result == InstallResult::kInstalled) {
        std::vector<Replacement> done;
        for (auto& r : plan) {
            bool ok = files.CreateDirectories(r.directory);
            // Checked only when the directory exists, so a failed CreateDirectories leaves
            // hadTarget false and nothing to restore.
            r.hadTarget = ok && files.Exists(r.target);
            bool movedAside = false;
            if (ok && r.hadTarget) {
                ok = movedAside = files.Move(r.target, r.old);
            }
            // Skipped once an earlier step has failed; success needs the directory, the move aside
            // when there was a file, and the move in.
            ok = ok && files.Move(r.fresh, r.target);
            if (!ok) {
                report.detail = r.target;
                // There is nothing to put back when the target was never moved aside; otherwise
                // the .old file returns to the target name.
                bool restored = !movedAside || files.Move(r.old, r.target);
                std::wstring failed;
                // Then the completed replacements are undone. Any failure here or just above makes
                // the result kRollbackFailed, and detail then names the file MoveBack could not
                // restore, if there is one.
                restored = MoveBack(done, files, failed) && restored;
                report.result =
                    restored ? InstallResult::kReplaceFailed : InstallResult::kRollbackFailed;
                if (!failed.empty()) {
                    report.detail = failed;
                }
                break;
            }
            done.push_back(r);
        }
        if (report.result == InstallResult::kInstalled) {
            for (const auto& r : done) {
                if (r.hadTarget) {
                    // The previous versions stay on disk until the next restart deletes them.
                    files.DeleteAtRestart(r.old);
                }
            }
            // Counts every file moved into place, including new files that had no previous
            // version.
            report.filesReplaced = static_cast<int>(done.size());
        }
    }
    // Once the package existed, it is removed whatever the result.
    files.Delete(packagePath);
    return report;
}

InstallReport InstallCheckedPackage(const std::wstring& packagePath, const std::wstring& installDir,
                                    const UpdateReply& reply,
                                    std::span<const Ed25519PublicKey> keys, IInstallFiles& files) {
    const auto refuse = [&](InstallResult result) {
        InstallReport report;
        // kNoPackage takes precedence when the file is already gone; the package is deleted in
        // either case.
        report.result = files.Exists(packagePath) ? result : InstallResult::kNoPackage;
        files.Delete(packagePath);
        return report;
    };
    if (reply.hasDigest) {
        Sha256Digest actual{};
        // A digest that is present but not valid counts as a mismatch, and so does a file that
        // cannot be hashed.
        if (!reply.digestValid || !Sha256OfFile(packagePath, actual) || actual != reply.digest) {
            return refuse(InstallResult::kDigestMismatch);
        }
    }
    const SignatureCheck signature = CheckPackageSignature(packagePath, reply, keys);
    // Any outcome other than not required or valid refuses the package before anything is
    // unpacked.
    if (signature != SignatureCheck::kNotRequired && signature != SignatureCheck::kValid) {
        return refuse(InstallResult::kSignatureRejected);
    }
    return InstallPackage(packagePath, installDir, files);
}

std::wstring_view InstallResultName(InstallResult result) {
    switch (result) {
        case InstallResult::kInstalled:
            return L"installed";
        case InstallResult::kNoPackage:
            return L"no package";
        case InstallResult::kDigestMismatch:
            return L"SHA-256 mismatch";
        case InstallResult::kSignatureRejected:
            return L"signature rejected";
        case InstallResult::kNoStaging:
            return L"staging directory unusable";
        case InstallResult::kNotAnArchive:
            return L"not a ZIP archive";
        case InstallResult::kExtractFailed:
            return L"extraction failed";
        case InstallResult::kTooLarge:
            return L"too large";
        case InstallResult::kReplaceFailed:
            return L"replacement failed, moved back";
        case InstallResult::kRollbackFailed:
            return L"replacement and rollback failed";
    }
    // Reached only for values outside the enumerators handled above.
    return L"unknown";
}

}  // namespace updater
