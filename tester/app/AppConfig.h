// Process-wide settings of the tester, read from JOVClient.ini beside the
// executable during static initialisation and read-only afterwards.
#pragma once

#include <string>

// The executable's directory with a trailing backslash (computed once).
const std::wstring& GetModuleDirectory();

// A key of section CLIENT_BASE; a missing file or key yields the default, a
// key present with an empty value yields an empty string.
std::wstring GetClientBaseValue(const wchar_t* key, const wchar_t* defaultValue);

std::wstring GetUserServletUrl();
std::wstring GetTestSpeedServletUrl();
std::wstring GetHttpTestSpeedServletUrl();

namespace tester {

// Any section of JOVClient.ini, with the same reader rules.
std::wstring GetProfileValue(const wchar_t* section, const wchar_t* key,
                             const wchar_t* defaultValue);

// Threshold asked for by SPEEDTEST_DEBUG/LOG_LEVEL (OFF when absent).
int ConfiguredLogLevel();

}  // namespace tester
