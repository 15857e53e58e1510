// A parsed skin text. The reader is not an XML parser: it follows the skin
// syntax (docs/skinui.md) in a single pass and never fails; malformed text
// gives whatever tree the rules make, possibly none.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "JOVSkinElement.h"

class CJOVSkinDocument {
public:
    CJOVSkinDocument() = default;
    CJOVSkinDocument(const CJOVSkinDocument&) = delete;
    CJOVSkinDocument& operator=(const CJOVSkinDocument&) = delete;
    CJOVSkinDocument(CJOVSkinDocument&&) noexcept = default;
    CJOVSkinDocument& operator=(CJOVSkinDocument&&) noexcept = default;

    // Replaces the document with the tree read from `text`. Returns whether
    // the text gave a root element.
    bool Parse(std::wstring_view text);
    // Frees every element; pointers into the document become invalid.
    void Clear();

    // The "?xml" element when the text declares one, else null.
    const CJOVSkinElement* GetDeclaration() const { return declaration_; }
    // Null when the text gave no element.
    const CJOVSkinElement* GetRoot() const { return root_; }

    // FindPath on the root, so the path starts with the root's name
    // ("ROOT/MAIN", "/ROOT/FONTS/FONT"); null without a root.
    const CJOVSkinElement* FindElement(std::wstring_view path) const;

private:
    friend class CJOVSkinReader;

    // Every element the text created, in creation order; the tree links are
    // plain pointers between them, so freeing a deep or wide tree does not
    // recurse.
    std::vector<std::unique_ptr<CJOVSkinElement>> elements_;
    const CJOVSkinElement* declaration_ = nullptr;
    const CJOVSkinElement* root_ = nullptr;
};
