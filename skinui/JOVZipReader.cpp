/*
 * Opens a ZIP archive through minizip with I/O callbacks that read from a ZipSource, either a file
 * or an owned byte vector, then walks the central directory once and records each entry's position
 * so later calls reach entries by index. GetEntryInfo, ExtractToMemory and ExtractToDirectory each
 * begin by seeking to a recorded position. The two extractors share ReadCurrent, which streams the
 * current entry to a sink in 64 KiB chunks while checking encryption, declared size and CRC.
 * ExtractToDirectory needs a successful SetBaseDirectory first and builds its target only from the
 * sanitized segments of the entry name.
 */
#include "JOVZipReader.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

#include "SkinText.h"
#include "ZipEntryName.h"
#include "ZipPlatform.h"

namespace {

// What minizip reads through its I/O callbacks: a file or a block in memory.
class ZipSource {
public:
    virtual ~ZipSource() = default;
    virtual std::size_t Read(void* buffer, std::size_t size) = 0;
    // Takes stdio origins (SEEK_SET, SEEK_CUR, SEEK_END) and reports success; SeekCb translates
    // minizip's origins into these.
    virtual bool Seek(std::int64_t offset, int origin) = 0;
    virtual std::int64_t Tell() = 0;
};

class FileSource : public ZipSource {
public:
    explicit FileSource(std::FILE* file) : file_(file) {}
    // The handle is owned and closed here; OpenFile only constructs a FileSource with a non-null
    // handle.
    ~FileSource() override { std::fclose(file_); }
    std::size_t Read(void* buffer, std::size_t size) override {
        return std::fread(buffer, 1, size, file_);
    }
    bool Seek(std::int64_t offset, int origin) override {
        return skinui::os::SeekFile(file_, offset, origin) == 0;
    }
    std::int64_t Tell() override { return skinui::os::TellFile(file_); }

private:
    std::FILE* file_;
};

class MemorySource : public ZipSource {
public:
    explicit MemorySource(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    std::size_t Read(void* buffer, std::size_t size) override {
        // pos_ never exceeds bytes_.size() because Seek refuses targets past the end, so the
        // subtraction cannot wrap; at the end n is 0, which minizip reads as no more data.
        const std::size_t n = std::min(size, bytes_.size() - pos_);
        if (n) {
            std::memcpy(buffer, bytes_.data() + pos_, n);
        }
        pos_ += n;
        return n;
    }
    bool Seek(std::int64_t offset, int origin) override {
        std::int64_t base = 0;
        if (origin == SEEK_CUR) base = static_cast<std::int64_t>(pos_);
        if (origin == SEEK_END) base = static_cast<std::int64_t>(bytes_.size());
        const std::int64_t target = base + offset;
        // Seeking exactly to the end is allowed; a target before the start or past the end fails
        // and leaves pos_ unchanged. With 100 bytes, SEEK_END and offset -22 land on 78.
        if (target < 0 || target > static_cast<std::int64_t>(bytes_.size())) {
            return false;
        }
        pos_ = static_cast<std::size_t>(target);
        return true;
    }
    std::int64_t Tell() override { return static_cast<std::int64_t>(pos_); }

private:
    std::vector<unsigned char> bytes_;
    std::size_t pos_ = 0;
};

ZipSource* AsSource(voidpf stream) {
    return static_cast<ZipSource*>(stream);
}

// minizip hands over the pointer given to unzOpen2_64, so the ZipSource itself becomes the stream
// that every other callback receives.
voidpf ZCALLBACK OpenCb(voidpf, const void* source, int) {
    return const_cast<void*>(source);
}
uLong ZCALLBACK ReadCb(voidpf, voidpf stream, void* buffer, uLong size) {
    return static_cast<uLong>(AsSource(stream)->Read(buffer, size));
}
// Archives are only read, so a write reports zero bytes.
uLong ZCALLBACK WriteCb(voidpf, voidpf, const void*, uLong) {
    return 0;
}
ZPOS64_T ZCALLBACK TellCb(voidpf, voidpf stream) {
    const std::int64_t pos = AsSource(stream)->Tell();
    // A negative position is reported as (ZPOS64_T)-1 instead of being cast into an unrelated
    // offset.
    return pos < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(pos);
}
long ZCALLBACK SeekCb(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    int whence = SEEK_SET;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) whence = SEEK_CUR;
    if (origin == ZLIB_FILEFUNC_SEEK_END) whence = SEEK_END;
    // Returns 0 on success and -1 on failure, the convention minizip checks.
    return AsSource(stream)->Seek(static_cast<std::int64_t>(offset), whence) ? 0 : -1;
}
int ZCALLBACK CloseCb(voidpf, voidpf) {
    return 0;
}  // the source belongs to the archive
// Failures are already reported through the other callbacks' return values, so this query always
// answers 0.
int ZCALLBACK ErrorCb(voidpf, voidpf) {
    return 0;
}

// General purpose flag bits of an entry.
constexpr uLong kFlagEncrypted = 0x0001;
// Bit 11 of the general purpose flag marks a UTF-8 name; bit 0 marks an encrypted entry.
constexpr uLong kFlagUtf8Name = 0x0800;
// The MS-DOS directory attribute bit in the low byte of the external attributes.
constexpr std::uint32_t kAttributeDirectory = 0x10;

}  // namespace

