#include "Screenshot.h"

#include "Failure.h"
#include "win/GdiplusSession.h"
#include "win/Holders.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace uidriver {

namespace {

// PW_RENDERFULLCONTENT: also render DirectComposition content (Windows 8.1
// and later, so the headers hide it at our Windows 7 API level; older
// systems ignore the bit).
constexpr UINT kPrintWindowFullContent = 0x00000002;

struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // top-down rows of 0x00RRGGBB
};

// Lets `draw` paint into a fresh black 32-bit bitmap of the given size.
std::optional<Capture> CaptureWith(int width, int height, const std::function<bool(HDC)>& draw) {
    win::WindowDC screen(nullptr);
    win::MemoryDC memory(screen.Get());
    if (screen.Get() == nullptr || memory.Get() == nullptr) {
        return std::nullopt;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    win::GdiObject<HBITMAP> bitmap(
        ::CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (bitmap.Get() == nullptr || bits == nullptr) {
        return std::nullopt;
    }
    {
        win::ScopedSelect selected(memory.Get(), bitmap.Get());
        if (!draw(memory.Get())) {
            return std::nullopt;
        }
        ::GdiFlush();  // the DIB section's memory is only current after a flush
    }
    const auto* first = static_cast<const std::uint32_t*>(bits);
    Capture capture{width, height, {}};
    capture.pixels.assign(
        first, first + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return capture;
}

// A capture that drew nothing is one flat colour (usually black).
bool IsBlank(const Capture& capture) {
    const std::uint32_t first = capture.pixels.front() & 0x00FFFFFF;
    return std::all_of(capture.pixels.begin(), capture.pixels.end(),
                       [first](std::uint32_t pixel) { return (pixel & 0x00FFFFFF) == first; });
}

std::optional<CLSID> EncoderFor(const wchar_t* mimeType) {
    UINT count = 0;
    UINT bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> buffer(bytes);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok) {
        return std::nullopt;
    }
    for (UINT i = 0; i < count; ++i) {
        if (::lstrcmpiW(encoders[i].MimeType, mimeType) == 0) {
            return encoders[i].Clsid;
        }
    }
    return std::nullopt;
}

void SavePng(Capture& capture, const std::wstring& path) {
    const win::GdiplusSession gdiplus;
    if (!gdiplus.Started()) {
        throw Failure{L"GDI+ did not start"};
    }
    const auto png = EncoderFor(L"image/png");
    if (!png) {
        throw Failure{L"GDI+ has no PNG encoder"};
    }
    // 32bppRGB ignores the fourth byte, which GDI leaves at zero.
    Gdiplus::Bitmap image(capture.width, capture.height, capture.width * 4, PixelFormat32bppRGB,
                          reinterpret_cast<BYTE*>(capture.pixels.data()));
    if (image.GetLastStatus() != Gdiplus::Ok ||
        image.Save(path.c_str(), &*png, nullptr) != Gdiplus::Ok) {
        throw Failure{L"cannot write " + path};
    }
}

}  // namespace

ScreenshotInfo SaveWindowScreenshot(HWND hwnd, const std::wstring& path) {
    if (::IsIconic(hwnd)) {
        throw Failure{L"the window is minimised; restore it first"};
    }
    RECT rect{};
    if (!::GetWindowRect(hwnd, &rect) || rect.right <= rect.left || rect.bottom <= rect.top) {
        throw Failure{L"the window has no area to capture"};
    }
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;

    struct Method {
        const wchar_t* name;
        std::function<bool(HDC)> draw;
    };
    const Method methods[] = {
        {L"printwindow-full",
         [hwnd](HDC dc) { return ::PrintWindow(hwnd, dc, kPrintWindowFullContent) != FALSE; }},
        {L"printwindow", [hwnd](HDC dc) { return ::PrintWindow(hwnd, dc, 0) != FALSE; }},
        {L"screen",
         [&rect, width, height](HDC dc) {
             const win::WindowDC screen(nullptr);
             return ::BitBlt(dc, 0, 0, width, height, screen.Get(), rect.left, rect.top,
                             SRCCOPY | CAPTUREBLT) != FALSE;
         }},
    };

    // Keep the first capture that shows anything; if none does, the window
    // may really be one flat colour, so save the first one that worked.
    std::optional<Capture> chosen;
    ScreenshotInfo info{width, height, L"", true};
    for (const Method& method : methods) {
        auto capture = CaptureWith(width, height, method.draw);
        if (!capture) {
            continue;
        }
        if (!IsBlank(*capture)) {
            chosen = std::move(capture);
            info.method = method.name;
            info.blank = false;
            break;
        }
        if (!chosen) {
            chosen = std::move(capture);
            info.method = method.name;
        }
    }
    if (!chosen) {
        throw Failure{L"could not capture the window"};
    }
    SavePng(*chosen, path);
    return info;
}

}  // namespace uidriver
