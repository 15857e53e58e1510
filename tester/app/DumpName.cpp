/*
 * Builds the dump path from local time with zero-padded two-digit fields, and wraps a path in
 * double quotation marks for the reporter.
 */
#include "DumpName.h"

#include <cwchar>

namespace tester {

std::wstring FormatDumpFileName(const std::wstring& tempDir, const LocalTime& t) {
    wchar_t name[64];
    std::swprintf(name, 64, L"Dump%4d%02d%02d%02d%02d%02d.mdmp", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return tempDir + name;
}

std::wstring QuoteArgument(const std::wstring& path) { return L"\"" + path + L"\""; }

}  // namespace tester
