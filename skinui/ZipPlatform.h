// The few system calls the ZIP reader needs, one implementation per system:
// win/ZipPlatformWin.cpp (Win32) and posix/ZipPlatformPosix.cpp (the native
// build, for tests). Paths are wide; the native build takes "\" and "/" alike
// as separators and passes UTF-8 to the system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace skinui::os {

// Entry names without the UTF-8 flag are code page 936 (GBK).
std::wstring DecodeCodePage936(std::string_view bytes);

// fopen with a wide path; mode "rb" or "wb".
std::FILE* OpenFile(const std::wstring& path, const char* mode);

// 64-bit seek and tell on a file from OpenFile.
int SeekFile(std::FILE* file, std::int64_t offset, int origin);
std::int64_t TellFile(std::FILE* file);

// True when `path` is a directory afterwards (created now or before).
bool MakeDirectory(const std::wstring& path);

// Removes a file (a read-only one too); never a directory.
bool RemoveFile(const std::wstring& path);

// Writes the entry's modification time (MS-DOS date and time, local time) to
// an extracted file or directory. The entry's attributes are not copied: a
// read-only, hidden or system file would make every later replacement of it
// (an update's move over it, the removal of its ".old" copy) fail.
void ApplyEntryTime(const std::wstring& path, std::uint32_t dosDateTime, bool isDirectory);

// The separator used to join extraction paths.
wchar_t PathSeparator();

}  // namespace skinui::os
