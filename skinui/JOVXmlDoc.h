// Reads XML replies (the update reply, picture lists, advertisement replies)
// by path with a default. Paths are element names separated by "/", with an
// optional leading "/" and an optional final "/@" + attribute name:
// "/ROOT/CQN/MAIN/@VER", "/root/urls/url". Names compare exactly. Only the
// first element of each intermediate name is entered: with two "urls"
// elements, "/root/urls/url" looks inside the first one only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CJOVXmlDoc {
public:
    CJOVXmlDoc();
    ~CJOVXmlDoc();
    CJOVXmlDoc(const CJOVXmlDoc&) = delete;
    CJOVXmlDoc& operator=(const CJOVXmlDoc&) = delete;

    // Replaces the document. False, and no document, unless the text is a
    // well-formed document with exactly one root element.
    bool Load(std::wstring_view text);
    bool IsLoaded() const;

    // Elements matching the path's last name below the first match of each
    // earlier name; 0 without a document. A final "/@attribute" is ignored.
    int Count(std::wstring_view path) const;

    // The index-th match: its attribute when the path ends in "/@name" (an
    // absent attribute gives an empty string), else its text (the element's
    // own text and CDATA sections). `def` when nothing matches or there is no
    // document. Every "<![CDATA[" and "]]>" is removed from the result.
    std::wstring GetValue(std::wstring_view path, int index, std::wstring_view def) const;
    std::wstring GetValue(std::wstring_view path) const { return GetValue(path, 0, {}); }

    // The attributes `names` of the first `limit` matches of `path` (a path
    // without "/@"), read in one walk over the matches: one entry per match
    // with its values in the order of `names`, an absent attribute empty,
    // CDATA markers removed as GetValue does. Empty without a document.
    std::vector<std::vector<std::wstring>> GetAttributes(std::wstring_view path,
                                                         const std::vector<std::wstring>& names,
                                                         std::size_t limit) const;

    // GetValue with an empty default, read as a leading decimal integer
    // (0 when empty or without digits).
    int GetInt(std::wstring_view path, int index = 0) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
