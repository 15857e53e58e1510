/*
 * Reads the skin attributes each control draws with into small look structs and draws from them:
 * the background, icon and title looks parse their element once, and Box and Draw place the icon
 * or title inside the client rectangle by its size and position margins. LentBackground keeps a
 * copy of a container's painted client area; Store refreshes it and Lend copies the part under a
 * child to that child's DC, so Lend returns false until a Store has succeeded. BackgroundCache
 * renders a picture into a buffer on its first Get and hands the same buffer back after that.
 */
#include "JOVWndParts.h"

#include <objidl.h>

#include <gdiplus.h>

#include <algorithm>

#include "JOVSkinElement.h"
#include "JOVWndSkin.h"

namespace skinui {

void BackgroundLook::Read(const CJOVSkinElement& e) {
    file = e.GetString(L"BGFILE");
    color = e.GetColor(L"BGCOLOR", 0);
    grid = e.GetQuad(L"GRID");
    // The image is looked up only when a file is named, so an empty BGFILE leaves it null and
    // drawing code can test the image alone.
    image = file.empty() ? nullptr : SkinImage(file);
}

void IconLook::Read(const CJOVSkinElement& e) {
    file = e.GetString(L"ICON_BGFILE");
    position = e.GetQuad(L"ICON_POSITION");
    size = e.GetPair(L"ICON_SIZE");
    image = file.empty() ? nullptr : SkinImage(file);
}

RECT IconLook::Box(const RECT& client) const {
    return ToRect(LayoutRect(ToSkinRect(client), size, position));
}

void IconLook::Draw(HDC dc, const RECT& client, int frame, int frames) const {
    if (image) {
        // Box(client) is worked out again at each draw, so the icon follows the current client
        // size.
        DrawImageGrid(dc, image, frame, frames, Box(client), {});
    }
}

void TitleLook::Read(const CJOVSkinElement& e, UINT defaultAlign) {
    size = e.GetPair(L"TITLE_SIZE");
    position = e.GetQuad(L"TITLE_POSITION");
    // The selected variants default to TITLE_FONT_SN / TITLE_COLOR_SN, which
    // default to the plain attribute.
    const int font = e.GetInt(L"TITLE_FONT", 0);
    // Slot order follows the drawing state index: 0–3 are the plain states (normal, H, P, D) and
    // 4–7 their selected variants. FontIndex and Color mask the state with 7, so state 13 reads
    // slot 5.
    fonts[0] = font;
    fonts[1] = e.GetInt(L"TITLE_FONT_H", font);
    fonts[2] = e.GetInt(L"TITLE_FONT_P", font);
    fonts[3] = e.GetInt(L"TITLE_FONT_D", font);
    const int fontSn = e.GetInt(L"TITLE_FONT_SN", font);
    fonts[4] = fontSn;
    fonts[5] = e.GetInt(L"TITLE_FONT_SH", fontSn);
    fonts[6] = e.GetInt(L"TITLE_FONT_SP", fontSn);
    fonts[7] = e.GetInt(L"TITLE_FONT_SD", fontSn);
    // Colours fall back in the same two levels: with only TITLE_COLOR set, all eight slots hold
    // that colour; with TITLE_COLOR_SN also set, slots 4–7 hold the SN colour.
    const std::uint32_t color = e.GetColor(L"TITLE_COLOR", 0);
    colors[0] = color;
    colors[1] = e.GetColor(L"TITLE_COLOR_H", color);
    colors[2] = e.GetColor(L"TITLE_COLOR_P", color);
    colors[3] = e.GetColor(L"TITLE_COLOR_D", color);
    const std::uint32_t colorSn = e.GetColor(L"TITLE_COLOR_SN", color);
    colors[4] = colorSn;
    colors[5] = e.GetColor(L"TITLE_COLOR_SH", colorSn);
    colors[6] = e.GetColor(L"TITLE_COLOR_SP", colorSn);
    colors[7] = e.GetColor(L"TITLE_COLOR_SD", colorSn);
    lineSpacing = e.GetInt(L"TITLE_LINESPACING", 0);
    charSpacing = e.GetInt(L"TITLE_CHARSPACING", 0);
    const std::wstring text = e.GetString(L"TITLE_ALIGN");
    // The comparison is exact, so a lower-case "center" counts as unknown and gets defaultAlign.
    align = text == L"LEFT"     ? DT_LEFT
            : text == L"CENTER" ? DT_CENTER
            : text == L"RIGHT"  ? DT_RIGHT
                                : defaultAlign;
    multiLine = e.GetBool(L"TITLE_MULTLINE", false);
}

HFONT TitleLook::Font(int state) const {
    return SkinFont(FontIndex(state));
}

RECT TitleLook::Box(const RECT& client) const {
    return ToRect(LayoutRect(ToSkinRect(client), size, position));
}

void TitleLook::Draw(HDC dc, const RECT& client, const std::wstring& text, int state,
                     UINT format) const {
    if (text.empty()) {
        return;
    }
    // The multi-line path takes neither align nor format; only the single-line call combines them.
    if (multiLine) {
        DrawMultiLine(dc, text, Box(client), Font(state), Color(state), lineSpacing, charSpacing);
    } else {
        // For example, a centred title with kTitleLineFormat passes DT_CENTER | kTitleLineFormat.
        DrawSingleLine(dc, text, Box(client), Font(state), Color(state), align | format);
    }
}

void LentBackground::Store(HDC dc, int width, int height) {
    // The buffer is rebuilt when it is absent, invalid or of another size; the old one is
    // destroyed before the new one is made.
    if (!buffer_ || !buffer_->Valid() || buffer_->Width() != width || buffer_->Height() != height) {
        buffer_.reset();
        buffer_.emplace(dc, width, height);
        // On failure the copy stays empty, so Empty() reports true and Lend returns false.
        if (!buffer_->Valid()) {
            buffer_.reset();
            return;
        }
    }
    ::BitBlt(buffer_->Get(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
}

bool LentBackground::Lend(HWND owner, HDC target, HWND child) const {
    if (!buffer_ || !target || !child) {
        return false;
    }
    // The child's screen rectangle mapped into the owner's client coordinates is its offset in the
    // stored copy: a 50×30 child at client (10,20) gets the 50×30 block from (10,20) drawn at
    // (0,0) of target.
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, owner, reinterpret_cast<POINT*>(&r), 2);
    ::BitBlt(target, 0, 0, r.right - r.left, r.bottom - r.top, buffer_->Get(), r.left, r.top,
             SRCCOPY);
    return true;
}

const PaintBuffer* BackgroundCache::Get(HDC like, Gdiplus::Image* image) {
    // tried_ is set first, so a null image or a failed buffer is not tried again; every later call
    // returns the first result.
    if (!tried_) {
        tried_ = true;
        if (image) {
            // A picture larger than kMaxSkinCoordinate is drawn scaled down into the clamped
            // buffer, because DrawImage stretches it to width × height.
            const int width = std::min(static_cast<int>(image->GetWidth()), kMaxSkinCoordinate);
            const int height = std::min(static_cast<int>(image->GetHeight()), kMaxSkinCoordinate);
            buffer_.emplace(like, width, height);
            if (buffer_->Valid()) {
                Gdiplus::Graphics g(buffer_->Get());
                g.DrawImage(image, 0, 0, width, height);
            } else {
                buffer_.reset();
            }
        }
    }
    return buffer_ ? &*buffer_ : nullptr;
}

}  // namespace skinui
