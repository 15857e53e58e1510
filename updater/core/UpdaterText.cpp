/*
 * Text helpers for the update sequence: placeholder substitution, version numbers, the progress
 * line, and checks on package paths, stored values and module names. ReplaceAll does the
 * substitution for BuildVersionRequestUrl and ExpandAppPath, and StartsWithIgnoringCase gives the
 * ASCII-only case-insensitive prefix tests used by IsPackagePathAllowed and IsNtdllModule.
 */
#include "UpdaterText.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "ZipEntryName.h"

namespace updater {

namespace {

// Only A to Z are folded; any other character, including non-ASCII letters, must match exactly.
wchar_t FoldCase(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (FoldCase(text[i]) != FoldCase(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Two decimals; snprintf writes ASCII digits here, which are widened one char at a time.
std::wstring Number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return std::wstring(buffer, buffer + std::char_traits<char>::length(buffer));
}

}  // namespace

std::wstring ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to) {
    if (from.empty()) {
        return std::wstring(text);
    }
    std::wstring out;
    std::size_t start = 0;
    // Each search starts after the previous match, so replaced text is never scanned again: "aXbX"
    // with X replaced by "YY" gives "aYYbYY".
    for (std::size_t hit = text.find(from); hit != std::wstring_view::npos;
         hit = text.find(from, start)) {
        out.append(text.substr(start, hit - start));
        out.append(to);
        start = hit + from.size();
    }
    out.append(text.substr(start));
    return out;
}

std::wstring BuildVersionRequestUrl(std::wstring_view serverUrl, std::wstring_view localVersion) {
    return ReplaceAll(serverUrl, L"[APPVER]", localVersion);
}

std::wstring ExpandAppPath(std::wstring_view path, std::wstring_view installDir) {
    return ReplaceAll(path, L"[APP_PATH]", installDir);
}

std::int32_t VersionToInt(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    // Accumulated as a magnitude that stops growing past the 32-bit range.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        // Capping at 2^31 keeps the product from overflowing on long runs of digits and still
        // leaves room for the most negative value.
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[i] - L'0'), kLimit);
    }
    if (negative) {
        // -2^31 fits exactly, so "-9999999999" gives the 32-bit minimum, while positive values are
        // capped one lower below.
        return static_cast<std::int32_t>(-magnitude);
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(magnitude, kLimit - 1));
}

bool IsNewerVersion(std::wstring_view localVersion, std::wstring_view serverVersion) {
    return VersionToInt(localVersion) < VersionToInt(serverVersion);
}

std::wstring FormatDownloadProgress(std::int64_t received, std::int64_t total) {
    if (received <= 0 || total <= 0) {
        return kStatusDownloading;
    }
    double receivedValue = static_cast<double>(received);
    const wchar_t* receivedUnit = L"B";
    // Received counts from 1 MiB upward are shown in MB: 2097152 gives "2.00MB".
    if (received >= 1048576) {
        receivedValue = static_cast<double>(received >> 10) / 1024;
        receivedUnit = L"MB";
    } else if (received >= 1024) {
        receivedValue = static_cast<double>(received) / 1024;
        receivedUnit = L"KB";
    }
    double totalValue = static_cast<double>(total);
    const wchar_t* totalUnit = L"B";
    if (total > 1048576) {
        totalValue = static_cast<double>(total) / 1048576;
        totalUnit = L"MB";
    } else if (total > 1024) {
        totalValue = static_cast<double>(total) / 1024;
        totalUnit = L"KB";
    }
    const double percent = static_cast<double>(received) * 100 / static_cast<double>(total);
    return L"正在下载 " + Number(receivedValue) + receivedUnit + L" / " + Number(totalValue) +
           totalUnit + L" " + Number(percent) + L"%";
}

bool IsPackagePathAllowed(std::wstring_view path, std::wstring_view installDir) {
    // The directory must end with a separator so that "C:\App\" cannot match the start of
    // "C:\Apple\x".
    if (installDir.empty() || !IsSeparator(installDir.back()) ||
        !StartsWithIgnoringCase(path, installDir)) {
        return false;
    }
    const std::wstring_view rest = path.substr(installDir.size());
    // Both separator spellings of the staging directory are refused, compared without regard to
    // case.
    if (rest.empty() || StartsWithIgnoringCase(rest, kStagingDirName) ||
        StartsWithIgnoringCase(rest, L"UPDATETEMP/")) {
        return false;
    }
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !IsSeparator(rest[end])) {
            ++end;
        }
        if (!skinui::IsSafePathSegment(rest.substr(start, end - start))) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool IsStorableConfigValue(std::wstring_view value) {
    // A value of kConfigValueChars characters or more would not fit with its terminating zero when
    // it is read back.
    if (value.size() >= kConfigValueChars) {
        return false;
    }
    return std::none_of(value.begin(), value.end(), [](wchar_t c) {
        // Rejects C0 controls, DEL, the C1 range, and the Unicode line and paragraph separators.
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
    });
}

bool IsNtdllModule(std::wstring_view modulePath) {
    const std::size_t slash = modulePath.find_last_of(L"\\/");
    std::wstring_view name =
        slash == std::wstring_view::npos ? modulePath : modulePath.substr(slash + 1);
    // Only the last extension is removed, so "C:\Windows\System32\NTDLL.DLL" gives "NTDLL" and
    // matches, while "ntdll.x.dll" gives "ntdll.x" and does not.
    const std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring_view::npos) {
        name = name.substr(0, dot);
    }
    return name.size() == 5 && StartsWithIgnoringCase(name, L"ntdll");
}

}  // namespace updater
