// The skin's attribute value rules. Every value is read as a string first; an
// absent attribute reads as an empty string, and an empty string gives the
// caller's default for every type.
#pragma once

#include <cstdint>
#include <string_view>

namespace skinui {

// "a,b": SIZE, MAXSIZE, ROUND, TITLE_SIZE, ICON_SIZE.
struct SkinPair {
    int first = 0;
    int second = 0;
    friend bool operator==(const SkinPair&, const SkinPair&) = default;
};

// "a,b,c,d": POSITION, PADDING, GRID and the other margins.
struct SkinQuad {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const SkinQuad&, const SkinQuad&) = default;
};

// The leading decimal integer, 0 without digits.
int ParseSkinInt(std::wstring_view value, int def);

// "TRUE" in any case or exactly "1" is true; anything else is false.
bool ParseSkinBool(std::wstring_view value, bool def);

// "#AARRGGBB" into alpha<<24 | red<<16 | green<<8 | blue. Each field is up to
// two hexadecimal digits; reading stops at the first field that has none and
// the fields not read are 0, so a value without "#" is 0.
std::uint32_t ParseSkinColor(std::wstring_view value, std::uint32_t def);

// The first "," is searched from the second character on; without one the
// first number is 0 and the whole value is the second ("20" reads as 0,20).
SkinPair ParseSkinPair(std::wstring_view value, SkinPair def);

// The pair split applied three times from the left; a missing comma gives 0
// for that place and leaves the remainder for the next ("1,2" reads as
// 1,0,0,2).
SkinQuad ParseSkinQuad(std::wstring_view value, SkinQuad def);

}  // namespace skinui
