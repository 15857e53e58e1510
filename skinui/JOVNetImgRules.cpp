/*
 * Implements the window-free rules of the picture rotator as free functions that take values and
 * return values, with no state shared between calls. The list text is built by escaping each
 * attribute and read back through CJOVXmlDoc. Downloads are judged by status and size. Switch
 * buttons are laid out from the switch image size and hit-tested. The fade alpha is stepped and
 * turned into two opacities, and a picture's source and destination rectangles are computed.
 */
#include "JOVNetImgRules.h"

#include <algorithm>

#include "JOVXmlDoc.h"

namespace skinui {

std::wstring EscapeXmlAttribute(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        switch (c) {
            case L'&':
                out += L"&amp;";
                break;
            case L'<':
                out += L"&lt;";
                break;
            case L'>':
                out += L"&gt;";
                break;
            case L'"':
                out += L"&quot;";
                break;
            case L'\'':
                out += L"&apos;";
                break;
            case L'\t':
                out += L"&#9;";
                break;
            case L'\n':
                out += L"&#10;";
                break;
            case L'\r':
                out += L"&#13;";
                break;
            default:
                // Other characters below 0x20, and U+FFFE and U+FFFF, are dropped rather than
                // escaped.
                if (c >= 0x20 && c != 0xFFFE && c != 0xFFFF) {
                    out += c;
                }
                break;
        }
    }
    return out;
}

std::wstring BuildPictureList(const std::vector<NetImgEntry>& entries) {
    std::wstring text = L"<root><urls>";
    for (const NetImgEntry& e : entries) {
        text += L"<url img=\"" + EscapeXmlAttribute(e.img) + L"\" link=\"" +
                EscapeXmlAttribute(e.link) + L"\" />";
    }
    text += L"</urls></root>";
    return text;
}

std::vector<NetImgEntry> ReadPictureList(std::wstring_view text) {
    std::vector<NetImgEntry> entries;
    CJOVXmlDoc doc;
    if (!doc.Load(text)) {
        return entries;
    }
    const int count = doc.Count(L"/root/urls/url");
    // The cap counts kept entries, not url elements, so skipped entries without an address do not
    // use up any of the 32 places.
    for (int i = 0; i < count && static_cast<int>(entries.size()) < kNetImgMaxEntries; ++i) {
        NetImgEntry e{doc.GetValue(L"/root/urls/url/@img", i, {}),
                      doc.GetValue(L"/root/urls/url/@link", i, {})};
        if (!e.img.empty()) {
            entries.push_back(std::move(e));
        }
    }
    return entries;
}

bool AcceptPictureBody(unsigned status, std::optional<std::uint64_t> declaredLength,
                       std::size_t received, bool overLimit) {
    // An empty body is refused even when the reply declared a length of 0.
    if (status != 200 || overLimit || received == 0 || received > kNetImgMaxPictureBytes) {
        return false;
    }
    // Without a declared length the body passes on its size alone; declared 1000 with 900 received
    // gives false.
    return !declaredLength || *declaredLength == received;
}

std::vector<SkinRect> SwitchButtonRects(int count, int imageWidth, int imageHeight, int clientWidth,
                                        int clientHeight) {
    std::vector<SkinRect> rects;
    // Each button is half the switch image's width, so an image 1 pixel wide gives w 0 and no
    // buttons.
    const int w = imageWidth / 2;
    if (count <= 0 || w < 1 || imageHeight < 1) {
        return rects;
    }
    count = std::min(count, kNetImgMaxEntries);
    const int h = std::min(imageHeight, kMaxSkinCoordinate);
    const int bw = std::min(w, kMaxSkinCoordinate);
    const int cw = std::clamp(clientWidth, -kMaxSkinCoordinate, kMaxSkinCoordinate);
    const int ch = std::clamp(clientHeight, -kMaxSkinCoordinate, kMaxSkinCoordinate);
    rects.reserve(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j) {
        // With count 3, bw 20 and cw 200, the lefts are 120, 145 and 170. The last button's right
        // edge is 190 (cw − 10), and the gaps are 5.
        const int left = cw - 10 - (count - j) * bw - 5 * (count - 1 - j);
        rects.push_back({left, ch - 10 - h, left + bw, ch - 10});
    }
    return rects;
}

int HitSwitchButton(const std::vector<SkinRect>& buttons, int x, int y) {
    for (std::size_t j = 0; j < buttons.size(); ++j) {
        const SkinRect& r = buttons[j];
        // The right and bottom edges are excluded, and the first matching button wins.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
            return static_cast<int>(j);
        }
    }
    return -1;
}

int NextPictureIndex(int current, int count) {
    if (count <= 0) {
        return 0;
    }
    // A negative or out-of-range current restarts at 0; with current 2 and count 3 the result is
    // 0.
    return current + 1 >= count || current < 0 ? 0 : current + 1;
}

FadeStep AdvanceFade(int alpha) {
    // From 0 the alpha goes 13, 26, … 247, then 260 is capped to 255 and the fade finishes on the
    // 20th step.
    const int next = alpha + kNetImgFadeStep;
    if (next > 255) {
        return {255, true};
    }
    return {next, false};
}

float SettledOpacity(int alpha) {
    // Below 255 the divisor 256 keeps alpha 0 at 255/256 opacity; only 255 itself gives exactly 1.
    return alpha >= 255 ? 1.0f : static_cast<float>(255 - alpha) / 256.0f;
}

float IncomingOpacity(int alpha) {
    return static_cast<float>(std::clamp(alpha, 0, 255)) / 256.0f;
}

namespace {

// One direction of an unstretched picture: {source start, source length,
// dest start, dest length}.
struct Span {
    int source, sourceLength, dest, destLength;
};

// A picture of 300 in a client of 200 starting at 10 gives source 50, length 200, dest 10. A
// picture of 100 gives source 0 and dest 60.
Span CentreSpan(int picture, int clientStart, int clientLength) {
    if (picture <= clientLength) {
        return {0, picture, clientStart + (clientLength - picture) / 2, picture};
    }
    return {(picture - clientLength) / 2, clientLength, clientStart, clientLength};
}

}  // namespace

PicturePlacement PlacePicture(int picWidth, int picHeight, const SkinRect& client, bool stretch,
                              const SkinRect& stretchArea) {
    // Negative sizes count as 0, so the rectangles are never inverted.
    picWidth = std::max(picWidth, 0);
    picHeight = std::max(picHeight, 0);
    if (stretch) {
        // With stretch the client is ignored and the whole picture maps onto stretchArea.
        return {{0, 0, picWidth, picHeight}, stretchArea};
    }
    const Span x = CentreSpan(picWidth, client.left, std::max(client.Width(), 0));
    const Span y = CentreSpan(picHeight, client.top, std::max(client.Height(), 0));
    return {{x.source, y.source, x.source + x.sourceLength, y.source + y.sourceLength},
            {x.dest, y.dest, x.dest + x.destLength, y.dest + y.destLength}};
}

unsigned FrameDelayMs(unsigned hundredths) {
    // The product is 64-bit so that a large value cannot wrap before the upper cap. For example, 5
    // gives 50 ms, which becomes 66, and 10 gives 100.
    const unsigned long long ms = 10ull * hundredths;
    if (ms <= 64) {
        return 66;
    }
    return ms > 0xFFFFFFu ? 0xFFFFFFu : static_cast<unsigned>(ms);
}

}  // namespace skinui
