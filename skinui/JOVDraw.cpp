/*
 * Holds the GDI and GDI+ drawing helpers the controls share: decoding image bytes into a 32-bit
 * ARGB bitmap, an off-screen paint buffer, nine-grid drawing by GDI+ or StretchBlt, colour fills
 * and three text renderers. The layout work (grid pieces, line wrapping, markup) is done by
 * helpers that take a measuring callback; these functions supply glyph metrics from the DC and
 * then draw each placed piece or character at the box's origin plus its computed offset.
 */
#include "JOVDraw.h"

#include <objidl.h>

#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "JOVWndSkin.h"

namespace skinui {

void StreamRelease::operator()(IStream* stream) const {
    stream->Release();
}

StreamPtr StreamOver(const std::vector<unsigned char>& bytes) {
    // CreateStreamOnHGlobal needs a movable block; an empty vector never gets here through
    // DecodePicture, which rejects it first.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block) {
        return nullptr;
    }
    if (void* target = ::GlobalLock(block)) {
        std::memcpy(target, bytes.data(), bytes.size());
        ::GlobalUnlock(block);
    } else {
        ::GlobalFree(block);
        return nullptr;
    }
    IStream* stream = nullptr;
    // With TRUE the stream owns the block and frees it on its last release; the block is freed
    // here only when no stream was made.
    if (FAILED(::CreateStreamOnHGlobal(block, TRUE, &stream))) {
        ::GlobalFree(block);
        return nullptr;
    }
    return StreamPtr(stream);
}

std::unique_ptr<Gdiplus::Bitmap> CopyToArgb(Gdiplus::Image& image) {
    const UINT width = image.GetWidth();
    const UINT height = image.GetHeight();
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(width),
                                                    static_cast<INT>(height), PixelFormat32bppARGB);
    if (bitmap->GetLastStatus() != Gdiplus::Ok) {
        return nullptr;
    }
    // SourceCopy copies the alpha channel as it is instead of blending it over the empty bitmap.
    Gdiplus::Graphics graphics(bitmap.get());
    graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    if (graphics.DrawImage(&image, 0, 0, static_cast<INT>(width), static_cast<INT>(height)) !=
        Gdiplus::Ok) {
        return nullptr;
    }
    return bitmap;
}

std::unique_ptr<Gdiplus::Bitmap> DecodePicture(const std::vector<unsigned char>& bytes) {
    if (bytes.empty()) {
        return nullptr;
    }
    StreamPtr stream = StreamOver(bytes);
    if (!stream) {
        return nullptr;
    }
    // GDI+ may keep reading from the stream for the life of a bitmap built on it, so the image is
    // copied into a standalone ARGB bitmap before the stream and decoded go out of scope.
    Gdiplus::Bitmap decoded(stream.get());
    if (decoded.GetLastStatus() != Gdiplus::Ok || decoded.GetWidth() == 0 ||
        decoded.GetHeight() == 0) {
        return nullptr;
    }
    return CopyToArgb(decoded);
}

namespace {

bool BufferSizeUsable(int width, int height) {
    // For example 0x20 or a width above kMaxSkinCoordinate fails, and the buffer then gets no
    // bitmap.
    return width > 0 && height > 0 && width <= kMaxSkinCoordinate && height <= kMaxSkinCoordinate;
}

}  // namespace

PaintBuffer::PaintBuffer(HDC like, int width, int height)
    : dc_(like),
      bitmap_(dc_.Get() && BufferSizeUsable(width, height)
                  ? ::CreateCompatibleBitmap(like, width, height)
                  : nullptr),
      select_(dc_.Get(), bitmap_.Get()),
      width_(width),
      height_(height) {}

void DrawImageGrid(HDC dc, Gdiplus::Image* image, int frame, int frames, const RECT& dest,
                   SkinQuad grid, const RECT* clip) {
    // No image or an empty or inverted destination draws nothing.
    if (!image || dest.right <= dest.left || dest.bottom <= dest.top) {
        return;
    }
    const auto pieces =
        NineGridPieces(static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight()),
                       frame, frames, ToSkinRect(dest), grid);
    if (pieces.empty()) {
        return;
    }
    Gdiplus::Graphics g(dc);
    g.SetPageUnit(Gdiplus::UnitPixel);
    if (clip) {
        g.SetClip(Gdiplus::Rect(clip->left, clip->top, clip->right - clip->left,
                                clip->bottom - clip->top));
    }
    // Half-pixel offset with nearest-neighbour sampling keeps the edges of stretched pieces sharp
    // instead of blurred.
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    // Tiling the source at its edges keeps stretched pieces from fading out
    // into transparent borders.
    Gdiplus::ImageAttributes attributes;
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    for (const auto& p : pieces) {
        const Gdiplus::Rect d(p.dest.left, p.dest.top, p.dest.Width(), p.dest.Height());
        g.DrawImage(image, d, p.source.left, p.source.top, p.source.Width(), p.source.Height(),
                    Gdiplus::UnitPixel, &attributes);
    }
}

