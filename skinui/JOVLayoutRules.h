// Arithmetic of the layout containers (vertical, horizontal, tile) and the
// colour rule of the label markup. No window system here: tested natively.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "JOVGeometry.h"

namespace skinui {

enum class StackMode { kVertical, kHorizontal, kTile };

// One item's wanted size: 0 in a direction means "fill the container" (the
// width of a vertical stack's items, the height of a horizontal one's).
struct StackItem {
    int width = 0;
    int height = 0;
};

struct StackLayout {
    std::vector<SkinRect> rects;  // in content coordinates (scroll not applied)
    int contentWidth = 0;
    int contentHeight = 0;
};

// Places the items one after another: under each other (vertical), side by
// side (horizontal) or in rows of `columns` cells of width/columns each
// (tile; the row height is the tallest item of the row). `padding` is left
// between items. Sizes are clamped like every skin coordinate; a column
// count below 1 counts as 1.
StackLayout ArrangeStack(StackMode mode, int containerWidth, int containerHeight,
                         const std::vector<StackItem>& items, int columns, int padding);

// The scroll offset kept inside 0 .. content - view (0 when the content fits).
int ClampScroll(int offset, int content, int view);

// Colour of a markup colour span: "#RRGGBB" (exactly six hexadecimal digits)
// is an opaque colour 0xFFRRGGBB; any other value reads by the skin's colour
// rule ("#AARRGGBB", ParseSkinColor).
std::uint32_t ParseMarkupColor(std::wstring_view value);

}  // namespace skinui
