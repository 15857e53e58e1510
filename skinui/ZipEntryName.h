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

// Whether Windows takes the path segment for a device instead of a file:
// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9 and LPT0-LPT9, with the
// superscript digits ¹ ² ³ too, in any case. Windows drops trailing dots and
// spaces and reads only what stands before the first dot, so "nul.txt",
// "COM1 " and "con .dll" name devices as well. Writing to such a name writes
// to the device and leaves no file behind.
bool IsReservedDeviceName(std::wstring_view segment);

// Whether a path segment names a file or directory below its parent on every
// system: not empty, not made only of dots and spaces (Windows drops trailing
// dots and spaces, so ". ." would mean ".."), no ":" (a drive or a Windows
// alternate stream), no separator, and no device name.
bool IsSafePathSegment(std::wstring_view segment);

// The path segments of a safe name below an extraction base. "." and empty
// segments are skipped. Returns false for a name that still cannot be placed
// safely: any other segment that IsSafePathSegment refuses. `isDirectory` is
// set when the name ends with a separator.
bool ZipTargetSegments(std::wstring_view safeName, std::vector<std::wstring>& segments,
                       bool& isDirectory);

}  // namespace skinui
