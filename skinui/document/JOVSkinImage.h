// Pictures from bytes: a COM stream over a copy of them, and decoding into
// plain 32-bit ARGB bitmaps that later draws blit without conversion.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <memory>
#include <vector>

#include "win/Holders.h"

namespace Gdiplus {
class Image;
class Bitmap;
}  // namespace Gdiplus

namespace skinui {

using StreamPtr = win::ComPtr<IStream>;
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

}  // namespace skinui
