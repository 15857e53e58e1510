// Markup parsing and layout must accept any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "JOVTextLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::wstring text;
    // Each byte pair forms one little-endian UTF-16 unit, so 0x41 0x00 gives L'A'; an odd last
    // byte is dropped.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    }
    // Metrics are derived from the character code and font number alone, so layout gets varied
    // widths without a real font.
    auto measure = [](wchar_t c, int font) {
        return skinui::GlyphMetrics{static_cast<int>(c % 13) + font % 5,
                                    static_cast<int>(c % 7) + 8, 6};
    };
    const auto chars = skinui::ParseMarkup(text, 0xFF000000u, 0);
    skinui::LayoutMarkup(chars, 100, 40, skinui::TextAlign::Center, 2, 1, measure);
    skinui::LayoutMultiLine(text, 100, 12, 2, 1, measure);
    return 0;
}
