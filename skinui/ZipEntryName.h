// Entry names of ZIP archives are untrusted: an update package or a skin
// archive may name "../../x.dll", "C:\x" or "/etc/x". Every name is made safe
// before use, and extraction builds its target path from the safe name only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skinui {

// Longest entry name kept (MAX_PATH less the terminating zero).
inline constexpr std::size_t kZipNameMax = 259;

// Repeats until no rule applies: drop a leading drive prefix (any character
// followed by ":"), drop a leading "\" or "/", drop a leading "..\" or "../",
// drop everything up to and including the first "\..\", "\../", "/../" or
// "/..\". The result is cut to kZipNameMax characters.
std::wstring SanitizeZipEntryName(std::wstring_view name);

// The path segments of a safe name below an extraction base. "." and empty
// segments are skipped. Returns false for a name that still cannot be placed
// safely: a segment made only of dots and spaces (such as a trailing ".."), or a segment
// with a ":" (a drive or a Windows alternate stream). `isDirectory` is set
// when the name ends with a separator.
bool ZipTargetSegments(std::wstring_view safeName, std::vector<std::wstring>& segments,
                       bool& isDirectory);

}  // namespace skinui
