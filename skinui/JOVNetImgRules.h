// The rules of the picture rotator that need no window system: the picture
// list text (written and read), the limits on what the network may hand us,
// the row of switch buttons, the cross-fade arithmetic and where a picture
// lands in the control. Tested natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "JOVGeometry.h"

namespace skinui {

// At most this many pictures are taken from one list; later ones are ignored.
inline constexpr int kNetImgMaxEntries = 32;
// A picture body larger than this is dropped (a server cannot make the
// control hold an unbounded amount of memory).
inline constexpr std::size_t kNetImgMaxPictureBytes = 8u * 1024 * 1024;
// Timer ids of the control: rotation and fade.
inline constexpr unsigned kNetImgRotateTimer = 1000;
inline constexpr unsigned kNetImgFadeTimer = 1001;
inline constexpr unsigned kNetImgFadeIntervalMs = 50;
inline constexpr int kNetImgFadeStep = 13;  // 255 / 13: a 20-step fade
inline constexpr int kNetImgDefaultSwitchMs = 5000;

struct NetImgEntry {
    std::wstring img;   // picture address
    std::wstring link;  // handed to the parent when the picture is clicked
    friend bool operator==(const NetImgEntry&, const NetImgEntry&) = default;
};

// `text` as an XML attribute value between double quotes: & < > " ' and the
// line breaks and tabs (which attribute reading would turn into spaces) as
// character references; other control characters, which XML 1.0 cannot
// carry, are left out.
std::wstring EscapeXmlAttribute(std::wstring_view text);

// "<root><urls><url img=\"…\" link=\"…\" />…</urls></root>", values escaped.
std::wstring BuildPictureList(const std::vector<NetImgEntry>& entries);

// The entries of "/root/urls/url" (attributes img and link), in order; at
// most kNetImgMaxEntries; entries without an address are skipped. A text
// that does not parse gives no entries.
std::vector<NetImgEntry> ReadPictureList(std::wstring_view text);

// Whether a finished download is a picture worth decoding: status 200, a
// non-empty body within the limit, and, when the reply declared its length,
// exactly that many bytes (a short body is a cut connection).
bool AcceptPictureBody(unsigned status, std::optional<std::uint64_t> declaredLength,
                       std::size_t received, bool overLimit);

// The switch buttons: one W/2 × H button per picture, in a row ending
// 10 pixels from the right edge, 5 pixels apart, bottoms 10 pixels above the
// bottom edge; the first picture's button is leftmost. No buttons without
// pictures or without a switch image (a dimension below 1).
std::vector<SkinRect> SwitchButtonRects(int count, int imageWidth, int imageHeight, int clientWidth,
                                        int clientHeight);
// The index of the button under (x, y), or -1.
int HitSwitchButton(const std::vector<SkinRect>& buttons, int x, int y);

// The picture after `current` in a rotation of `count` (0 after the last).
int NextPictureIndex(int current, int count);

// One step of the fade: alpha grows by 13; past 255 it stays 255 and the
// fade is over.
struct FadeStep {
    int alpha;
    bool finished;
};
FadeStep AdvanceFade(int alpha);
// Opacity of the picture that is fading out and of the one fading in.
float SettledOpacity(int alpha);
float IncomingOpacity(int alpha);

// Where a picture of picW × picH is drawn: `source` inside the picture,
// `dest` in the control. With stretch the whole picture fills `stretchArea`;
// otherwise it keeps its size, centred in `client`, and in a direction in
// which it is larger than the client only its middle part of the client's
// size is taken.
struct PicturePlacement {
    SkinRect source;
    SkinRect dest;
    friend bool operator==(const PicturePlacement&, const PicturePlacement&) = default;
};
PicturePlacement PlacePicture(int picWidth, int picHeight, const SkinRect& client, bool stretch,
                              const SkinRect& stretchArea);

// Frame delay of an animated picture: the delay property is in hundredths of
// a second; 64 ms or less (and a missing value) means 66 ms.
unsigned FrameDelayMs(unsigned hundredths);

}  // namespace skinui
