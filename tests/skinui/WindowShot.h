// Saves what a shown window's client area looks like as a PNG under the
// build's artifacts, for people to look at.
#pragma once

#include <windows.h>

#include <gdiplus.h>

#include <filesystem>
#include <string>
#include <vector>

namespace skinui::test {

// `dir` is a Unix path (the build directory); false when nothing was saved.
inline bool SaveWindowShot(HWND wnd, const std::string& dir, const std::wstring& file) {
    RECT rc{};
    ::GetClientRect(wnd, &rc);
    const HDC screen = ::GetDC(wnd);
    const HDC mem = ::CreateCompatibleDC(screen);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, rc.right, rc.bottom);
    const HGDIOBJ old = ::SelectObject(mem, bitmap);
    ::BitBlt(mem, 0, 0, rc.right, rc.bottom, screen, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    bool saved = false;
    {
        Gdiplus::Bitmap shot(bitmap, nullptr);
        UINT count = 0, size = 0;
        Gdiplus::GetImageEncodersSize(&count, &size);
        std::vector<unsigned char> buffer(size);
        auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
        Gdiplus::GetImageEncoders(count, size, encoders);
        for (UINT i = 0; i < count && !saved; ++i) {
            if (std::wstring(encoders[i].MimeType) == L"image/png") {
                std::wstring out = L"Z:";
                for (const char c : dir) {
                    out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
                }
                std::error_code ignored;
                std::filesystem::create_directories(out, ignored);
                saved = shot.Save((out + L"\\" + file).c_str(), &encoders[i].Clsid, nullptr) ==
                        Gdiplus::Ok;
            }
        }
    }
    ::DeleteObject(bitmap);
    ::DeleteDC(mem);
    ::ReleaseDC(wnd, screen);
    return saved;
}

// The colour of one client pixel as it is on the screen.
inline COLORREF ScreenPixel(HWND wnd, int x, int y) {
    const HDC dc = ::GetDC(wnd);
    const COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(wnd, dc);
    return c;
}

}  // namespace skinui::test
