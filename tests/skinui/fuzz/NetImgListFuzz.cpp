// Picture lists: any text reads without failing, within the entry limit, and
// what was read survives being written out and read again (less the control
// characters that XML cannot carry, which the writer leaves out).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "JOVNetImgRules.h"
#include "SkinText.h"

namespace {

std::vector<skinui::NetImgEntry> Writable(std::vector<skinui::NetImgEntry> entries) {
    const auto clean = [](std::wstring& s) {
        std::erase_if(s, [](wchar_t c) {
            return (c < 0x20 && c != L'\t' && c != L'\n' && c != L'\r') || c == 0xFFFE ||
                   c == 0xFFFF;
        });
    };
    for (auto& e : entries) {
        clean(e.img);
        clean(e.link);
    }
    std::erase_if(entries, [](const skinui::NetImgEntry& e) { return e.img.empty(); });
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text =
        skinui::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto entries = skinui::ReadPictureList(text);
    if (entries.size() > static_cast<std::size_t>(skinui::kNetImgMaxEntries)) {
        std::abort();
    }
    if (skinui::ReadPictureList(skinui::BuildPictureList(entries)) != Writable(entries)) {
        std::abort();
    }
    // Raw text as a single entry's values too.
    const std::vector<skinui::NetImgEntry> one = {{L"x" + text, text}};
    const auto again = skinui::ReadPictureList(skinui::BuildPictureList(one));
    if (again.size() != 1 || again[0].img.size() > one[0].img.size()) {
        std::abort();
    }
    return 0;
}
