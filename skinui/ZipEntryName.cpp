/*
 * Makes untrusted ZIP entry names usable as extraction paths. SanitizeZipEntryName strips drive,
 * root and ".." prefixes until none is left. ZipTargetSegments then splits the result into
 * segments, skipping empty and "." ones and refusing any segment made only of dots and spaces,
 * holding ":" or a separator, or naming a Windows device.
 */
#include "ZipEntryName.h"

#include <algorithm>

namespace skinui {

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Drops one leading piece; false when none of the rules applies.
bool DropOnePrefix(std::wstring& name) {
    // Any first character counts as a drive letter here.
    if (name.size() >= 2 && name[1] == L':') {
        name.erase(0, 2);
        return true;
    }
    if (!name.empty() && IsSeparator(name[0])) {
        name.erase(0, 1);
        return true;
    }
    if (name.size() >= 3 && name[0] == L'.' && name[1] == L'.' && IsSeparator(name[2])) {
        name.erase(0, 3);
        return true;
    }
    std::size_t first = std::wstring::npos;
    // The earliest of the four patterns wins and everything through it is dropped: "a/b/../c"
    // becomes "c".
    for (const wchar_t* pattern : {L"\\..\\", L"\\../", L"/../", L"/..\\"}) {
        first = std::min(first, name.find(pattern));
    }
    if (first != std::wstring::npos) {
        name.erase(0, first + 4);
        return true;
    }
    return false;
}

wchar_t FoldAsciiCase(wchar_t c) {
    // Folds to upper case because the device names it is compared with are written in upper case.
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool EqualsIgnoringAsciiCase(std::wstring_view text, std::wstring_view upper) {
    if (text.size() != upper.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (FoldAsciiCase(text[i]) != upper[i]) {
            return false;
        }
    }
    return true;
}

bool IsPortDigit(wchar_t c) {
    return (c >= L'0' && c <= L'9') || c == L'\u00B9' || c == L'\u00B2' || c == L'\u00B3';
}

}  // namespace

bool IsReservedDeviceName(std::wstring_view segment) {
    // Only the part before the first dot counts, with trailing spaces trimmed: "com1 .txt" is
    // tested as "com1".
    std::wstring_view base = segment.substr(0, segment.find(L'.'));
    while (!base.empty() && base.back() == L' ') {
        base.remove_suffix(1);
    }
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        if (EqualsIgnoringAsciiCase(base, device)) {
            return true;
        }
    }
    return base.size() == 4 &&
           (EqualsIgnoringAsciiCase(base.substr(0, 3), L"COM") ||
            EqualsIgnoringAsciiCase(base.substr(0, 3), L"LPT")) &&
           IsPortDigit(base[3]);
}

bool IsSafePathSegment(std::wstring_view segment) {
    // ".." and ". ." fail the dots-and-spaces test, so they are never accepted as segments.
    return !segment.empty() && segment.find_first_not_of(L". ") != std::wstring_view::npos &&
           segment.find_first_of(L":\\/") == std::wstring_view::npos &&
           !IsReservedDeviceName(segment);
}

std::wstring SanitizeZipEntryName(std::wstring_view raw) {
    std::wstring name(raw);
    // Applied until none fits: "C:\..\x" becomes "\..\x", then "..\x", then "x".
    while (DropOnePrefix(name)) {
    }
    if (name.size() > kZipNameMax) {
        name.resize(kZipNameMax);
    }
    return name;
}

bool ZipTargetSegments(std::wstring_view safeName, std::vector<std::wstring>& segments,
                       bool& isDirectory) {
    segments.clear();
    isDirectory = !safeName.empty() && IsSeparator(safeName.back());
    std::wstring segment;
    auto flush = [&]() {
        // Empty and "." pieces are skipped: "a//./b/" gives {"a", "b"} with isDirectory true.
        if (segment.empty() || segment == L".") {
            segment.clear();
            return true;
        }
        if (!IsSafePathSegment(segment)) {
            return false;
        }
        segments.push_back(std::move(segment));
        segment.clear();
        return true;
    };
    for (wchar_t c : safeName) {
        if (IsSeparator(c)) {
            if (!flush()) return false;
        } else {
            segment.push_back(c);
        }
    }
    return flush();
}

}  // namespace skinui
