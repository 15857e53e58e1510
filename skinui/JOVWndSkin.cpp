/*
 * Forwards the windows' requests to the process-wide skin manager: each call fetches
 * CJOVSkinManager::Get() and answers null, false or nothing when there is no manager, so callers
 * need not check for one. SkinInstance alone works without the manager.
 */
#include "JOVWndSkin.h"

#include "JOVSkinManager.h"

namespace skinui {

Gdiplus::Image* SkinImage(const std::wstring& name) {
    CJOVSkinManager* manager = CJOVSkinManager::Get();
    // An empty name is answered with null without asking the manager.
    return manager && !name.empty() ? manager->GetImage(name) : nullptr;
}

HFONT SkinFont(int index) {
    CJOVSkinManager* manager = CJOVSkinManager::Get();
    return manager ? manager->GetFont(index) : nullptr;
}

bool SkinFileBytes(const std::wstring& name, std::vector<unsigned char>& bytes) {
    CJOVSkinManager* manager = CJOVSkinManager::Get();
    return manager && manager->ReadSkinFile(name, bytes);
}

HINSTANCE SkinInstance() {
    // The module that contains the engine: the plug-in DLL or the program.
    HMODULE module = nullptr;
    ::GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&SkinInstance), &module);
    // The flag leaves the reference count unchanged, so nothing needs freeing; if the lookup
    // fails, the program's own module is used.
    return module ? module : ::GetModuleHandleW(nullptr);
}

const CJOVSkinElement* SkinElement(const std::wstring& path) {
    CJOVSkinManager* manager = CJOVSkinManager::Get();
    return manager ? manager->FindElement(path) : nullptr;
}

void AddSkinFilter(IJOVTranslateAccelerator* filter) {
    if (CJOVSkinManager* manager = CJOVSkinManager::Get()) {
        manager->AddFilter(filter);
    }
}

void RemoveSkinFilter(IJOVTranslateAccelerator* filter) {
    if (CJOVSkinManager* manager = CJOVSkinManager::Get()) {
        manager->RemoveFilter(filter);
    }
}

bool RunSkinFilters(MSG* msg) {
    CJOVSkinManager* manager = CJOVSkinManager::Get();
    // Without a manager no filter runs, and the message counts as not consumed.
    return manager && manager->PreTranslateMessage(msg);
}

}  // namespace skinui
