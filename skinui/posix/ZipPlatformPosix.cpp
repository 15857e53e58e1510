/*
 * Implements the zip code's platform layer on POSIX: wide paths become UTF-8 with forward slashes,
 * CP936 names are decoded through iconv, and directories and file times use the POSIX calls.
 */
#include "../ZipPlatform.h"

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "../SkinText.h"

namespace skinui::os {

namespace {

std::string NativePath(const std::wstring& path) {
    std::wstring unix(path);
    for (wchar_t& c : unix) {
        // Backslashes become slashes, so L"a\\b.png" becomes "a/b.png".
        if (c == L'\\') c = L'/';
    }
    return WideToUtf8(unix);
}

}  // namespace

std::wstring DecodeCodePage936(std::string_view bytes) {
    iconv_t cd = ::iconv_open("WCHAR_T", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without a CP936 converter, the bytes are read as UTF-8.
        return Utf8ToWide(bytes);
    }
    std::wstring out;
    std::string in(bytes);
    char* src = in.data();
    std::size_t srcLeft = in.size();
    // CP936 yields at most one wide character per byte, so one pass normally fits; E2BIG only
    // loops to empty the buffer again.
    std::vector<wchar_t> buffer(in.size() + 1);
    while (srcLeft > 0) {
        char* dst = reinterpret_cast<char*>(buffer.data());
        std::size_t dstLeft = buffer.size() * sizeof(wchar_t);
        const std::size_t r = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer.data(), (buffer.size() * sizeof(wchar_t) - dstLeft) / sizeof(wchar_t));
        // Any other failure (EILSEQ, EINVAL) emits U+FFFD and skips one byte, so decoding
        // continues past it.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out.push_back(L'\xFFFD');  // an invalid or truncated byte sequence
            ++src;
            --srcLeft;
        }
    }
    ::iconv_close(cd);
    return out;
}

std::FILE* OpenFile(const std::wstring& path, const char* mode) {
    return std::fopen(NativePath(path).c_str(), mode);
}

int SeekFile(std::FILE* file, std::int64_t offset, int origin) {
    return ::fseeko(file, static_cast<off_t>(offset), origin);
}

std::int64_t TellFile(std::FILE* file) {
    return ::ftello(file);
}

bool MakeDirectory(const std::wstring& path) {
    const std::string native = NativePath(path);
    ::mkdir(native.c_str(), 0755);
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const std::wstring& path) {
    // unlink, not remove: a directory in the way stays, as on Windows.
    return ::unlink(NativePath(path).c_str()) == 0;
}

void ApplyEntryTime(const std::wstring& path, std::uint32_t dosDateTime, bool) {
    const std::string native = NativePath(path);
    std::tm local{};
    // Bits 25-31 hold years since 1980, and tm_year counts from 1900, so a year field of 0 gives
    // 80. Bits 21-24 hold the month from 1, 16-20 the day, 11-15 the hour, 5-10 the minutes and
    // 0-4 the seconds halved.
    local.tm_year = static_cast<int>((dosDateTime >> 25) & 0x7F) + 80;
    local.tm_mon = static_cast<int>((dosDateTime >> 21) & 0x0F) - 1;
    local.tm_mday = static_cast<int>((dosDateTime >> 16) & 0x1F);
    local.tm_hour = static_cast<int>((dosDateTime >> 11) & 0x1F);
    local.tm_min = static_cast<int>((dosDateTime >> 5) & 0x3F);
    local.tm_sec = static_cast<int>(dosDateTime & 0x1F) * 2;
    // A value of -1 lets mktime decide whether daylight saving applies.
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    // A time mktime cannot represent leaves the file's times as they are; the directory flag plays
    // no part here.
    if (when != static_cast<std::time_t>(-1)) {
        struct utimbuf times {
            when, when
        };
        ::utime(native.c_str(), &times);
    }
}

wchar_t PathSeparator() {
    return L'/';
}

}  // namespace skinui::os
