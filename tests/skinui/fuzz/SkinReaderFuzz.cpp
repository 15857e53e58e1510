// Skin texts: the reader must take any text; the tree it builds must answer
// path, attribute and font queries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "JOVSkinDocument.h"
#include "JOVSkinFonts.h"
#include "SkinText.h"

// Parsing may fail or stop anywhere. Every query below must still run on whatever tree is left.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text =
        skinui::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    CJOVSkinDocument doc;
    doc.Parse(text);
    ReadSkinFonts(doc);
    // Absolute, relative, missing and bare-root paths are all queried.
    for (const wchar_t* path : {L"ROOT/MAIN", L"/ROOT/FONTS/FONT", L"a/b/c", L"/"}) {
        doc.FindElement(path);
    }
    // GetRoot can be null, for example after empty input.
    if (const CJOVSkinElement* root = doc.GetRoot()) {
        for (const CJOVSkinElement* e = root->GetFirstChild(); e; e = e->GetNextSibling()) {
            e->GetQuad(L"POSITION");
            e->GetPair(L"SIZE");
            e->GetColor(L"BGCOLOR");
            e->GetBool(L"VISIBLE", true);
            e->GetInt(L"TITLE_FONT");
            // Each attribute value is also fed straight to the quad and color parsers with empty
            // defaults.
            for (const auto& attribute : e->GetAttributes()) {
                skinui::ParseSkinQuad(attribute.second, {});
                skinui::ParseSkinColor(attribute.second, 0);
            }
        }
    }
    return 0;
}
