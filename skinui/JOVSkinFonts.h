// The skin's font table as data: one entry per FONT element under
// "/ROOT/FONTS". The Windows skin manager turns each entry into a font.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "JOVSkinDocument.h"

struct JOVSkinFontInfo {
    std::wstring face;  // NAME
    int height = 0;     // -SIZE: character height in pixels
    int weight = 400;   // 700 when BOLD
    bool italic = false;
    bool underline = false;
    friend bool operator==(const JOVSkinFontInfo&, const JOVSkinFontInfo&) = default;
};

// The first element at "/ROOT/FONTS/FONT" and each following sibling named
// FONT (ignoring case), in order; other siblings (comments) take no index.
std::vector<JOVSkinFontInfo> ReadSkinFonts(const CJOVSkinDocument& document);

// The table index a font reference resolves to: the index itself when the
// table has it, else 0, the first font. -1 when the table is empty.
int ResolveSkinFontIndex(int index, std::size_t count);
