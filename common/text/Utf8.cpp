/*
 * Converts between UTF-8 bytes and wide text with the utfcpp library, using UTF-16 or UTF-32
 * depending on the size of wchar_t; malformed input becomes U+FFFD in both directions.
 */
#include "Utf8.h"

#include <utf8.h>

#include <cstdint>
#include <iterator>

namespace norvix {

std::wstring Utf8ToWide(std::string_view bytes) {
    std::string valid;
    // Repairing first lets the unchecked converters below run without ever seeing a malformed
    // sequence.
    utf8::replace_invalid(bytes.begin(), bytes.end(), std::back_inserter(valid));
    std::wstring out;
    if constexpr (sizeof(wchar_t) == 2) {
        utf8::unchecked::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
    } else {
        utf8::unchecked::utf8to32(valid.begin(), valid.end(), std::back_inserter(out));
    }
    return out;
}

std::string WideToUtf8(std::wstring_view text) {
    std::string out;
    auto put = [&out](std::uint32_t cp) { utf8::unchecked::append(cp, std::back_inserter(out)); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t cp = static_cast<std::uint32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF) {
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) +
                     (static_cast<std::uint32_t>(text[i + 1]) - 0xDC00);
                ++i;
            } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                // A lone low surrogate, or a high one at the end or before a non-surrogate.
                cp = 0xFFFD;
            }
        } else if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            // A 32-bit wchar_t can hold surrogates or values past U+10FFFF, which no UTF-8
            // sequence encodes.
            cp = 0xFFFD;
        }
        put(cp);
    }
    return out;
}

}  // namespace norvix
