/*
 * Implements the stack arithmetic and the markup colour rule declared in the header. ArrangeStack
 * clamps every input first, then walks the items once with 64-bit running offsets, emitting one
 * rectangle per item in input order and growing the content size to the furthest right and bottom
 * edge seen. ClampScroll and ParseMarkupColor stand alone; the colour rule builds on
 * ParseSkinColor.
 */
#include "JOVLayoutRules.h"

#include <algorithm>

namespace skinui {

namespace {

int Clamp(int v) {
    return std::clamp(v, -kMaxSkinCoordinate, kMaxSkinCoordinate);
}

bool IsHex(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

}  // namespace

StackLayout ArrangeStack(StackMode mode, int containerWidth, int containerHeight,
                         const std::vector<StackItem>& items, int columns, int padding) {
    StackLayout out;
    const int cw = std::max(0, Clamp(containerWidth));
    const int ch = std::max(0, Clamp(containerHeight));
    padding = std::clamp(padding, 0, kMaxSkinCoordinate);
    columns = std::max(columns, 1);
    out.rects.reserve(items.size());
    // 64-bit running positions: many items of the largest size cannot wrap.
    long long x = 0, y = 0, rowHeight = 0;
    // Edges are capped at 64 times the largest coordinate before narrowing to int, so an edge
    // stays representable even when the running total passes the int range.
    auto cap = [](long long v) {
        return static_cast<int>(std::min<long long>(v, 64LL * kMaxSkinCoordinate));
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int w = std::max(0, Clamp(items[i].width));
        const int h = std::max(0, Clamp(items[i].height));
        SkinRect r;
        switch (mode) {
            case StackMode::kVertical:
                r = {0, cap(y), w ? w : cw, cap(y + h)};
                y += h + padding;
                break;
            case StackMode::kHorizontal:
                r = {cap(x), 0, cap(x + w), h ? h : ch};
                x += w + padding;
                break;
            case StackMode::kTile: {
                // Integer division: a container 100 wide with 3 columns gives cells 33 wide,
                // leaving 1 pixel unused at the right; a zero-width item fills its cell and a
                // wider one is narrowed to it.
                const int cell = cw / columns;
                const int column = static_cast<int>(i % static_cast<std::size_t>(columns));
                // A new row starts when the column index wraps to 0, except for the very first
                // item; y moves down by the tallest item of the finished row plus the padding.
                if (column == 0 && i > 0) {
                    y += rowHeight + padding;
                    rowHeight = 0;
                }
                const int left = column * cell;
                r = {left, cap(y), left + (w ? std::min(w, cell) : cell), cap(y + h)};
                rowHeight = std::max<long long>(rowHeight, h);
                break;
            }
        }
        out.contentWidth = std::max(out.contentWidth, r.right);
        out.contentHeight = std::max(out.contentHeight, r.bottom);
        out.rects.push_back(r);
    }
    return out;
}

int ClampScroll(int offset, int content, int view) {
    // Content 500 in a view of 200 allows offsets 0..300; content shorter than the view gives 0 as
    // the only offset.
    const int most = std::max(0, content - view);
    return std::clamp(offset, 0, most);
}

std::uint32_t ParseMarkupColor(std::wstring_view value) {
    if (value.size() == 7 && value[0] == L'#' &&
        std::all_of(value.begin() + 1, value.end(), IsHex)) {
        // With exactly six digits the skin rule's reading is shifted down one byte and the top
        // byte is set to 0xFF, giving the opaque colour.
        return 0xFF000000u | ParseSkinColor(value, 0) >> 8;
    }
    return ParseSkinColor(value, 0);
}

}  // namespace skinui
