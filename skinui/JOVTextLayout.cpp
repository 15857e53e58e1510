/*
 * Turns skin text into positioned glyphs without touching a window system. ParseMarkup strips c
 * and f tags into a per-character colour and font. LayoutMarkup takes that output, with its line
 * breaks still present as characters, breaks it into lines and places them inside a box.
 * LayoutMultiLine places plain text with the pane wrapping rule. Glyph sizes come only from the
 * passed measurer, so each result depends on nothing but the arguments.
 */
#include "JOVTextLayout.h"

#include <algorithm>

#include "JOVLayoutRules.h"
#include "SkinText.h"
#include "SkinValues.h"

namespace skinui {

namespace {

// Characters that split a tag into tokens; the brackets and '/' count as separators so they never
// join a name or value.
bool IsTagSeparator(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'/' || c == L'<' || c == L'>';
}

// The first two tokens of a tag's text.
void TagTokens(std::wstring_view tag, std::wstring_view& name, std::wstring_view& value) {
    // Missing tokens stay empty views, and a third token or later is ignored; for example "<f 2>"
    // gives name "f" and value "2", and "</c>" gives name "c" and an empty value.
    std::wstring_view tokens[2];
    int found = 0;
    std::size_t i = 0;
    while (i < tag.size() && found < 2) {
        while (i < tag.size() && IsTagSeparator(tag[i])) ++i;
        const std::size_t start = i;
        while (i < tag.size() && !IsTagSeparator(tag[i])) ++i;
        // The inner loops can stop on trailing separators without finding a token, so only
        // non-empty spans are stored.
        if (i > start) tokens[found++] = tag.substr(start, i - start);
    }
    name = tokens[0];
    value = tokens[1];
}

}  // namespace

// Keeps two stacks with the colour and font that were current before each opening tag; a closing
// tag pops the stack of its own name, independent of how c and f tags nest.
std::vector<MarkupChar> ParseMarkup(std::wstring_view text, std::uint32_t color, int font) {
    std::vector<MarkupChar> out;
    std::vector<std::uint32_t> colors;
    std::vector<int> fonts;
    std::size_t i = 0;
    while (i < text.size()) {
        const wchar_t c = text[i];
        if (c != L'<') {
            out.push_back({c, color, font});
            ++i;
            continue;
        }
        // A '<' without a later '>' drops the rest of the text, including any plain characters
        // after it.
        const std::size_t close = text.find(L'>', i);
        if (close == std::wstring_view::npos) {
            break;
        }
        const std::wstring_view tag = text.substr(i, close - i + 1);
        i = close + 1;
        // Any '/' after the first character marks a closing tag, so both "</c>" and "<c/>" close a
        // colour.
        const bool closing = tag.size() > 1 && tag.find(L'/', 1) != std::wstring_view::npos;
        std::wstring_view name, value;
        TagTokens(tag, name, value);
        const bool isColor = EqualsIgnoringCase(name, L"c");
        const bool isFont = EqualsIgnoringCase(name, L"f");
        if (closing) {
            // A closing tag with an empty stack or an unknown name leaves the style unchanged.
            if (isColor && !colors.empty()) {
                color = colors.back();
                colors.pop_back();
            } else if (isFont && !fonts.empty()) {
                font = fonts.back();
                fonts.pop_back();
            }
        } else if (isColor) {
            colors.push_back(color);
            color = ParseMarkupColor(value);
        } else if (isFont) {
            fonts.push_back(font);
            // Negative font numbers are raised to 0.
            font = std::max(LeadingInt(value), 0);
        }
    }
    return out;
}

// Works in two passes: the first measures each character and groups the characters into lines, the
// second places the lines top to bottom from a vertically centred start.
MarkupLayout LayoutMarkup(const std::vector<MarkupChar>& chars, int boxWidth, int boxHeight,
                          TextAlign align, int lineSpacing, int charSpacing,
                          const GlyphMeasurer& measure) {
    struct Line {
        std::size_t first = 0;
        std::size_t last = 0;  // one past
        int width = 0;
        int height = 0;
        int ascent = 0;
    };
    std::vector<Line> lines;
    std::vector<GlyphMetrics> metrics(chars.size());
    Line line;
    int emptyHeight = 0;  // height of a line without characters
    // finish closes the current line and starts the next one at index next. A line without
    // characters of height, such as between two breaks in a row, takes the height of a space
    // measured at the last break, as both its height and its ascent.
    auto finish = [&](std::size_t next) {
        if (line.height == 0) {
            line.height = emptyHeight;
            line.ascent = emptyHeight;
        }
        lines.push_back(line);
        line = Line{};
        line.first = line.last = next;
    };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const wchar_t c = chars[i].ch;
        if (c == L'\r' || c == L'\n') {
            // A break's own size is only used as the height of lines left empty.
            const GlyphMetrics m = measure(L' ', chars[i].font);
            emptyHeight = std::max(m.height, 0);
            line.last = i;
            // CR followed by LF is one break: the LF is skipped so it does not end a second, empty
            // line.
            const bool crlf = c == L'\r' && i + 1 < chars.size() && chars[i + 1].ch == L'\n';
            if (crlf) ++i;
            finish(i + 1);
            continue;
        }
        GlyphMetrics m = measure(c, chars[i].font);
        m.width = std::max(m.width, 0);
        m.height = std::max(m.height, 0);
        // Negative sizes from the measurer become 0 and the ascent is kept within the glyph
        // height, so no top is placed below its baseline.
        m.ascent = std::clamp(m.ascent, 0, m.height);
        metrics[i] = m;
        // A character wraps only when the line already holds one, so a glyph wider than the box
        // sits alone on its line. The test leaves out the spacing that would follow. Example:
        // boxWidth 20, widths 8, charSpacing 2: widths 8, then 18; the third test 18 + 8 > 20
        // wraps.
        if (line.last > line.first && line.width + m.width > boxWidth) {
            finish(i);
        }
        // Spacing comes before every character but the first of a line, so a line's width has no
        // trailing spacing.
        line.width += m.width + (line.last > line.first ? charSpacing : 0);
        line.height = std::max(line.height, m.height);
        line.ascent = std::max(line.ascent, m.ascent);
        line.last = i + 1;
    }
    // Text ending in a break leaves an empty current line, which is not kept.
    if (line.last > line.first) {
        finish(chars.size());
    }

