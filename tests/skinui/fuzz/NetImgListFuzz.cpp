// Picture lists: any text reads without failing, within the entry limit, and
// what was read, written out and read again is what was read less the
// control characters that XML cannot carry (which the writer leaves out) and
// with the CDATA markers removed once more: the reader removes them in one
// pass, so a value such as "a]]]]&gt;&gt;b" reads as "a]]>b" and then as "ab".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "JOVNetImgRules.h"
#include "SkinText.h"

namespace {

// Every occurrence of `marker`, left to right, removed in one pass.
void RemoveOnce(std::wstring& s, std::wstring_view marker) {
    std::wstring out;
    std::size_t from = 0;
    for (std::size_t at = s.find(marker); at != std::wstring::npos; at = s.find(marker, from)) {
        out.append(s, from, at - from);
        from = at + marker.size();
    }
    out.append(s, from);
    s = std::move(out);
}

std::vector<skinui::NetImgEntry> ReadAgain(std::vector<skinui::NetImgEntry> entries) {
    const auto clean = [](std::wstring& s) {
        std::erase_if(s, [](wchar_t c) {
            return (c < 0x20 && c != L'\t' && c != L'\n' && c != L'\r') || c == 0xFFFE ||
                   c == 0xFFFF;
        });
        RemoveOnce(s, L"<![CDATA[");
        RemoveOnce(s, L"]]>");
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
    if (skinui::ReadPictureList(skinui::BuildPictureList(entries)) != ReadAgain(entries)) {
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
