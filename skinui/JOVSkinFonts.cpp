/*
 * Turns the FONT elements of a parsed skin into font descriptions, and maps font references to
 * table slots.
 */
#include "JOVSkinFonts.h"

std::vector<JOVSkinFontInfo> ReadSkinFonts(const CJOVSkinDocument& document) {
    std::vector<JOVSkinFontInfo> fonts;
    for (const CJOVSkinElement* font = document.FindElement(L"/ROOT/FONTS/FONT"); font;
         font = font->NextSibling(L"FONT")) {
        JOVSkinFontInfo fontInfo;
        fontInfo.face = font->GetString(L"NAME");
        // SIZE is negated: SIZE="12" gives height -12, and a missing SIZE gives 0.
        fontInfo.height = -font->GetInt(L"SIZE", 0);
        fontInfo.weight = font->GetBool(L"BOLD", false) ? 700 : 400;
        fontInfo.italic = font->GetBool(L"ITALIC", false);
        fontInfo.underline = font->GetBool(L"UNDERLINE", false);
        fonts.push_back(std::move(fontInfo));
    }
    return fonts;
}

int ResolveSkinFontIndex(int index, std::size_t count) {
    if (count == 0) {
        return -1;
    }
    // Negative and past-the-end indices fall back to slot 0. With 3 fonts, 5 gives 0 and 2 gives
    // 2.
    return index >= 0 && static_cast<std::size_t>(index) < count ? index : 0;
}
