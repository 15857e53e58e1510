// The pieces of skin state a control draws with. Each control holds the
// pieces it uses and reads them from its element; none of them lives in the
// window base.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "JOVDraw.h"
#include "JOVGeometry.h"

namespace Gdiplus {
class Image;
}
class CJOVSkinElement;

namespace skinui {

// A title of one line, vertically centred, cut at a word with an ellipsis.
inline constexpr UINT kTitleLineFormat =
    DT_WORD_ELLIPSIS | DT_SINGLELINE | DT_WORDBREAK | DT_VCENTER;
static_assert(kTitleLineFormat == 0x40034);

// BGFILE, BGCOLOR (0 = none) and GRID.
struct BackgroundLook {
    std::wstring file;
    Gdiplus::Image* image = nullptr;  // the skin manager's, may be null
    std::uint32_t color = 0;
    SkinQuad grid;

    void Read(const CJOVSkinElement& element);
};

// ICON_BGFILE placed by ICON_SIZE and ICON_POSITION.
struct IconLook {
    std::wstring file;
    Gdiplus::Image* image = nullptr;
    SkinQuad position;
    SkinPair size;

    void Read(const CJOVSkinElement& element);
    RECT Box(const RECT& client) const;
    // Frame `frame` of `frames` in Box(client); nothing without a picture.
    void Draw(HDC dc, const RECT& client, int frame = 0, int frames = 1) const;
};

// Where and how the title text is drawn: TITLE_SIZE, TITLE_POSITION, a font
// and a colour per drawing state (TITLE_FONT, _H, _P, _D, _SN, _SH, _SP, _SD
// and the same for TITLE_COLOR), spacing, TITLE_ALIGN and TITLE_MULTLINE.
struct TitleLook {
    SkinQuad position;
    SkinPair size;
    int fonts[8] = {};
    std::uint32_t colors[8] = {};
    int lineSpacing = 0, charSpacing = 0;
    UINT align = DT_LEFT;  // DT_LEFT, DT_CENTER or DT_RIGHT
    bool multiLine = false;

    // `defaultAlign` stands when TITLE_ALIGN is absent or unknown.
    void Read(const CJOVSkinElement& element, UINT defaultAlign);
    int FontIndex(int state) const { return fonts[state & 7]; }
    HFONT Font(int state) const;
    std::uint32_t Color(int state) const { return colors[state & 7]; }
    RECT Box(const RECT& client) const;
    // Multi-line text by the character rule, else one DrawText call with
    // the alignment and `format`. Nothing for an empty text.
    void Draw(HDC dc, const RECT& client, const std::wstring& text, int state, UINT format) const;
};

// A copy of a container's painted client area, lent to the children that
// draw over it (WM_JOV_PARENT_BACKGROUND).
class LentBackground {
public:
    bool Empty() const { return !buffer_; }
    // Keeps a copy of `dc` (width × height), reusing the buffer of the same size.
    void Store(HDC dc, int width, int height);
    // Copies the part under `child` (a child window of `owner`) to `target`;
    // false when nothing is stored.
    bool Lend(HWND owner, HDC target, HWND child) const;

private:
    std::optional<PaintBuffer> buffer_;
};

// A top-level background picture rendered once at its own size, so that later
// paints only blit it.
class BackgroundCache {
public:
    // Renders `image` on the first call only; null when it could not be.
    const PaintBuffer* Get(HDC like, Gdiplus::Image* image);

private:
    bool tried_ = false;
    std::optional<PaintBuffer> buffer_;
};

}  // namespace skinui
