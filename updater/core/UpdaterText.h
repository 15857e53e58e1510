// The updater's fixed texts and the text rules of its sequence: the request
// URL, the package path, version numbers and the download progress line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace updater {

inline constexpr wchar_t kDefaultServerUrl[] =
    L"http://update.norvix.example/client2.0/update/"
    L"newversion.aspx?mv=[APPVER]&lan=[LAN]&cid=[CID]";
inline constexpr wchar_t kDefaultLocalVersion[] = L"2014000001";
inline constexpr wchar_t kConfigFileName[] = L"JOVClient.ini";
inline constexpr wchar_t kStagingDirName[] = L"UPDATETEMP\\";
inline constexpr wchar_t kHostProgram[] = L"Tarvo.exe";
inline constexpr wchar_t kHostArgumentAfterUpdate[] = L"Jovanta";
inline constexpr wchar_t kRegionKey[] = L"CQN";

// Status line texts, in the order the sequence shows them.
inline constexpr wchar_t kStatusChecking[] = L"检查新版本";
inline constexpr wchar_t kStatusFound[] = L"发现新的版本，正在更新......";
inline constexpr wchar_t kStatusDownloading[] = L"正在下载... ...";
inline constexpr wchar_t kStatusApplying[] = L"正在应用更新... ...";
inline constexpr wchar_t kStatusLaunching[] = L"正在启动......";

// Configuration values are read into buffers of this many characters
// (the terminating zero included).
inline constexpr std::size_t kConfigValueChars = 260;

// Every occurrence of `from` replaced by `to`, left to right, without
// rescanning the replacement. An empty `from` leaves the text as it is.
std::wstring ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to);

// The version request: every "[APPVER]" replaced by the local version exactly
// as read; "[LAN]" and "[CID]" stay as they stand.
std::wstring BuildVersionRequestUrl(std::wstring_view serverUrl, std::wstring_view localVersion);

// Every "[APP_PATH]" replaced by the installation directory (which ends with
// a backslash).
std::wstring ExpandAppPath(std::wstring_view path, std::wstring_view installDir);

// A version text as a signed 32-bit number: leading white space skipped, an
// optional sign, decimal digits up to the first other character; 0 without
// leading digits. Values beyond the 32-bit range saturate at its ends.
std::int32_t VersionToInt(std::wstring_view text);

// Whether the server's version is greater than the installed one.
bool IsNewerVersion(std::wstring_view localVersion, std::wstring_view serverVersion);

// The status line for `received` bytes of a download whose response
// announced `total` bytes (0 when it announced none).
std::wstring FormatDownloadProgress(std::int64_t received, std::int64_t total);

// Whether the package may be stored at `path`: an absolute path inside the
// installation directory, not inside the staging directory, every segment
// below the installation directory safe as an archive entry's would be (no
// "." or ".." or other dots-and-spaces segment, no ":", no device name), so
// that storing and later deleting the package cannot touch anything else on
// the machine. The caller also refuses a path where a file already exists.
bool IsPackagePathAllowed(std::wstring_view path, std::wstring_view installDir);

// Whether a SERVER_URL from a reply may be written to the configuration
// file: no control character (a line break would add keys and sections to
// the profile) and no longer than the kConfigValueChars - 1 characters that
// are read back.
bool IsStorableConfigValue(std::wstring_view value);

// Whether a module path names ntdll (file name without extension, any case).
bool IsNtdllModule(std::wstring_view modulePath);

}  // namespace updater
