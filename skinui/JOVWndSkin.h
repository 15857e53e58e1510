// What the windows take from the process's skin manager: images, fonts, raw
// file bytes for GIF controls, the module instance and the message filters.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace Gdiplus {
class Image;
}
class IJOVTranslateAccelerator;
class CJOVSkinElement;

namespace skinui {

// Null when there is no skin manager or the image cannot be loaded.
Gdiplus::Image* SkinImage(const std::wstring& name);
// A font index beyond the skin's table gives the first font; null when the
// skin has no fonts.
HFONT SkinFont(int index);
// The bytes of a skin file by the source rules (GIF controls).
bool SkinFileBytes(const std::wstring& name, std::vector<unsigned char>& bytes);
// The module that registers the window classes.
HINSTANCE SkinInstance();
const CJOVSkinElement* SkinElement(const std::wstring& path);

void AddSkinFilter(IJOVTranslateAccelerator* filter);
void RemoveSkinFilter(IJOVTranslateAccelerator* filter);
// Offers the message to each filter in order; true when one consumed it.
bool RunSkinFilters(MSG* msg);

}  // namespace skinui
