/*
 * Resolves skin file names to bytes for each skin source. Directory sources build a filesystem
 * path and read the whole file. Archive sources load a ZIP into memory once through OpenArchive
 * and extract entries from it. Source 1 looks names up in a lower-cased index built when the
 * archive opens, while source 2 scans the entries on each call. Configure and Close reset the
 * archive state, so the next read opens the archive afresh.
 */
#include "JOVSkinFiles.h"

#include <cstdio>

#include "SkinText.h"
#include "ZipPlatform.h"

using skinui::EqualsIgnoringCase;
using skinui::ReplaceAll;

void CJOVSkinFiles::Configure(const JOVSkinConfig& config, std::wstring programDirectory,
                              ResourceLoader loader) {
    // Close drops the archive and index of the previous configuration and clears archiveTried_, so
    // a changed source or archive file is read again.
    Close();
    config_ = config;
    programDirectory_ = std::move(programDirectory);
    loader_ = std::move(loader);
}

void CJOVSkinFiles::Close() {
    archive_.Close();
    archiveTried_ = false;
    index_.clear();
}

std::wstring CJOVSkinFiles::ImageKey(const std::wstring& name) const {
    // With skinDir "Skin_Fast" and name "a.png" this gives "\Skin_Fast\a.png".
    return L"\\" + config_.skinDir + L"\\" + name;
}

std::wstring CJOVSkinFiles::EntryName(const std::wstring& name) const {
    // An empty skinDir puts the name at the archive root. "Skin_Fast" with "img\a.png" gives
    // "Skin_Fast/img/a.png".
    const std::wstring path = config_.skinDir.empty() ? name : config_.skinDir + L"\\" + name;
    return ReplaceAll(path, L"\\", L"/");
}

std::wstring CJOVSkinFiles::FilePath(const std::wstring& name) const {
    switch (config_.source) {
        case SKIN_SOURCE_DIRECTORY:
            return programDirectory_ + ImageKey(name);
        case SKIN_SOURCE_PROGRAM_DIRECTORY:
            return programDirectory_ + name;
        default:
            return name;
    }
}

std::wstring CJOVSkinFiles::IndexKey(const std::wstring& entryName) {
    // Entry "Skin_Fast/A.PNG" keys as "\skin_fast\a.png". A name passed through EntryName lands on
    // the same key, which is how source 1 lookups ignore case.
    return ReplaceAll(skinui::ToLowerAscii(L"\\" + entryName), L"/", L"\\");
}

int CJOVSkinFiles::FindEntryIgnoringCase(const CJOVZipReader& zip, const std::wstring& wanted) {
    JOVZipEntryInfo info;
    for (int i = 0; i < zip.GetCount(); ++i) {
        if (zip.GetEntryInfo(i, info) &&
            EqualsIgnoringCase(ReplaceAll(info.name, L"//", L"/"), wanted)) {
            return i;
        }
    }
    return -1;
}

bool CJOVSkinFiles::ReadWholeFile(const std::wstring& path, std::vector<unsigned char>& bytes) {
    bytes.clear();
    std::FILE* file = skinui::os::OpenFile(path, "rb");
    if (!file) {
        return false;
    }
    // Reads in 64 KiB chunks. A short read ends the loop, and ferror then tells end of file from a
    // read error.
    unsigned char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (n < sizeof buffer) {
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    // On a read error the partial bytes are dropped, so callers get either the whole file or
    // nothing.
    if (!ok) {
        bytes.clear();
    }
    return ok;
}

bool CJOVSkinFiles::OpenArchive() {
    if (archive_.IsOpen()) {
        return true;
    }
    if (archiveTried_) {
        return false;  // a missing or broken archive is not read again per image
    }
    // Set before any reading, so a failed file read, a missing loader, a failed resource load or a
    // bad archive is not retried until Close or Configure.
    archiveTried_ = true;
    std::vector<unsigned char> bytes;
    if (config_.source == SKIN_SOURCE_ARCHIVE_FILE) {
        if (!ReadWholeFile(programDirectory_ + config_.archiveFile, bytes)) {
            return false;
        }
    } else if (config_.source == SKIN_SOURCE_RESOURCE) {
        if (!loader_ || !loader_(config_.resourceId, bytes)) {
            return false;
        }
    } else {
        return false;
    }
    // The bytes are moved into the reader, which extracts entries from them later.
    if (!archive_.OpenMemory(std::move(bytes))) {
        return false;
    }
    // Only source 1 builds the index. Source 2 lookups go through FindEntryIgnoringCase instead.
    if (config_.source == SKIN_SOURCE_ARCHIVE_FILE) {
        JOVZipEntryInfo info;
        for (int i = 0; i < archive_.GetCount(); ++i) {
            if (archive_.GetEntryInfo(i, info)) {
                index_.emplace(IndexKey(info.name), i);  // the first entry of a key wins
            }
        }
    }
    return true;
}

std::wstring CJOVSkinFiles::ReadSkinText() {
    std::vector<unsigned char> bytes;
    if (config_.source == SKIN_SOURCE_ARCHIVE_FILE || config_.source == SKIN_SOURCE_RESOURCE) {
        if (!OpenArchive()) {
            return {};
        }
        // The skin text uses the entry scan, not the index, for both archive sources.
        const int entry = FindEntryIgnoringCase(archive_, EntryName(config_.skinFile));
        if (entry < 0 || archive_.ExtractToMemory(entry, bytes) != JOVZipResult::kOk) {
            return {};
        }
    } else {
        const std::wstring path =
            config_.source == SKIN_SOURCE_ABSOLUTE ? config_.skinFile : FilePath(config_.skinFile);
        if (!ReadWholeFile(path, bytes)) {
            return {};
        }
    }
    // The bytes are decoded as UTF-8, so an empty read gives empty text.
    return skinui::Utf8ToWide(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool CJOVSkinFiles::GetFile(const std::wstring& name, std::vector<unsigned char>& bytes) {
    bytes.clear();
    switch (config_.source) {
        case SKIN_SOURCE_ARCHIVE_FILE: {
            if (!OpenArchive()) {
                return false;
            }
            // The index holds "\" only, so a "/" in the name could never match.
            const auto hit = index_.find(IndexKey(EntryName(name)));
            return hit != index_.end() &&
                   archive_.ExtractToMemory(hit->second, bytes) == JOVZipResult::kOk;
        }
        case SKIN_SOURCE_RESOURCE: {
            if (!OpenArchive()) {
                return false;
            }
            const int entry = FindEntryIgnoringCase(archive_, EntryName(name));
            return entry >= 0 && archive_.ExtractToMemory(entry, bytes) == JOVZipResult::kOk;
        }
        case SKIN_SOURCE_DIRECTORY:
        case SKIN_SOURCE_PROGRAM_DIRECTORY:
        case SKIN_SOURCE_ABSOLUTE:
            // Source 4 reaches FilePath's default, so the name is read as given.
            return ReadWholeFile(FilePath(name), bytes);
        default:
            return false;
    }
}
