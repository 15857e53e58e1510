#include "JOVSkinFonts.h"

std::vector<JOVSkinFontSpec> ReadSkinFonts(const CJOVSkinDocument& document) {
    std::vector<JOVSkinFontSpec> fonts;
    for (const CJOVSkinElement* font = document.FindElement(L"/ROOT/FONTS/FONT"); font;
         font = font->NextSibling(L"FONT")) {
        JOVSkinFontSpec spec;
        spec.face = font->GetString(L"NAME");
        spec.height = -font->GetInt(L"SIZE", 0);
        spec.weight = font->GetBool(L"BOLD", false) ? 700 : 400;
        spec.italic = font->GetBool(L"ITALIC", false);
        spec.underline = font->GetBool(L"UNDERLINE", false);
        fonts.push_back(std::move(spec));
    }
    return fonts;
}

int ResolveSkinFontIndex(int index, std::size_t count) {
    if (count == 0) {
        return -1;
    }
    return index >= 0 && static_cast<std::size_t>(index) < count ? index : 0;
}
