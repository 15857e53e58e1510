// Reads ZIP archives (zlib inflation through minizip): the skin archives of
// the engine and the updater's packages. Open from a file or from memory,
// list the entries, extract an entry into memory or into a file below a base
// directory. Entry names are decoded (UTF-8 when the entry says so, else code
// page 936) and made safe (ZipEntryName.h) before anyone sees them; nothing
// is ever written outside the base directory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct JOVZipEntryInfo {
    std::wstring name;  // decoded and made safe; "/" or "\" as stored
    bool isDirectory = false;
    std::uint32_t attributes = 0;  // external attributes as stored
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint32_t dosDateTime = 0;  // MS-DOS date (high word) and time (low word)
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;  // local time
};

enum class JOVZipResult {
    kOk = 0,
    kNotOpen,     // no archive is open
    kBadIndex,    // no entry with that index
    kCorrupt,     // the entry cannot be read: bad header, inflate or CRC error
    kEncrypted,   // password-protected entries are not supported
    kTooLarge,    // larger than its declared size or the memory limit
    kUnsafeName,  // the name cannot be placed below the base directory
    kNoBaseDirectory,
    kWriteFailed,  // a directory or the file could not be created or written
};

class CJOVZipReader {
public:
    // Entries extracted to memory may be at most this large.
    static constexpr std::uint64_t kMaxMemoryEntry = 256u << 20;

    CJOVZipReader();
    ~CJOVZipReader();
    CJOVZipReader(const CJOVZipReader&) = delete;
    CJOVZipReader& operator=(const CJOVZipReader&) = delete;

    // Each Open closes what was open. False when the data is not a ZIP
    // archive (or the file cannot be read).
    bool OpenFile(const std::wstring& path);
    bool OpenMemory(std::vector<unsigned char> bytes);
    void Close();
    bool IsOpen() const;

    // The entries listed by the central directory. Listing stops at the first
    // header that cannot be read, so an archive may declare more.
    int GetCount() const;
    // False when the listing stopped at a header that could not be read, so
    // that entries the archive holds are missing from GetCount.
    bool ListsEveryEntry() const;
    bool GetEntryInfo(int index, JOVZipEntryInfo& info) const;

    // The whole uncompressed entry, checked against its CRC. On failure
    // `data` is empty.
    JOVZipResult ExtractToMemory(int index, std::vector<unsigned char>& data) const;

    // Extraction below a base directory, which must exist.
    bool SetBaseDirectory(const std::wstring& directory);
    const std::wstring& GetBaseDirectory() const { return base_; }
    // Creates missing directories, writes the file (a directory entry only
    // creates the directory) with the entry's time; the entry's attributes
    // are not copied (ZipPlatform.h). A file that stands at the target is
    // replaced, one that fails half way is removed. `written` receives the
    // full path.
    JOVZipResult ExtractToDirectory(int index, std::wstring* written = nullptr) const;

private:
    struct Archive;
    bool Attach(std::unique_ptr<Archive> archive);
    bool SeekTo(int index) const;
    JOVZipResult ReadCurrent(
        std::uint64_t limit,
        const std::function<bool(const unsigned char*, std::size_t)>& sink) const;

    std::unique_ptr<Archive> archive_;
    std::wstring base_;
};
