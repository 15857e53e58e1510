/*
 * Builds and holds the function table. LoadFunctions walks the FUNC children of an element, turns
 * each into an entry through ReadFunctionEntry, and stores them on the control registered by
 * SetInstance. FindFunction then searches that table by name. The run and execute methods here do
 * nothing and return 0, leaving their meaning to a derived class.
 */
#include "JOVFunctionControl.h"

#include <iterator>

#include "JOVSkinElement.h"
#include "SkinText.h"

namespace {

// This pointer is not owned; it stays null until SetInstance is called.
CJOVFunctionControl* g_functionControl = nullptr;

}  // namespace

int FunctionTypeFromText(std::wstring_view text) {
    // Each name's position must equal its JOVFunctionType value, because the index is returned as
    // the type.
    static constexpr std::wstring_view kNames[] = {
        L"Type_OpenRemoteUrl",
        L"Type_OpenRemoteUrlMax",
        L"Type_OpenLocalUrl",
        L"Type_OpenLocalFlash",
        L"Type_OpenLocalExe",
        L"Type_OpenLocalFunc",
        L"Type_OpenRemoteUrlInDefaultBrowser",
        L"Type_SkipToFunc",
        L"Type_OpenDlg",
        L"Type_OpenLocalDll",
    };
    for (int i = 0; i < static_cast<int>(std::size(kNames)); ++i) {
        if (kNames[i] == text) {
            return i;
        }
    }
    return Type_OpenRemoteUrl;
}

JOVFunctionEntry ReadFunctionEntry(const CJOVSkinElement& func,
                                   std::wstring_view programDirectory) {
    JOVFunctionEntry entry;
    entry.name = func.GetString(L"NAME");
    entry.id = entry.name.empty() ? 0 : skinui::LeadingInt(entry.name);
    entry.title = func.GetString(L"TITLE");
    entry.type = FunctionTypeFromText(func.GetString(L"TYPE"));
    entry.url = skinui::ReplaceAll(func.GetString(L"URL"), L"[APP_PATH]",
                                   L"file:///" + std::wstring(programDirectory));
    entry.data = func.GetString(L"DATA");
    entry.event = func.GetString(L"EVENT");
    return entry;
}

int CJOVFunctionControl::RunFunction(JOVFunctionEntry*) {
    return 0;
}

int CJOVFunctionControl::RunLocalFunction(JOVFunctionEntry*) {
    return 0;
}

int CJOVFunctionControl::ExecuteWith(const std::wstring&, const std::wstring&,
                                     const std::wstring&) {
    return 0;
}

int CJOVFunctionControl::Execute(const std::wstring&) {
    return 0;
}

JOVFunctionEntry* CJOVFunctionControl::FindFunction(std::wstring_view name) {
    // The search is linear and stops at the first match, so an earlier duplicate name hides later
    // ones.
    for (auto& entry : functions_) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

void CJOVFunctionControl::SetInstance(CJOVFunctionControl* control) {
    g_functionControl = control;
}

CJOVFunctionControl* CJOVFunctionControl::GetInstance() {
    return g_functionControl;
}

bool CJOVFunctionControl::LoadFunctions(const CJOVSkinElement* funcDefine,
                                        std::wstring_view programDirectory) {
    CJOVFunctionControl* control = g_functionControl;
    if (!control || !funcDefine) {
        return false;
    }
    // The table is cleared before reading, so a second load replaces it, and pointers from
    // FindFunction no longer hold.
    control->functions_.clear();
    for (const CJOVSkinElement* func = funcDefine->FirstChild(L"FUNC"); func;
         func = func->NextSibling(L"FUNC")) {
        control->functions_.push_back(ReadFunctionEntry(*func, programDirectory));
    }
    return true;
}
