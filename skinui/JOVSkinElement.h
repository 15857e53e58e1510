// One element of a skin text: its tag name, its attributes in text order and
// its place in the tree. Elements belong to their CJOVSkinDocument and stay
// valid, unchanged, until the document is freed; windows keep pointers to
// the element they were created from for their whole life.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SkinValues.h"

class CJOVSkinDocument;

class CJOVSkinElement {
public:
    using Attribute = std::pair<std::wstring, std::wstring>;

    CJOVSkinElement(const CJOVSkinElement&) = delete;
    CJOVSkinElement& operator=(const CJOVSkinElement&) = delete;

    // The tag name as written; for a comment the text between "<" and the
    // closing ">" ("!-- x --").
    const std::wstring& GetName() const { return name_; }
    bool IsComment() const { return comment_; }
    const std::vector<Attribute>& GetAttributes() const { return attributes_; }

    const CJOVSkinElement* GetParent() const { return parent_; }
    const CJOVSkinElement* GetFirstChild() const { return firstChild_; }
    const CJOVSkinElement* GetLastChild() const { return lastChild_; }
    const CJOVSkinElement* GetNextSibling() const { return nextSibling_; }

    // First child, or first following sibling, whose name equals `name`
    // ignoring case; null when there is none.
    const CJOVSkinElement* FirstChild(std::wstring_view name) const;
    const CJOVSkinElement* NextSibling(std::wstring_view name) const;

    // Element by path below and including this one. A leading "/" is dropped;
    // a path equal to this element's name (ignoring case) is this element;
    // otherwise the path must be "<this name>/<rest>" and the children are
    // searched depth-first with <rest>, the first hit winning:
    // FindPath("PANE/ITEM") on the element PANE gives its child ITEM.
    const CJOVSkinElement* FindPath(std::wstring_view path) const;

    // The first attribute of that name (ignoring case); null when absent.
    const std::wstring* FindAttribute(std::wstring_view name) const;

    // Typed readers: the first attribute of that name (ignoring case), read by
    // the value rules of SkinValues.h; absent and empty values give `def`.
    std::wstring GetString(std::wstring_view name, std::wstring_view def = {}) const;
    int GetInt(std::wstring_view name, int def = 0) const;
    bool GetBool(std::wstring_view name, bool def = false) const;
    std::uint32_t GetColor(std::wstring_view name, std::uint32_t def = 0) const;
    skinui::SkinPair GetPair(std::wstring_view name, skinui::SkinPair def = {}) const;
    skinui::SkinQuad GetQuad(std::wstring_view name, skinui::SkinQuad def = {}) const;

private:
    friend class CJOVSkinDocument;
    friend class CJOVSkinReader;
    CJOVSkinElement() = default;

    std::wstring_view RawValue(std::wstring_view name) const;
    void AppendChild(CJOVSkinElement* child);

    std::wstring name_;
    std::vector<Attribute> attributes_;
    CJOVSkinElement* parent_ = nullptr;
    CJOVSkinElement* firstChild_ = nullptr;
    CJOVSkinElement* lastChild_ = nullptr;
    CJOVSkinElement* nextSibling_ = nullptr;
    bool comment_ = false;
    bool open_ = false;  // start tag completed by ">" (reader state)
};
