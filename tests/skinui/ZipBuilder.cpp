/*
 * Builds ZIP archives entirely in memory by giving minizip I/O callbacks that read, write and seek
 * within one growable byte vector. It also offers helpers that patch the built bytes into archives
 * a reader must refuse or flag. BuildZip owns the MemoryFile on its stack, and its address reaches
 * every callback as the stream by way of zipOpen2_64 and OpenCb. The patch helpers find headers by
 * scanning for "PK" signature bytes, so matches inside entry data count too.
 */
#include "ZipBuilder.h"

#include <minizip/zip.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace skinui::test {

namespace {

// The stream behind every callback: the archive bytes plus one cursor shared by reads, writes and
// seeks.
struct MemoryFile {
    std::vector<unsigned char> bytes;
    std::size_t pos = 0;
};

MemoryFile* File(voidpf stream) {
    return static_cast<MemoryFile*>(stream);
}

// The "file name" given to zipOpen2_64 is the MemoryFile address, returned as the stream handle
// the other callbacks receive.
voidpf ZCALLBACK OpenCb(voidpf, const void* target, int) {
    return const_cast<void*>(target);
}
// Copies only what lies between the cursor and the end, so asking for 10 bytes with 4 left returns
// 4.
uLong ZCALLBACK ReadCb(voidpf, voidpf stream, void* buf, uLong size) {
    MemoryFile* f = File(stream);
    const std::size_t n = std::min<std::size_t>(size, f->bytes.size() - f->pos);
    std::memcpy(buf, f->bytes.data() + f->pos, n);
    f->pos += n;
    return static_cast<uLong>(n);
}
// A write after a seek back overwrites in place; one running past the end grows the vector, e.g.
// pos 8 writing 4 bytes into 10 resizes to 12.
uLong ZCALLBACK WriteCb(voidpf, voidpf stream, const void* buf, uLong size) {
    MemoryFile* f = File(stream);
    if (f->pos + size > f->bytes.size()) {
        f->bytes.resize(f->pos + size);
    }
    std::memcpy(f->bytes.data() + f->pos, buf, size);
    f->pos += size;
    return size;
}
ZPOS64_T ZCALLBACK TellCb(voidpf, voidpf stream) {
    return File(stream)->pos;
}
// Any origin other than CUR or END counts from 0; success is always reported.
long ZCALLBACK SeekCb(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    MemoryFile* f = File(stream);
    std::size_t base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? f->pos
                       : origin == ZLIB_FILEFUNC_SEEK_END ? f->bytes.size()
                                                          : 0;
    f->pos = base + static_cast<std::size_t>(offset);
    return 0;
}
// Nothing to release, since the MemoryFile belongs to BuildZip.
int ZCALLBACK CloseCb(voidpf, voidpf) {
    return 0;
}
int ZCALLBACK ErrorCb(voidpf, voidpf) {
    return 0;
}

}  // namespace

// Writes entries in order with zip64 off and throws runtime_error naming the entry if opening,
// writing or closing it fails.
std::vector<unsigned char> BuildZip(const std::vector<ZipInput>& entries) {
    MemoryFile out;
    zlib_filefunc64_def io{};
    io.zopen64_file = OpenCb;
    io.zread_file = ReadCb;
    io.zwrite_file = WriteCb;
    io.ztell64_file = TellCb;
    io.zseek64_file = SeekCb;
    io.zclose_file = CloseCb;
    io.zerror_file = ErrorCb;
    zipFile zip = zipOpen2_64(&out, APPEND_STATUS_CREATE, nullptr, &io);
    if (!zip) {
        throw std::runtime_error("zipOpen2_64");
    }
    for (const ZipInput& e : entries) {
        zip_fileinfo info{};
        info.dosDate = e.dosDateTime;
        info.external_fa = e.externalAttributes;
        // Stored entries keep their data verbatim, which CorruptData relies on; the others use raw
        // deflate, with negative window bits, at the default level.
        const int method = e.stored ? 0 : Z_DEFLATED;
        const int level = e.stored ? 0 : Z_DEFAULT_COMPRESSION;
        // The flag base 0x800 sets general purpose bit 11 only for entries with utf8Flag.
        if (zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    method, level, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                    nullptr, 0, 0, e.utf8Flag ? 0x800 : 0, 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())) !=
                ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK) {
            throw std::runtime_error("zip entry " + e.name);
        }
    }
    zipClose(zip, nullptr);
    return out.bytes;
}

// XORs the middle byte of the first match, e.g. a 2000-byte payload found at offset 40 changes
// byte 1040; an empty needle matches at the start.
void CorruptData(std::vector<unsigned char>& archive, const std::string& data) {
    auto hit = std::search(archive.begin(), archive.end(), data.begin(), data.end());
    if (hit == archive.end()) {
        throw std::runtime_error("data not found in archive");
    }
    *(hit + static_cast<std::ptrdiff_t>(data.size() / 2)) ^= 0x5A;
}

// Sets bit 0 wherever "PK" 3 4 or "PK" 1 2 appears and leaves the entry data unencrypted.
void MarkEncrypted(std::vector<unsigned char>& archive) {
    for (std::size_t i = 0; i + 10 < archive.size(); ++i) {
        if (archive[i] == 'P' && archive[i + 1] == 'K') {
            if (archive[i + 2] == 3 && archive[i + 3] == 4) {
                archive[i + 6] |= 1;  // local header: flags at offset 6
            } else if (archive[i + 2] == 1 && archive[i + 3] == 2) {
                archive[i + 8] |= 1;  // central directory: flags at offset 8
            }
        }
    }
}

namespace {

// Offset of the `index`-th header with signature "PK" b2 b3.
std::size_t FindHeader(const std::vector<unsigned char>& archive, unsigned char b2,
                       unsigned char b3, int index) {
    int seen = 0;
    // Matches count only where more than 46 bytes follow; seen++ makes index 0 the first match,
    // and a negative or too large index reaches the throw.
    for (std::size_t i = 0; i + 46 < archive.size(); ++i) {
        if (archive[i] == 'P' && archive[i + 1] == 'K' && archive[i + 2] == b2 &&
            archive[i + 3] == b3 && seen++ == index) {
            return i;
        }
    }
    throw std::runtime_error("header not found in archive");
}

// Least significant byte first, so 0x01020304 becomes 04 03 02 01.
void PutLittleEndian32(std::vector<unsigned char>& archive, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        archive[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    }
}

}  // namespace

void BreakCentralHeader(std::vector<unsigned char>& archive, int index) {
    // Turns "PK" 1 2 into "PK" 9 2 for the index-th central header.
    archive[FindHeader(archive, 1, 2, index) + 2] = 9;
}

// Local and central headers are each counted separately, so index picks the same entry in both.
void DeclareUncompressedSize(std::vector<unsigned char>& archive, int index, std::uint32_t size) {
    PutLittleEndian32(archive, FindHeader(archive, 3, 4, index) + 22, size);
    PutLittleEndian32(archive, FindHeader(archive, 1, 2, index) + 24, size);
}

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    // A file that cannot be opened yields an empty vector, because the iterator starts at its end.
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    // Truncates any existing file; the result is false if the open or the write failed.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace skinui::test
