// Finding controls by name below a window (building the tab page that holds
// one when asked), and the other skin files that child layouts are read from.
#pragma once

#include <string>

class CJOVSkinElement;
class CJOVWnd;

namespace skinui {

// The root element of another skin file of the loaded skin, parsed once and
// kept for the life of the process; null when the file is missing or has no
// root.
const CJOVSkinElement* SkinFileRoot(const std::wstring& file);

// Creates the control tree of `file`'s root inside `parent` with the
// parent's factory (so an application's item types are made by it). The
// result is not yet in any list; null when the file or its type is unknown.
CJOVWnd* BuildFromFile(CJOVWnd* parent, const std::wstring& file);

// Control lookup by name anywhere below `root` (depth first, names ignore
// case); null when none. A control on a page of a tab layout that has not
// been built yet is found too: that page is built first (hidden).
CJOVWnd* FindControl(const CJOVWnd* root, const std::wstring& name);
// The same lookup among the windows that exist; builds nothing.
CJOVWnd* FindBuiltControl(const CJOVWnd* root, const std::wstring& name);
// Whether the skin subtree of `element` names a control `name`, child
// layouts' files included.
bool SkinSubtreeNames(const CJOVSkinElement* element, const std::wstring& name);

}  // namespace skinui