// Owns the source and the minizip handle of one open archive; resetting archive_ closes both.
struct CJOVZipReader::Archive {
    std::unique_ptr<ZipSource> source;
    unzFile zip = nullptr;
    std::vector<unz64_file_pos> positions;  // entry index -> place in the central directory
    bool complete = false;                  // the walk reached the end of the list

    // The destructor body runs before the members are destroyed, so unzClose still finds the
    // source alive; the source and its file go afterwards.
    ~Archive() {
        if (zip) {
            unzClose(zip);
        }
    }
};

CJOVZipReader::CJOVZipReader() = default;
CJOVZipReader::~CJOVZipReader() = default;

bool CJOVZipReader::OpenFile(const std::wstring& path) {
    Close();
    std::FILE* file = skinui::os::OpenFile(path, "rb");
    if (!file) {
        return false;
    }
    auto archive = std::make_unique<Archive>();
    archive->source = std::make_unique<FileSource>(file);
    // When Attach fails, the archive is dropped here, and the FileSource closes the file.
    return Attach(std::move(archive));
}

bool CJOVZipReader::OpenMemory(std::vector<unsigned char> bytes) {
    Close();
    auto archive = std::make_unique<Archive>();
    archive->source = std::make_unique<MemorySource>(std::move(bytes));
    return Attach(std::move(archive));
}

bool CJOVZipReader::Attach(std::unique_ptr<Archive> archive) {
    zlib_filefunc64_def io{};
    io.zopen64_file = OpenCb;
    io.zread_file = ReadCb;
    io.zwrite_file = WriteCb;
    io.ztell64_file = TellCb;
    io.zseek64_file = SeekCb;
    io.zclose_file = CloseCb;
    io.zerror_file = ErrorCb;
    // Opening reads the central directory's end record through the callbacks. On null, the archive
    // and its source are freed on return and archive_ stays empty.
    archive->zip = unzOpen2_64(archive->source.get(), &io);
    if (!archive->zip) {
        return false;
    }
    // Walk the central directory once so that entries are reached by index.
    int r = unzGoToFirstFile(archive->zip);
    for (; r == UNZ_OK; r = unzGoToNextFile(archive->zip)) {
        unz64_file_pos pos{};
        // Breaking here leaves r at UNZ_OK, so the listing is not marked complete below.
        if (unzGetFilePos64(archive->zip, &pos) != UNZ_OK) {
            break;
        }
        archive->positions.push_back(pos);
    }
    // A listing that stopped early still opens the archive; only the entries recorded so far can
    // be reached.
    archive->complete = r == UNZ_END_OF_LIST_OF_FILE;
    archive_ = std::move(archive);
    return true;
}

void CJOVZipReader::Close() {
    archive_.reset();
}

bool CJOVZipReader::IsOpen() const {
    return archive_ != nullptr;
}

int CJOVZipReader::GetCount() const {
    return archive_ ? static_cast<int>(archive_->positions.size()) : 0;
}

bool CJOVZipReader::ListsEveryEntry() const {
    return archive_ && archive_->complete;
}

bool CJOVZipReader::SeekTo(int index) const {
    if (!archive_ || index < 0 || index >= GetCount()) {
        return false;
    }
    unz64_file_pos pos = archive_->positions[static_cast<std::size_t>(index)];
    // Jumps straight to the recorded directory offset instead of walking from the first entry, and
    // makes that entry current for the info and read calls.
    return unzGoToFilePos64(archive_->zip, &pos) == UNZ_OK;
}

