/*
 * Implements lookup and typed attribute reads over the skin tree, with every name comparison
 * ignoring case. Children form a singly linked list from firstChild_ through nextSibling_, which
 * FirstChild, NextSibling and FindPath walk. Every typed reader goes through RawValue to
 * FindAttribute. AppendChild keeps lastChild_ so the reader can add children in text order in
 * constant time.
 */
#include "JOVSkinElement.h"

#include "SkinText.h"

using skinui::EqualsIgnoringCase;

const CJOVSkinElement* CJOVSkinElement::FirstChild(std::wstring_view name) const {
    for (const CJOVSkinElement* child = firstChild_; child; child = child->nextSibling_) {
        if (EqualsIgnoringCase(child->name_, name)) {
            return child;
        }
    }
    return nullptr;
}

const CJOVSkinElement* CJOVSkinElement::NextSibling(std::wstring_view name) const {
    for (const CJOVSkinElement* next = nextSibling_; next; next = next->nextSibling_) {
        if (EqualsIgnoringCase(next->name_, name)) {
            return next;
        }
    }
    return nullptr;
}

const CJOVSkinElement* CJOVSkinElement::FindPath(std::wstring_view path) const {
    if (!path.empty() && path.front() == L'/') {
        path.remove_prefix(1);
    }
    // The whole-name test comes before splitting, so "ROOT" or "/ROOT" on ROOT gives ROOT itself.
    if (EqualsIgnoringCase(path, name_)) {
        return this;
    }
    const std::size_t slash = path.find(L'/');
    if (slash == std::wstring_view::npos) {
        return nullptr;
    }
    const std::wstring_view head = path.substr(0, slash);
    const std::wstring_view tail = path.substr(slash + 1);
    // A head naming another element ends the search here, and so does a trailing slash such as
    // "PANE/".
    if (!EqualsIgnoringCase(head, name_) || tail.empty()) {
        return nullptr;
    }
    for (const CJOVSkinElement* child = firstChild_; child; child = child->nextSibling_) {
        // The tail keeps any second slash, and the child drops it as a leading "/". So "A//B" on A
        // still reaches its child B.
        if (const CJOVSkinElement* hit = child->FindPath(tail)) {
            return hit;
        }
    }
    return nullptr;
}

const std::wstring* CJOVSkinElement::FindAttribute(std::wstring_view name) const {
    for (const Attribute& attribute : attributes_) {
        if (EqualsIgnoringCase(attribute.first, name)) {
            return &attribute.second;
        }
    }
    return nullptr;
}

std::wstring_view CJOVSkinElement::RawValue(std::wstring_view name) const {
    const std::wstring* value = FindAttribute(name);
    // An absent attribute and an empty one both give an empty view, so the typed readers cannot
    // tell them apart.
    return value ? std::wstring_view(*value) : std::wstring_view();
}

std::wstring CJOVSkinElement::GetString(std::wstring_view name, std::wstring_view def) const {
    const std::wstring_view value = RawValue(name);
    // An empty value also falls back: GetString("NAME", L"x") on NAME="" gives "x".
    return std::wstring(value.empty() ? def : value);
}

int CJOVSkinElement::GetInt(std::wstring_view name, int def) const {
    return skinui::ParseSkinInt(RawValue(name), def);
}

bool CJOVSkinElement::GetBool(std::wstring_view name, bool def) const {
    return skinui::ParseSkinBool(RawValue(name), def);
}

std::uint32_t CJOVSkinElement::GetColor(std::wstring_view name, std::uint32_t def) const {
    return skinui::ParseSkinColor(RawValue(name), def);
}

skinui::SkinPair CJOVSkinElement::GetPair(std::wstring_view name, skinui::SkinPair def) const {
    return skinui::ParseSkinPair(RawValue(name), def);
}

skinui::SkinQuad CJOVSkinElement::GetQuad(std::wstring_view name, skinui::SkinQuad def) const {
    return skinui::ParseSkinQuad(RawValue(name), def);
}

// Sets parent_ and links at the tail through lastChild_, but never resets the child's
// nextSibling_. The child must therefore arrive unlinked, or the old chain would trail after it.
void CJOVSkinElement::AppendChild(CJOVSkinElement* child) {
    child->parent_ = this;
    if (lastChild_) {
        lastChild_->nextSibling_ = child;
    } else {
        firstChild_ = child;
    }
    lastChild_ = child;
}
