/*
 * Parses skin attribute strings into ints, booleans, ARGB colours, pairs and quads. Each parser
 * returns the caller's default only for an empty string. The pair and quad parsers peel
 * comma-separated numbers off the front with TakeField and read what remains with LeadingInt.
 */
#include "SkinValues.h"

#include "SkinText.h"

namespace skinui {

namespace {

// Splits `rest` at its first comma found from the second character on.
// Returns the number before it and leaves the text after it in `rest`;
// without a comma returns 0 and leaves `rest` whole.
int TakeField(std::wstring_view& rest) {
    // For "3,4" the comma is at 1: 3 is returned and "4" is left.
    const std::size_t comma = rest.size() > 1 ? rest.find(L',', 1) : std::wstring_view::npos;
    if (comma == std::wstring_view::npos) {
        return 0;
    }
    const int value = LeadingInt(rest.substr(0, comma));
    rest.remove_prefix(comma + 1);
    return value;
}

// Returns -1 for anything that is not a hexadecimal digit, which ends the current colour field.
int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

}  // namespace

int ParseSkinInt(std::wstring_view value, int def) {
    return value.empty() ? def : LeadingInt(value);
}

bool ParseSkinBool(std::wstring_view value, bool def) {
    if (value.empty()) {
        return def;
    }
    // "True" and "1" are true; "yes", "01" and " 1" are false.
    return EqualsIgnoringCase(value, L"TRUE") || value == L"1";
}

std::uint32_t ParseSkinColor(std::wstring_view value, std::uint32_t def) {
    if (value.empty()) {
        return def;
    }
    if (value.front() != L'#') {
        return 0;
    }
    std::uint32_t fields[4] = {};
    std::size_t pos = 1;
    // Fields fill from the left and unread ones stay 0: "#80FF" gives 0x80FF0000, and "#8G" stops
    // at "G" after 0x08 in alpha.
    for (std::uint32_t& field : fields) {
        int digits = 0;
        while (digits < 2 && pos < value.size() && HexDigit(value[pos]) >= 0) {
            field = field * 16 + static_cast<std::uint32_t>(HexDigit(value[pos]));
            ++pos;
            ++digits;
        }
        if (digits == 0) {
            break;
        }
    }
    return fields[0] << 24 | fields[1] << 16 | fields[2] << 8 | fields[3];
}

SkinPair ParseSkinPair(std::wstring_view value, SkinPair def) {
    if (value.empty()) {
        return def;
    }
    SkinPair pair;
    pair.first = TakeField(value);
    pair.second = LeadingInt(value);
    return pair;
}

SkinQuad ParseSkinQuad(std::wstring_view value, SkinQuad def) {
    if (value.empty()) {
        return def;
    }
    SkinQuad quad;
    quad.left = TakeField(value);
    quad.top = TakeField(value);
    quad.right = TakeField(value);
    // "5,6,7,8" gives 5, 6, 7 and 8; the last field takes whatever is left after the third comma.
    quad.bottom = LeadingInt(value);
    return quad;
}

}  // namespace skinui
