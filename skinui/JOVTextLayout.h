// Text placement of the skin engine without a window system: the inline
// markup of statics (tags "c" for colour and "f" for font), and the
// character-by-character multi-line layout of panes. Glyph sizes come from
// an injected measurer so the rules can be tested with fixed metrics.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace skinui {

struct GlyphMetrics {
    int width = 0;
    int height = 0;
    int ascent = 0;  // baseline distance from the top of the glyph box
};
// Measures one character in a font of the skin font table.
using GlyphMeasurer = std::function<GlyphMetrics(wchar_t ch, int font)>;

// --- Markup -----------------------------------------------------------------

// One character of a markup text with the colour and font current at it.
// Line breaks are kept as characters ('\r', '\n'); tags are gone.
struct MarkupChar {
    wchar_t ch = 0;
    std::uint32_t color = 0;
    int font = 0;
};
// Splits a markup text into styled characters. <c #AARRGGBB>…</c> sets the
// colour, <f N>…</f> the font; each closing tag restores what was current
// before the matching opening one (a closing tag without an opening one
// changes nothing). Tags with other names are dropped. A tag without ">"
// ends the text.
std::vector<MarkupChar> ParseMarkup(std::wstring_view text, std::uint32_t color, int font);

struct PlacedChar {
    wchar_t ch = 0;
    std::uint32_t color = 0;
    int font = 0;
    int x = 0;         // left of the glyph box
    int baseline = 0;  // baseline y
    int top = 0;       // top of the glyph box (baseline - ascent)
};
struct MarkupLayout {
    std::vector<PlacedChar> chars;
    int width = 0;   // widest line
    int height = 0;  // all lines with their spacing
};
enum class TextAlign : int { Left = 0, Center = 1, Right = 2 };
// Places the characters inside a box of boxWidth × boxHeight at (0, 0):
// CR, LF and CR LF end a line, a character that would pass the right edge
// starts a new line (unless it is the first of its line), lines advance by
// their tallest character plus lineSpacing and share one baseline, characters
// by their width plus charSpacing. The block is centred vertically; CENTER
// centres it horizontally by its widest line; RIGHT acts as LEFT.
MarkupLayout LayoutMarkup(const std::vector<MarkupChar>& chars, int boxWidth, int boxHeight,
                          TextAlign align, int lineSpacing, int charSpacing,
                          const GlyphMeasurer& measure);

// --- Multi-line plain text --------------------------------------------------

struct PlainGlyph {
    wchar_t ch = 0;
    int x = 0;
    int baseline = 0;
};
// The multi-line rule of panes, statics and GIF controls: the first baseline
// is lineSpacing + fontHeight below the top; a character that would pass the
// right edge wraps (pen down by lineSpacing + its height); a line feed moves
// down by lineSpacing + its own height and back to the line start (only back
// to the start directly after a wrap); a tab or carriage return advances by
// 2 × (charSpacing + fontHeight); a drawn character by its width +
// charSpacing. Positions are relative to the box's top-left corner.
std::vector<PlainGlyph> LayoutMultiLine(std::wstring_view text, int boxWidth, int fontHeight,
                                        int lineSpacing, int charSpacing,
                                        const GlyphMeasurer& measure, int font = 0);

}  // namespace skinui
