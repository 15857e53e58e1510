#include "ZipEntryName.h"

#include <algorithm>

namespace skinui {

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Drops one leading piece; false when none of the rules applies.
bool DropOnePrefix(std::wstring& name) {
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
    for (const wchar_t* pattern : {L"\\..\\", L"\\../", L"/../", L"/..\\"}) {
        first = std::min(first, name.find(pattern));
    }
    if (first != std::wstring::npos) {
        name.erase(0, first + 4);
        return true;
    }
    return false;
}

}  // namespace

std::wstring SanitizeZipEntryName(std::wstring_view raw) {
    std::wstring name(raw);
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
        if (segment.empty() || segment == L".") {
            segment.clear();
            return true;
        }
        // Windows drops trailing dots and spaces, so ". ." would mean "..".
        const bool onlyDots = segment.find_first_not_of(L". ") == std::wstring::npos;
        if (onlyDots || segment.find(L':') != std::wstring::npos) {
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