void BlitGrid(HDC dc, HDC source, int sourceWidth, int sourceHeight, const RECT& dest,
              SkinQuad grid) {
    // The source is taken as a single frame, frame 0 of 1.
    const auto pieces = NineGridPieces(sourceWidth, sourceHeight, 0, 1, ToSkinRect(dest), grid);
    // COLORONCOLOR drops rows and columns when shrinking instead of blending them; the old mode is
    // restored after the loop.
    const int oldMode = ::SetStretchBltMode(dc, COLORONCOLOR);
    for (const auto& p : pieces) {
        ::StretchBlt(dc, p.dest.left, p.dest.top, p.dest.Width(), p.dest.Height(), source,
                     p.source.left, p.source.top, p.source.Width(), p.source.Height(), SRCCOPY);
    }
    ::SetStretchBltMode(dc, oldMode);
}

void FillColor(HDC dc, const RECT& rect, std::uint32_t argb) {
    const win::GdiObject<HBRUSH> brush(::CreateSolidBrush(ToColorRef(argb)));
    ::FillRect(dc, &rect, brush.Get());
}

// The box is taken by value, so DrawTextW may change it without touching the caller's rectangle.
void DrawSingleLine(HDC dc, const std::wstring& text, RECT box, HFONT font, std::uint32_t color,
                    UINT format) {
    if (text.empty()) {
        return;
    }
    const win::ScopedSelect selectFont(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ToColorRef(color));
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
}

namespace {

// Measures with whatever font is selected in the DC, so callers select the glyph's font first.
GlyphMetrics MeasureGlyph(HDC dc, wchar_t ch) {
    SIZE size{};
    ::GetTextExtentPoint32W(dc, &ch, 1, &size);
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    return {static_cast<int>(size.cx), static_cast<int>(tm.tmHeight),
            static_cast<int>(tm.tmAscent)};
}

}  // namespace

void DrawMultiLine(HDC dc, const std::wstring& text, const RECT& box, HFONT font,
                   std::uint32_t color, int lineSpacing, int charSpacing) {
    if (text.empty()) {
        return;
    }
    const win::ScopedSelect selectFont(dc, font);
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    // Wraps the text to the box width, with lines tmHeight plus lineSpacing apart.
    const auto glyphs =
        LayoutMultiLine(text, box.right - box.left, tm.tmHeight, lineSpacing, charSpacing,
                        [dc](wchar_t ch, int) { return MeasureGlyph(dc, ch); });
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ToColorRef(color));
    const UINT oldAlign = ::SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    {
        // Glyphs laid out below or beside the box are clipped; the saved DC puts the old clip
        // region back at the end of the block.
        const win::GdiObject<HRGN> clip(::CreateRectRgnIndirect(&box));
        const win::SavedDC saved(dc);
        ::ExtSelectClipRgn(dc, clip.Get(), RGN_AND);
        for (const auto& g : glyphs) {
            ::TextOutW(dc, box.left + g.x, box.top + g.baseline, &g.ch, 1);
        }
    }
    ::SetTextAlign(dc, oldAlign);
}

void DrawMarkup(HDC dc, const std::wstring& text, const RECT& box, int font, std::uint32_t color,
                TextAlign align, int lineSpacing, int charSpacing) {
    const auto chars = ParseMarkup(text, color, font);
    if (chars.empty()) {
        return;
    }
    const win::ScopedSelect restoreFont(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    // -1 matches no font index, so the first glyph always selects its font.
    int current = -1;
    auto select = [&](int index) {
        if (index != current) {
            const HFONT f = SkinFont(index);
            ::SelectObject(dc, f ? static_cast<HGDIOBJ>(f) : ::GetStockObject(DEFAULT_GUI_FONT));
            current = index;
        }
    };
    // Each character is measured in its own font, since the callback selects it before measuring.
    const auto layout = LayoutMarkup(chars, box.right - box.left, box.bottom - box.top, align,
                                     lineSpacing, charSpacing, [&](wchar_t ch, int index) {
                                         select(index);
                                         return MeasureGlyph(dc, ch);
                                     });
    ::SetBkMode(dc, TRANSPARENT);
    // Baseline alignment matches the layout's baseline offsets, so mixed font sizes share one
    // line.
    const UINT oldAlign = ::SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    for (const auto& c : layout.chars) {
        select(c.font);
        ::SetTextColor(dc, ToColorRef(c.color));
        ::TextOutW(dc, box.left + c.x, box.top + c.baseline, &c.ch, 1);
    }
    ::SetTextAlign(dc, oldAlign);
}

}  // namespace skinui
