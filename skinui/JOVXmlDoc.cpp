/*
 * Wraps a pugixml document behind queries by slash-separated path such as "root/item/@id". Load
 * accepts a wide string only when it is markup at both ends and has exactly one root element;
 * Count, GetValue, GetAttributes and GetInt then answer paths. Split turns a path into element
 * names and an optional attribute, Parent follows every name but the last by first match, and the
 * last name picks among that parent's children. Each query returns 0, the default or an empty
 * result when nothing is loaded or the path matches nothing.
 */
#include "JOVXmlDoc.h"

#include <pugixml.hpp>

#include <vector>

#include "SkinText.h"

// loaded tells a parsed document from a reset one; every query checks it before touching doc.
struct CJOVXmlDoc::Impl {
    pugi::xml_document doc;
    bool loaded = false;
};

namespace {

struct SplitPath {
    std::vector<std::string> names;  // UTF-8, compared exactly
    std::string attribute;           // empty: the element's text
    bool hasAttribute = false;
};

// "/a/b/@id" gives names {"a","b"} and attribute "id"; "a/b" gives the same names and asks for
// text. A "/@" at the start is not taken as an attribute: "/@x" becomes the single name "@x".
SplitPath Split(std::wstring_view path) {
    SplitPath split;
    const std::size_t at = path.find(L"/@");
    if (at != std::wstring_view::npos && at > 0) {
        split.attribute = skinui::WideToUtf8(path.substr(at + 2));
        split.hasAttribute = true;
        path = path.substr(0, at);
    }
    if (!path.empty() && path.front() == L'/') {
        path.remove_prefix(1);
    }
    if (path.empty()) {
        return split;  // no names: nothing matches
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find(L'/', start);
        // At the last name slash is npos, so the length runs to the end of the path.
        split.names.push_back(skinui::WideToUtf8(path.substr(start, slash - start)));
        if (slash == std::wstring_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return split;
}

// The node whose children hold the candidates for the last name, or an empty
// node when an earlier name has no match.
pugi::xml_node Parent(const pugi::xml_document& doc, const SplitPath& split) {
    // Only the first match is followed at each level: for "a/b/c", if the first <a> has no <b>,
    // the result is empty even when a later <a> has one.
    pugi::xml_node current = doc;
    for (std::size_t i = 0; i + 1 < split.names.size(); ++i) {
        current = current.child(split.names[i].c_str());
        if (!current) {
            return {};
        }
    }
    return current;
}

// The i-th element child named `name`, or an empty node.
pugi::xml_node Select(pugi::xml_node parent, const std::string& name, int index) {
    // index counts only children with this name: index 2 is the third <item>, whatever other
    // elements lie between.
    if (index < 0) {
        return {};
    }
    for (pugi::xml_node child = parent.child(name.c_str()); child;
         child = child.next_sibling(name.c_str())) {
        if (index-- == 0) {
            return child;
        }
    }
    return {};
}

// The marker strings are removed wherever they occur in the decoded value, including text that
// contains them literally.
std::wstring RemoveCdataMarkers(std::wstring text) {
    text = skinui::ReplaceAll(text, L"<![CDATA[", L"");
    return skinui::ReplaceAll(text, L"]]>", L"");
}

}  // namespace

CJOVXmlDoc::CJOVXmlDoc() : impl_(std::make_unique<Impl>()) {}
CJOVXmlDoc::~CJOVXmlDoc() = default;

namespace {

// The parser skips text outside the root element silently; a reply with such
// text is not well formed.
bool OnlyMarkupAtTheEnds(std::wstring_view text) {
    // U+FEFF is included so that a leading byte-order mark does not count as text.
    const wchar_t* space = L" \t\r\n\xFEFF";
    const std::size_t first = text.find_first_not_of(space);
    const std::size_t last = text.find_last_not_of(space);
    // first is npos for empty or all-blank text, which is rejected; when first is found, last is
    // found too.
    return first != std::wstring_view::npos && text[first] == L'<' && text[last] == L'>';
}

}  // namespace

bool CJOVXmlDoc::Load(std::wstring_view text) {
    // Clearing first means a failed Load leaves an empty, unloaded document, not the previous one.
    impl_->doc.reset();
    impl_->loaded = false;
    if (!OnlyMarkupAtTheEnds(text)) {
        return false;
    }
    const pugi::xml_parse_result result = impl_->doc.load_buffer(
        text.data(), text.size() * sizeof(wchar_t), pugi::parse_default, pugi::encoding_wchar);
    // A document with no top-level element or with several is rejected even when the parse itself
    // succeeded.
    int roots = 0;
    for (pugi::xml_node node = impl_->doc.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element) {
            ++roots;
        }
    }
    if (!result || roots != 1) {
        impl_->doc.reset();
        return false;
    }
    impl_->loaded = true;
    return true;
}

bool CJOVXmlDoc::IsLoaded() const {
    return impl_->loaded;
}

int CJOVXmlDoc::Count(std::wstring_view path) const {
    if (!impl_->loaded) {
        return 0;
    }
    const SplitPath split = Split(path);
    if (split.names.empty()) {
        return 0;
    }
    const pugi::xml_node parent = Parent(impl_->doc, split);
    int count = 0;
    if (parent) {
        const std::string& name = split.names.back();
        // Only the last name is counted among the parent's children; an attribute part of the path
        // plays no part.
        for (pugi::xml_node child = parent.child(name.c_str()); child;
             child = child.next_sibling(name.c_str())) {
            ++count;
        }
    }
    return count;
}

std::wstring CJOVXmlDoc::GetValue(std::wstring_view path, int index, std::wstring_view def) const {
    if (!impl_->loaded) {
        return std::wstring(def);
    }
    const SplitPath split = Split(path);
    if (split.names.empty()) {
        return std::wstring(def);
    }
    const pugi::xml_node parent = Parent(impl_->doc, split);
    const pugi::xml_node element =
        parent ? Select(parent, split.names.back(), index) : pugi::xml_node();
    if (!element) {
        return std::wstring(def);
    }
    std::string value;
    if (split.hasAttribute) {
        // A missing attribute on an existing element gives an empty string, not def.
        value = element.attribute(split.attribute.c_str()).value();
    } else {
        // Only direct text and CDATA children are joined: <a>x<b>y</b>z</a> gives "xz".
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                value += child.value();
            }
        }
    }
    return RemoveCdataMarkers(skinui::Utf8ToWide(value));
}

