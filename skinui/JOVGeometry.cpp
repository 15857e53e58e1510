/*
 * Implements the window-free arithmetic behind the skin: the margin layout per axis, the two-piece
 * rounded region, nine-grid slicing of a state frame, the resize hit-test and the mapping from
 * control state to frame index. Layout and region inputs and results are kept within
 * ±kMaxSkinCoordinate, and layout sums are done in 64 bits so no intermediate value overflows.
 */
#include "JOVGeometry.h"

#include <algorithm>
#include <cstdint>

namespace skinui {

namespace {

int Clamp(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, -kMaxSkinCoordinate, kMaxSkinCoordinate));
}

// One axis of the layout rule within an extent of `total`.
void Extent(int total, int size, int before, int after, int& from, int& to) {
    const std::int64_t t = total;
    const std::int64_t s = Clamp(size);
    const std::int64_t b = Clamp(before);
    const std::int64_t a = Clamp(after);
    std::int64_t lo = 0;
    std::int64_t hi = t;
    // Example with total 100: before 10 and after 20 give 10..80 whatever the size; before 10 and
    // size 30 give 10..40; after 20 and size 30 give 50..80; size 30 alone gives 35..65; nothing
    // set gives 0..100.
    if (b != 0) {
        lo = b;
        hi = a != 0 ? t - a : s != 0 ? b + s : t;
    } else if (a != 0) {
        hi = t - a;
        lo = s != 0 ? t - a - s : 0;
    } else if (s != 0) {
        lo = (t - s) / 2;
        hi = lo + s;
    }
    from = Clamp(lo);
    to = Clamp(hi);
}

}  // namespace

SkinRect LayoutRect(const SkinRect& container, SkinPair size, SkinQuad margins) {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // Each axis is laid out from zero within the container's extent, then shifted back by the
    // container's origin.
    Extent(Clamp(std::int64_t{container.right} - container.left), size.first, margins.left,
           margins.right, x0, x1);
    Extent(Clamp(std::int64_t{container.bottom} - container.top), size.second, margins.top,
           margins.bottom, y0, y1);
    return {Clamp(std::int64_t{x0} + container.left), Clamp(std::int64_t{y0} + container.top),
            Clamp(std::int64_t{x1} + container.left), Clamp(std::int64_t{y1} + container.top)};
}

RegionPieces WindowRegionPieces(int width, int height, SkinPair round, bool maximized) {
    const int w = Clamp(width);
    const int h = Clamp(height);
    const int a = maximized ? 0 : Clamp(round.first);
    const int b = maximized ? 0 : Clamp(round.second);
    // Example: width 400 and height 300 give a top piece {0,0,401,200} and a bottom piece
    // {0,100,401,301}, which overlap in the middle third. A maximised window gets corner 0 on both
    // pieces.
    const int split = (h + 1) / 3;
    return {{{0, 0, w + 1, split * 2}, a}, {{0, split, w + 1, h + 1}, b}};
}

std::vector<GridPiece> NineGridPieces(int imageWidth, int imageHeight, int frame, int frames,
                                      const SkinRect& dest, SkinQuad grid) {
    std::vector<GridPiece> pieces;
    const int n = std::max(frames, 1);
    const int k = std::clamp(frame, 0, n - 1);
    // Example: an image 400 wide with 4 frames, showing frame 2, gives fw 100 and sx 200. A frames
    // value below 1 counts as 1.
    const int fw = std::max(imageWidth, 0) / n;
    const int ih = std::max(imageHeight, 0);
    const int sx = fw * k;
    if (fw <= 0 || ih <= 0) {
        return pieces;
    }
    // Only left and top are tested, so a grid with just right or bottom margins still stretches
    // the whole frame as one piece.
    if (grid.left == 0 && grid.top == 0) {
        pieces.push_back({{sx, 0, sx + fw, ih}, dest});
        return pieces;
    }
    const int gl = Clamp(grid.left), gt = Clamp(grid.top);
    const int gr = Clamp(grid.right), gb = Clamp(grid.bottom);
    // Example: fw 100, ih 30, grid 5 on every side and dest {0,0,200,50} give source columns
    // 0,5,95,100 and dest columns 0,5,195,200, so the centre stretches from 90 to 190.
    const int srcX[4] = {0, gl, fw - gr, fw};
    const int srcY[4] = {0, gt, ih - gb, ih};
    const int dstX[4] = {dest.left, dest.left + gl, dest.right - gr, dest.right};
    const int dstY[4] = {dest.top, dest.top + gt, dest.bottom - gb, dest.bottom};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const SkinRect s{sx + srcX[col], srcY[row], sx + srcX[col + 1], srcY[row + 1]};
            const SkinRect d{dstX[col], dstY[row], dstX[col + 1], dstY[row + 1]};
            // A dest smaller than the margins, or margins larger than the frame, drop the pieces
            // that would be inverted.
            if (s.Width() > 0 && s.Height() > 0 && d.Width() > 0 && d.Height() > 0) {
                pieces.push_back({s, d});
            }
        }
    }
    return pieces;
}

HitCode FrameHitTest(const SkinRect& r, int x, int y) {
    // Because the edges come first, a point 2 px inside the top-left corner reports Left, not
    // TopLeft. The corner codes cover only the area 4–10 px in from both edges.
    if (x <= r.left + 3) return HitCode::Left;
    if (x >= r.right - 3) return HitCode::Right;
    if (y <= r.top + 3) return HitCode::Top;
    if (y >= r.bottom - 3) return HitCode::Bottom;
    if (x <= r.left + 10 && y <= r.top + 10) return HitCode::TopLeft;
    if (x >= r.right - 10 && y <= r.top + 10) return HitCode::TopRight;
    if (x <= r.left + 10 && y >= r.bottom - 10) return HitCode::BottomLeft;
    if (x >= r.right - 10 && y >= r.bottom - 10) return HitCode::BottomRight;
    return HitCode::Client;
}

int StateIndex(const ControlState& s) {
    int index = 0;
    if (s.disabled) {
        index = 3;
    } else if (s.pressed) {
        index = 2;
    } else if (s.hover) {
        index = 1;
    }
    // Example: a pressed, toggleable, selected control gives 6; selected without toggleable gives
    // 2.
    if (s.toggleable && s.selected) {
        index += 4;
    }
    return index;
}

int ButtonFrameCount(int bgCount, bool selected) {
    if (bgCount == kAutomaticFrameCount) {
        return selected ? 8 : 4;
    }
    // Example: bgCount 0 or -3 gives 1, and 255 gives 8 or 4 depending on selection.
    return std::max(bgCount, 1);
}

int FrameForState(int stateIndex, int frames) {
    // Example: state 6 with 4 frames shows frame 3, and with frames 0 it shows frame 0.
    return std::clamp(stateIndex, 0, std::max(frames, 1) - 1);
}

}  // namespace skinui
