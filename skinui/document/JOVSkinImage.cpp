/*
 * Turns picture bytes into standalone 32-bit ARGB bitmaps. StreamOver copies the bytes into a
 * global memory block behind an IStream, DecodePicture lets GDI+ decode from that stream, and
 * CopyToArgb redraws the result into a fresh bitmap that no longer depends on the stream.
 */
#include "document/JOVSkinImage.h"

#include <gdiplus.h>

#include <cstring>

namespace skinui {

StreamPtr StreamOver(const std::vector<unsigned char>& bytes) {
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block) {
        return {};
    }
    if (void* target = ::GlobalLock(block)) {
        std::memcpy(target, bytes.data(), bytes.size());
        ::GlobalUnlock(block);
    } else {
        ::GlobalFree(block);
        return {};
    }
    IStream* stream = nullptr;
    // With TRUE the stream owns the block and frees it on its last release, so only a failed
    // creation leaves the block for this code to free.
    if (FAILED(::CreateStreamOnHGlobal(block, TRUE, &stream))) {
        ::GlobalFree(block);
        return {};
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
    Gdiplus::Graphics graphics(bitmap.get());
    // Source copy stores each pixel with its alpha unchanged instead of blending it onto the new
    // bitmap's initial content.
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
    // This bitmap reads from the stream, so it is used only inside this call; the ARGB copy is
    // what outlives both.
    Gdiplus::Bitmap decoded(stream.Get());
    if (decoded.GetLastStatus() != Gdiplus::Ok || decoded.GetWidth() == 0 ||
        decoded.GetHeight() == 0) {
        return nullptr;
    }
    return CopyToArgb(decoded);
}

}  // namespace skinui
