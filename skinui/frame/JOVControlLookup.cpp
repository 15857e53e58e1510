#include "frame/JOVControlLookup.h"

#include <map>
#include <memory>

#include "base/SkinText.h"
#include "document/JOVSkinDocument.h"
#include "document/JOVSkinElement.h"
#include "document/JOVSkinManager.h"
#include "frame/JOVLayouts.h"

namespace {

// Child layouts may include further files; a file that includes itself
// would otherwise be searched without end.
constexpr int kMaxSkinDepth = 32;

bool SubtreeNames(const CJOVSkinElement* element, const std::wstring& name, int depth) {
    if (!element || element->IsComment() || depth > kMaxSkinDepth) {
        return false;
    }
    if (skinui::EqualsIgnoringCase(element->GetName(), name)) {
        return true;
    }
    const CJOVSkinElement* content = element;
    if (skinui::EqualsIgnoringCase(element->GetString(L"TYPE"), L"ChildLayout")) {
        content = skinui::SkinFileRoot(element->GetString(L"FILE"));
    }
    if (!content) {
        return false;
    }
    for (const CJOVSkinElement* c = content->GetFirstChild(); c; c = c->GetNextSibling()) {
        if (SubtreeNames(c, name, depth + 1)) {
            return true;
        }
    }
    return false;
}

// Builds the first page not built yet, of any tab layout below `root`,
// whose skin names `name`; false when there is none.
bool BuildPageHolding(const CJOVWnd* root, const std::wstring& name) {
    for (CJOVWnd* c = root ? root->GetFirstChildWnd() : nullptr; c; c = c->GetNextSiblingWnd()) {
        if (auto* tabs = dynamic_cast<CJOVTabLayout*>(c)) {
            if (const int index = tabs->FindUnbuiltItemHolding(name); index >= 0) {
                return tabs->GetItemAt(index) != nullptr;
            }
        }
        if (BuildPageHolding(c, name)) {
            return true;
        }
    }
    return false;
}

}  // namespace

namespace skinui {

const CJOVSkinElement* SkinFileRoot(const std::wstring& file) {
    // Parsed documents stay for the process: the elements of every window
    // built from them point into them.
    static std::map<std::wstring, std::unique_ptr<CJOVSkinDocument>> documents;
    auto hit = documents.find(file);
    if (hit == documents.end()) {
        auto document = std::make_unique<CJOVSkinDocument>();
        std::vector<unsigned char> bytes;
        CJOVSkinManager* manager = CJOVSkinManager::Get();
        if (manager && manager->ReadSkinFile(file, bytes)) {
            document->Parse(Utf8ToWide(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        }
        if (!document->GetRoot()) {
            return nullptr;  // not cached: a later skin may hold it
        }
        hit = documents.emplace(file, std::move(document)).first;
    }
    return hit->second->GetRoot();
}

CJOVWnd* BuildFromFile(CJOVWnd* parent, const std::wstring& file) {
    if (!parent || !parent->GetHWND()) {
        return nullptr;
    }
    return parent->CreateControl(SkinFileRoot(file));
}

CJOVWnd* FindBuiltControl(const CJOVWnd* root, const std::wstring& name) {
    if (!root) {
        return nullptr;
    }
    for (CJOVWnd* c = root->GetFirstChildWnd(); c; c = c->GetNextSiblingWnd()) {
        if (EqualsIgnoringCase(c->GetName(), name)) {
            return c;
        }
        if (CJOVWnd* found = FindBuiltControl(c, name)) {
            return found;
        }
    }
    return nullptr;
}

CJOVWnd* FindControl(const CJOVWnd* root, const std::wstring& name) {
    if (CJOVWnd* found = FindBuiltControl(root, name)) {
        return found;
    }
    return BuildPageHolding(root, name) ? FindBuiltControl(root, name) : nullptr;
}

bool SkinSubtreeNames(const CJOVSkinElement* element, const std::wstring& name) {
    return SubtreeNames(element, name, 0);
}

}  // namespace skinui
