// XML replies: any text loads or is refused; queries never fail.
#include <cstddef>
#include <cstdint>
#include <string>

#include "JOVXmlDoc.h"
#include "SkinText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text =
        skinui::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    CJOVXmlDoc doc;
    // The load result is ignored, so the queries also run on a refused document.
    doc.Load(text);
    for (const wchar_t* path :
         {L"/ROOT/CQN/MAIN/@VER", L"/root/urls/url", L"/a", L"/@", L"a/b/@"}) {
        doc.Count(path);
        // Index 1 asks for a second match that most inputs lack.
        doc.GetValue(path, 0, L"d");
        doc.GetValue(path, 1, L"d");
        doc.GetInt(path);
    }
    return 0;
}