    MarkupLayout out;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        out.width = std::max(out.width, lines[n].width);
        out.height += lines[n].height + (n > 0 ? lineSpacing : 0);
    }
    // RIGHT gets offset 0 like LEFT. Offsets go negative when the text is larger than the box;
    // with boxHeight 10 and a height of 30, y starts at -10.
    const int offsetX = align == TextAlign::Center ? (boxWidth - out.width) / 2 : 0;
    int y = (boxHeight - out.height) / 2;
    for (const Line& l : lines) {
        int x = offsetX;
        // All characters of a line share its tallest ascent as baseline; each top is the baseline
        // minus the character's own ascent.
        const int baseline = y + l.ascent;
        for (std::size_t i = l.first; i < l.last; ++i) {
            if (chars[i].ch == L'\r' || chars[i].ch == L'\n') continue;
            out.chars.push_back({chars[i].ch, chars[i].color, chars[i].font, x, baseline,
                                 baseline - metrics[i].ascent});
            // Each placed character adds charSpacing after itself, which matches the first pass's
            // line width except after the last character.
            x += metrics[i].width + charSpacing;
        }
        y += l.height + lineSpacing;
    }
    return out;
}

// The first baseline is lineSpacing + fontHeight below the top, so baselines are box coordinates.
// afterWrap keeps a line feed right after an automatic wrap from moving down a second time.
std::vector<PlainGlyph> LayoutMultiLine(std::wstring_view text, int boxWidth, int fontHeight,
                                        int lineSpacing, int charSpacing,
                                        const GlyphMeasurer& measure, int font) {
    std::vector<PlainGlyph> out;
    int x = 0;
    int baseline = lineSpacing + fontHeight;
    bool afterWrap = false;
    for (const wchar_t c : text) {
        if (c == L'\n') {
            if (!afterWrap) {
                // The step uses the line feed's own measured height, not fontHeight.
                baseline += lineSpacing + std::max(measure(c, font).height, 0);
            }
            x = 0;
            afterWrap = false;
            continue;
        }
        if (c == L'\t' || c == L'\r') {
            // Tabs and carriage returns draw nothing; with fontHeight 12 and charSpacing 2 they
            // move the pen right by 2 × 14 = 28.
            x += 2 * (charSpacing + fontHeight);
            afterWrap = false;
            continue;
        }
        const GlyphMetrics m = measure(c, font);
        afterWrap = false;
        // Only a pen past the line start wraps, so a glyph wider than the box stays where it
        // starts. The downward step uses the new glyph's height, not the tallest one on the line.
        if (x > 0 && x + m.width > boxWidth) {
            baseline += lineSpacing + std::max(m.height, 0);
            x = 0;
            afterWrap = true;
        }
        out.push_back({c, x, baseline});
        // The spacing follows every drawn character, including the last of a line.
        x += std::max(m.width, 0) + charSpacing;
    }
    return out;
}

}  // namespace skinui
