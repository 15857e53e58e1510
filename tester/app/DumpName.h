// Names and arguments of the crash report, independent of the platform.
#pragma once

#include <string>

namespace tester {

struct LocalTime {
    int year, month, day, hour, minute, second;
};

// "<tempDir>DumpYYYYMMDDhhmmss.mdmp"; tempDir ends in a backslash.
std::wstring FormatDumpFileName(const std::wstring& tempDir, const LocalTime& t);

// The crash reporter's single argument: the path in double quotation marks.
std::wstring QuoteArgument(const std::wstring& path);

}  // namespace tester
