// ZIP entry names: whatever the name, the safe name has no drive, no leading
// separator, no ".." step up, and fits the length limit; its target
// segments never leave the base directory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "SkinText.h"
#include "ZipEntryName.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring raw =
        skinui::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::wstring safe = skinui::SanitizeZipEntryName(raw);
    Check(safe.size() <= skinui::kZipNameMax);
    Check(safe.empty() || (safe[0] != L'\\' && safe[0] != L'/'));
    Check(safe.size() < 2 || safe[1] != L':');
    for (const wchar_t* step : {L"\\..\\", L"\\../", L"/../", L"/..\\"}) {
        Check(safe.find(step) == std::wstring::npos);
    }
    std::vector<std::wstring> segments;
    bool directory = false;
    if (skinui::ZipTargetSegments(safe, segments, directory)) {
        for (const std::wstring& segment : segments) {
            Check(!segment.empty() && segment != L"." && segment != L"..");
            Check(segment.find_first_of(L"\\/:") == std::wstring::npos);
            Check(!skinui::IsReservedDeviceName(segment));
        }
    }
    return 0;
}
