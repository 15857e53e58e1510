/*
 * ASCII-only case folding and comparison, substring replacement, and a saturating leading-integer
 * parser, shared by the skin and archive code.
 */
#include "SkinText.h"

#include <utf8.h>

#include <climits>
#include <iterator>

namespace skinui {

wchar_t FoldCase(wchar_t c) {
    // Only 'A' to 'Z' change; every other character, non-ASCII letters included, is returned as
    // is.
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

std::wstring ToLowerAscii(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        c = FoldCase(c);
    }
    return out;
}

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

std::wstring ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to) {
    // An empty pattern would match at every position without advancing, so the text comes back
    // unchanged.
    if (from.empty()) {
        return std::wstring(text);
    }
    std::wstring out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::wstring_view::npos) {
            out.append(text.substr(pos));
            return out;
        }
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // The search resumes after the match, so matches never overlap: "aaa" with "aa" replaced
        // by "b" gives "ba".
        pos = hit + from.size();
    }
}

namespace {

bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

}  // namespace

int LeadingInt(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Clamping at INT_MAX + 1 keeps long digit runs from overflowing long long and leaves room
        // for INT_MIN: "-99999999999" gives INT_MIN, "99999999999" gives INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        return static_cast<int>(-value);
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace skinui