std::vector<std::vector<std::wstring>> CJOVXmlDoc::GetAttributes(
    std::wstring_view path, const std::vector<std::wstring>& names, std::size_t limit) const {
    std::vector<std::vector<std::wstring>> rows;
    if (!impl_->loaded) {
        return rows;
    }
    const SplitPath split = Split(path);
    if (split.names.empty()) {
        return rows;
    }
    const pugi::xml_node parent = Parent(impl_->doc, split);
    if (!parent) {
        return rows;
    }
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const std::wstring& name : names) {
        keys.push_back(skinui::WideToUtf8(name));
    }
    const std::string& name = split.names.back();
    // At most limit rows are built, so limit 0 gives none; each row has one entry per requested
    // name in the same order, empty where the attribute is missing.
    for (pugi::xml_node child = parent.child(name.c_str()); child && rows.size() < limit;
         child = child.next_sibling(name.c_str())) {
        std::vector<std::wstring> row;
        row.reserve(keys.size());
        for (const std::string& key : keys) {
            row.push_back(
                RemoveCdataMarkers(skinui::Utf8ToWide(child.attribute(key.c_str()).value())));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

int CJOVXmlDoc::GetInt(std::wstring_view path, int index) const {
    // The empty default means a missing element and an empty value reach LeadingInt alike.
    return skinui::LeadingInt(GetValue(path, index, {}));
}
