/*
 * Keeps two case-insensitive registries, one from element TYPE to a creator and one from element
 * name to a creator, each a vector searched in insertion order. A lookup that misses here goes to
 * the fallback factory, and on through its own fallback, so chained factories layer registrations
 * over the built-in set.
 */
#include "JOVControlFactory.h"

#include <algorithm>

#include "SkinText.h"

void CJOVControlFactory::Register(std::wstring_view type, Creator creator) {
    for (Entry& entry : entries_) {
        if (skinui::EqualsIgnoringCase(entry.type, type)) {
            // Replacing keeps the entry's position, so no duplicate name is ever stored.
            entry.creator = std::move(creator);
            return;
        }
    }
    entries_.push_back({std::wstring(type), std::move(creator)});
}

bool CJOVControlFactory::Unregister(std::wstring_view type) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [type](const Entry& entry) {
        return skinui::EqualsIgnoringCase(entry.type, type);
    });
    if (it == entries_.end()) {
        return false;
    }
    // Only this factory's entry goes; a built-in type of that name is found through the fallback
    // again.
    entries_.erase(it);
    return true;
}

const CJOVControlFactory::Creator* CJOVControlFactory::Find(std::wstring_view type) const {
    for (const Entry& entry : entries_) {
        if (skinui::EqualsIgnoringCase(entry.type, type)) {
            // The returned pointer points into the vector and is valid only until the next
            // registration or Unregister reallocates or erases.
            return &entry.creator;
        }
    }
    return fallback_ ? fallback_->Find(type) : nullptr;
}

void CJOVControlFactory::RegisterName(std::wstring_view name, ElementCreator creator) {
    for (NameEntry& entry : names_) {
        if (skinui::EqualsIgnoringCase(entry.name, name)) {
            entry.creator = std::move(creator);
            return;
        }
    }
    names_.push_back({std::wstring(name), std::move(creator)});
}

const CJOVControlFactory::ElementCreator* CJOVControlFactory::FindByName(
    std::wstring_view name) const {
    for (const NameEntry& entry : names_) {
        if (skinui::EqualsIgnoringCase(entry.name, name)) {
            return &entry.creator;
        }
    }
    return fallback_ ? fallback_->FindByName(name) : nullptr;
}