bool CJOVZipReader::GetEntryInfo(int index, JOVZipEntryInfo& info) const {
    // Reset first, so a false return leaves every field at its default.
    info = JOVZipEntryInfo{};
    if (!SeekTo(index)) {
        return false;
    }
    unz_file_info64 raw{};
    // This first call only learns the stored name length (size_filename); the second fills a
    // buffer of exactly that length.
    if (unzGetCurrentFileInfo64(archive_->zip, &raw, nullptr, 0, nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
        return false;
    }
    std::string name(raw.size_filename, '\0');
    if (!name.empty() &&
        unzGetCurrentFileInfo64(archive_->zip, &raw, name.data(), static_cast<uLong>(name.size()),
                                nullptr, 0, nullptr, 0) != UNZ_OK) {
        return false;
    }
    // Decoding happens before sanitizing, so the prefix and ".." rules see characters, not raw
    // bytes.
    const std::wstring decoded =
        (raw.flag & kFlagUtf8Name) ? skinui::Utf8ToWide(name) : skinui::os::DecodeCodePage936(name);
    info.name = skinui::SanitizeZipEntryName(decoded);
    info.attributes = static_cast<std::uint32_t>(raw.external_fa);
    // Either test suffices: "skin/img/" with attributes 0 is a directory, and so is "img" with bit
    // 0x10 set.
    info.isDirectory =
        (!info.name.empty() && (info.name.back() == L'/' || info.name.back() == L'\\')) ||
        (info.attributes & kAttributeDirectory) != 0;
    info.compressedSize = raw.compressed_size;
    info.uncompressedSize = raw.uncompressed_size;
    info.dosDateTime = static_cast<std::uint32_t>(raw.dosDate);
    info.year = static_cast<int>(raw.tmu_date.tm_year);
    // tm_mon counts from 0, so January (0) becomes 1; the other fields are copied unchanged.
    info.month = static_cast<int>(raw.tmu_date.tm_mon) + 1;
    info.day = static_cast<int>(raw.tmu_date.tm_mday);
    info.hour = static_cast<int>(raw.tmu_date.tm_hour);
    info.minute = static_cast<int>(raw.tmu_date.tm_min);
    info.second = static_cast<int>(raw.tmu_date.tm_sec);
    return true;
}

// Precondition: SeekTo has made the target entry current; this method never seeks.
JOVZipResult CJOVZipReader::ReadCurrent(
    std::uint64_t limit, const std::function<bool(const unsigned char*, std::size_t)>& sink) const {
    unz_file_info64 raw{};
    if (unzGetCurrentFileInfo64(archive_->zip, &raw, nullptr, 0, nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
        return JOVZipResult::kCorrupt;
    }
    // Encrypted entries are refused before opening, since no password is ever supplied.
    if (raw.flag & kFlagEncrypted) {
        return JOVZipResult::kEncrypted;
    }
    // The declared size is checked against the limit before anything is inflated.
    if (raw.uncompressed_size > limit) {
        return JOVZipResult::kTooLarge;
    }
    if (unzOpenCurrentFile(archive_->zip) != UNZ_OK) {
        return JOVZipResult::kCorrupt;
    }
    std::vector<unsigned char> buffer(64 * 1024);
    std::uint64_t total = 0;
    JOVZipResult result = JOVZipResult::kOk;
    for (;;) {
        const int n =
            unzReadCurrentFile(archive_->zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        // A negative count is a minizip read or inflate error; 0 ends the entry.
        if (n < 0) {
            result = JOVZipResult::kCorrupt;
            break;
        }
        if (n == 0) {
            break;
        }
        total += static_cast<std::uint64_t>(n);
        // Never more than the header declares, so that callers can bound
        // what an archive writes by the declared sizes.
        if (total > raw.uncompressed_size) {
            result = JOVZipResult::kTooLarge;
            break;
        }
        // A refusing sink stops the read; the file sink refuses on a short fwrite.
        if (!sink(buffer.data(), static_cast<std::size_t>(n))) {
            result = JOVZipResult::kWriteFailed;
            break;
        }
    }
    // The entry is closed on every path. After a full read, unzCloseCurrentFile reports a CRC
    // mismatch, which becomes kCorrupt here, as does a short entry (declared 1000 bytes, read ends
    // at 900). An earlier failure keeps its own result.
    const int closed = unzCloseCurrentFile(archive_->zip);
    if (result == JOVZipResult::kOk && (closed != UNZ_OK || total != raw.uncompressed_size)) {
        result = JOVZipResult::kCorrupt;
    }
    return result;
}

JOVZipResult CJOVZipReader::ExtractToMemory(int index, std::vector<unsigned char>& data) const {
    data.clear();
    if (!archive_) {
        return JOVZipResult::kNotOpen;
    }
    if (!SeekTo(index)) {
        return JOVZipResult::kBadIndex;
    }
    const JOVZipResult result =
        ReadCurrent(kMaxMemoryEntry, [&data](const unsigned char* bytes, std::size_t n) {
            data.insert(data.end(), bytes, bytes + n);
            return true;
        });
    if (result != JOVZipResult::kOk) {
        data.clear();
    }
    return result;
}

bool CJOVZipReader::SetBaseDirectory(const std::wstring& directory) {
    // Cleared first, so a failed call leaves no base, and ExtractToDirectory then answers
    // kNoBaseDirectory.
    base_.clear();
    if (directory.empty() || !skinui::os::MakeDirectory(directory)) {
        return false;
    }
    base_ = directory;
    // Trailing separators go, but one character is always kept: "C:\skins\\" becomes "C:\skins",
    // "/" stays "/".
    while (base_.size() > 1 && (base_.back() == L'\\' || base_.back() == L'/')) {
        base_.pop_back();
    }
    return true;
}

JOVZipResult CJOVZipReader::ExtractToDirectory(int index, std::wstring* written) const {
    if (!archive_) {
        return JOVZipResult::kNotOpen;
    }
    if (base_.empty()) {
        return JOVZipResult::kNoBaseDirectory;
    }
    JOVZipEntryInfo info;
    if (!GetEntryInfo(index, info)) {
        // GetEntryInfo fails for a bad index and for an unreadable header alike; the bounds check
        // tells them apart.
        return index < 0 || index >= GetCount() ? JOVZipResult::kBadIndex : JOVZipResult::kCorrupt;
    }
    std::vector<std::wstring> segments;
    bool endsWithSeparator = false;
    // A name made only of empty or "." segments, such as "./", yields no segments and is refused
    // too.
    if (!skinui::ZipTargetSegments(info.name, segments, endsWithSeparator) || segments.empty()) {
        return JOVZipResult::kUnsafeName;
    }
    const wchar_t sep = skinui::os::PathSeparator();
    std::wstring path = base_;
    // A directory entry creates all its segments; a file leaves the last one as its name.
    // "img/btn/ok.png" under base B creates B/img and B/img/btn, then writes B/img/btn/ok.png.
    const std::size_t dirCount = info.isDirectory ? segments.size() : segments.size() - 1;
    for (std::size_t i = 0; i < dirCount; ++i) {
        path += sep;
        path += segments[i];
        if (!skinui::os::MakeDirectory(path)) {
            return JOVZipResult::kWriteFailed;
        }
    }
    if (written) {
        *written = info.isDirectory ? path : path + sep + segments.back();
    }
    if (info.isDirectory) {
        skinui::os::ApplyEntryTime(path, info.dosDateTime, true);
        return JOVZipResult::kOk;
    }
    path += sep;
    path += segments.back();
    // Makes the entry current again, which ReadCurrent requires.
    if (!SeekTo(index)) {
        return JOVZipResult::kCorrupt;
    }
    // A file left there before (a read-only one too) makes way for the entry.
    skinui::os::RemoveFile(path);
    std::FILE* file = skinui::os::OpenFile(path, "wb");
    if (!file) {
        return JOVZipResult::kWriteFailed;
    }
    JOVZipResult result =
        ReadCurrent(UINT64_MAX, [file](const unsigned char* bytes, std::size_t n) {
            return std::fwrite(bytes, 1, n, file) == n;
        });
    // fclose flushes buffered data, so its failure counts as a write failure unless an earlier
    // error is already recorded.
    if (std::fclose(file) != 0 && result == JOVZipResult::kOk) {
        result = JOVZipResult::kWriteFailed;
    }
    if (result != JOVZipResult::kOk) {
        // A partly written file is not left behind.
        skinui::os::RemoveFile(path);
        return result;
    }
    // The time is set once the file is complete and closed.
    skinui::os::ApplyEntryTime(path, info.dosDateTime, false);
    return JOVZipResult::kOk;
}
