// Plain arithmetic behind the skin windows: the margin layout rule, the
// rounded window region, the nine-grid pieces of a state frame, the frame's
// resize hit-test and the drawing state of a control. No window system here,
// so all of it is tested natively.
#pragma once

#include <cstdint>
#include <vector>

#include "SkinValues.h"

namespace skinui {

struct SkinRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const SkinRect&, const SkinRect&) = default;
};

// Coordinates and sizes from a skin are clamped to this magnitude so that an
// absurd value ("SIZE=99999999,5") cannot overflow the arithmetic or ask GDI
// for a bitmap of gigabytes.
inline constexpr int kMaxSkinCoordinate = 16384;

// The layout rule: `size` (0 = not set) and the margins left, top, right,
// bottom (0 = not set) place a rectangle inside `container`.
SkinRect LayoutRect(const SkinRect& container, SkinPair size, SkinQuad margins);

// The window region: the union of two rounded rectangles, the first rounding
// the top corners by `topRadius`, the second the bottom ones by
// `bottomRadius`.
struct RoundedPiece {
    SkinRect rect;
    int corner = 0;
    friend bool operator==(const RoundedPiece&, const RoundedPiece&) = default;
};
struct RegionPieces {
    RoundedPiece top;
    RoundedPiece bottom;
};
RegionPieces WindowRegionPieces(int width, int height, SkinPair round, bool maximized);

// One blit of the nine-grid drawing: `source` inside the image, `dest` on the
// target.
struct GridPiece {
    SkinRect source;
    SkinRect dest;
    friend bool operator==(const GridPiece&, const GridPiece&) = default;
};
// Frame `frame` of `frames` laid side by side in an image of imageWidth ×
// imageHeight, drawn into `dest` with the grid margins. Left and top margins
// both 0 stretch the whole frame (one piece). A frame index outside
// 0..frames-1 is clamped; pieces of zero or negative size are left out.
std::vector<GridPiece> NineGridPieces(int imageWidth, int imageHeight, int frame, int frames,
                                      const SkinRect& dest, SkinQuad grid);

// Hit-test codes, numerically those of the window manager.
enum class HitCode : int {
    Client = 1,
    Left = 10,
    Right = 11,
    Top = 12,
    TopLeft = 13,
    TopRight = 14,
    Bottom = 15,
    BottomLeft = 16,
    BottomRight = 17,
};
// Resize hit-test of a resizable frame at screen point (x, y) for the window
// rectangle `window`; the edges are tested before the corners.
HitCode FrameHitTest(const SkinRect& window, int x, int y);

// Drawing state 0–7: 0 normal, 1 hover, 2 pressed, 3 disabled, 4–7 the same
// when the control is toggleable and selected. Disabled wins over pressed,
// pressed over hover.
struct ControlState {
    bool disabled = false;
    bool pressed = false;
    bool hover = false;
    bool toggleable = false;
    bool selected = false;
};
int StateIndex(const ControlState& state);

// BGCOUNT of a button: the automatic value 255 means 8 frames when the
// button is selected, else 4; anything below 1 means 1.
inline constexpr int kAutomaticFrameCount = 255;
int ButtonFrameCount(int bgCount, bool selected);
// The frame a state shows: the state index limited to the frame count.
int FrameForState(int stateIndex, int frames);

}  // namespace skinui
