/*
 * Implements the same platform layer with Win32 calls: code page 936 through MultiByteToWideChar,
 * wide paths passed through unchanged, and DOS times converted from local time to UTC.
 */
#include "../ZipPlatform.h"

#include <windows.h>

#include "win/Holders.h"

namespace skinui::os {

std::wstring DecodeCodePage936(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    const int size = static_cast<int>(bytes.size());
    // The first call only measures the output, and the second fills it; empty input returned
    // earlier, since a zero length makes the call fail.
    const int length = ::MultiByteToWideChar(936, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(936, 0, bytes.data(), size, text.data(), length);
    return text;
}

std::FILE* OpenFile(const std::wstring& path, const char* mode) {
    // The mode is widened one char at a time, which holds for ASCII modes such as "rb".
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return ::_wfopen(path.c_str(), wideMode.c_str());
}

int SeekFile(std::FILE* file, std::int64_t offset, int origin) {
    return ::_fseeki64(file, offset, origin);
}

std::int64_t TellFile(std::FILE* file) {
    return ::_ftelli64(file);
}

bool MakeDirectory(const std::wstring& path) {
    ::CreateDirectoryW(path.c_str(), nullptr);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool RemoveFile(const std::wstring& path) {
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return ::DeleteFileW(path.c_str()) != 0;
}

void ApplyEntryTime(const std::wstring& path, std::uint32_t dosDateTime, bool isDirectory) {
    FILETIME local{};
    FILETIME utc{};
    // The high word is the DOS date and the low word the time; the result is local time, then
    // converted to UTC.
    if (::DosDateTimeToFileTime(HIWORD(dosDateTime), LOWORD(dosDateTime), &local) &&
        ::LocalFileTimeToFileTime(&local, &utc)) {
        win::Handle file(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       isDirectory ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr));
        if (file.Valid()) {
            ::SetFileTime(file.Get(), &utc, &utc, &utc);
        }
    }
}

wchar_t PathSeparator() {
    return L'\\';
}

}  // namespace skinui::os
