// GDI and GDI+ drawing shared by the skin windows: nine-grid images, single-
// and multi-line text, markup text, the memory bitmap every paint uses, and
// decoding pictures into plain ARGB bitmaps.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "JOVGeometry.h"
#include "JOVTextLayout.h"
#include "win/Holders.h"

namespace Gdiplus {
class Image;
class Bitmap;
}  // namespace Gdiplus
struct IStream;

namespace skinui {

struct StreamRelease {
    void operator()(IStream* stream) const;
};
using StreamPtr = std::unique_ptr<IStream, StreamRelease>;
// A stream over a movable global memory block holding a copy of the bytes;
// the stream frees the block. Null when memory runs out.
StreamPtr StreamOver(const std::vector<unsigned char>& bytes);

// A 32-bit ARGB copy of a decoded still image, so that every later draw is a
// plain blit; null when GDI+ fails.
std::unique_ptr<Gdiplus::Bitmap> CopyToArgb(Gdiplus::Image& image);
// Picture bytes (PNG, GIF, JPEG, BMP) decoded into such a copy, which keeps
// nothing of the bytes or of the file they came from; null when they do not
// decode. An animated picture gives its first frame.
std::unique_ptr<Gdiplus::Bitmap> DecodePicture(const std::vector<unsigned char>& bytes);

inline COLORREF ToColorRef(std::uint32_t argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}
inline SkinRect ToSkinRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}
inline RECT ToRect(const SkinRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// A memory DC with a bitmap of width × height selected; Valid() is false when
// the size is empty or GDI refused the bitmap.
class PaintBuffer {
public:
    PaintBuffer(HDC like, int width, int height);
    PaintBuffer(const PaintBuffer&) = delete;
    PaintBuffer& operator=(const PaintBuffer&) = delete;
    bool Valid() const { return bitmap_.Get() != nullptr; }
    HDC Get() const { return dc_.Get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    // Declared in the order of creation: the bitmap is selected out before
    // it is deleted, and deleted before its DC.
    win::MemoryDC dc_;
    win::GdiObject<HBITMAP> bitmap_;
    win::ScopedSelect select_;
    int width_ = 0, height_ = 0;
};

// Frame `frame` of `frames` of `image` into `dest` with the nine-grid margins
// (GDI+, alpha blended). A null image draws nothing.
void DrawImageGrid(HDC dc, Gdiplus::Image* image, int frame, int frames, const RECT& dest,
                   SkinQuad grid, const RECT* clip = nullptr);

// The same nine pieces copied with GDI stretching from a bitmap already
// rendered at the image's size (top-level backgrounds).
void BlitGrid(HDC dc, HDC source, int sourceWidth, int sourceHeight, const RECT& dest,
              SkinQuad grid);

void FillColor(HDC dc, const RECT& rect, std::uint32_t argb);

// DrawTextW with the font, the colour without alpha and a transparent
// background.
void DrawSingleLine(HDC dc, const std::wstring& text, RECT box, HFONT font, std::uint32_t color,
                    UINT format);
// Character-by-character placement of the multi-line rule.
void DrawMultiLine(HDC dc, const std::wstring& text, const RECT& box, HFONT font,
                   std::uint32_t color, int lineSpacing, int charSpacing);
// The inline markup of statics, centred vertically in `box`.
void DrawMarkup(HDC dc, const std::wstring& text, const RECT& box, int font, std::uint32_t color,
                TextAlign align, int lineSpacing, int charSpacing);

}  // namespace skinui
