// The function table through which clicks on skinned controls reach the
// application: one entry per FUNC element under "ROOT/FUNCDEFINE". The
// engine only parses and stores the table and calls Execute for a clicked
// control's FUNC_ID; the application's derived class gives the operations
// their meaning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CJOVSkinElement;

enum JOVFunctionType {
    Type_OpenRemoteUrl = 0,
    Type_OpenRemoteUrlMax = 1,
    Type_OpenLocalUrl = 2,
    Type_OpenLocalFlash = 3,
    Type_OpenLocalExe = 4,
    Type_OpenLocalFunc = 5,
    Type_OpenRemoteUrlInDefaultBrowser = 6,
    Type_SkipToFunc = 7,
    Type_OpenDlg = 8,
    Type_OpenLocalDll = 9,
};

struct JOVFunctionEntry {
    int id = 0;          // NAME read as a leading decimal number
    std::wstring title;  // TITLE
    int type = Type_OpenRemoteUrl;
    std::wstring url;    // URL, "[APP_PATH]" expanded
    std::wstring data;   // DATA
    std::wstring event;  // EVENT
    std::wstring name;   // NAME as text
};

// The TYPE text, compared exactly; anything else is Type_OpenRemoteUrl.
int FunctionTypeFromText(std::wstring_view text);
// One FUNC element as an entry; every "[APP_PATH]" in URL becomes "file:///"
// + programDirectory (which ends with a backslash).
JOVFunctionEntry ReadFunctionEntry(const CJOVSkinElement& func, std::wstring_view programDirectory);

class CJOVFunctionControl {
public:
    CJOVFunctionControl() = default;
    CJOVFunctionControl(const CJOVFunctionControl&) = delete;
    CJOVFunctionControl& operator=(const CJOVFunctionControl&) = delete;
    virtual ~CJOVFunctionControl() = default;

    // The application's class gives these their meaning; by default each
    // does nothing and returns 0.
    virtual int RunFunction(JOVFunctionEntry* entry);
    virtual int RunLocalFunction(JOVFunctionEntry* entry);
    virtual int ExecuteWith(const std::wstring& name, const std::wstring& title,
                            const std::wstring& url);
    // A clicked control's FUNC_ID; returns whether it was handled.
    virtual int Execute(const std::wstring& name);

    // The first entry whose name equals `name` exactly; null when none.
    JOVFunctionEntry* FindFunction(std::wstring_view name);
    const std::vector<JOVFunctionEntry>& GetFunctions() const { return functions_; }

    // The process-wide function control, set by the application before the
    // table is loaded; it keeps ownership.
    static void SetInstance(CJOVFunctionControl* control);
    static CJOVFunctionControl* GetInstance();
    // Empties the process-wide control's table, then appends one entry per
    // child of `funcDefine` named FUNC (ignoring case), in order. False when
    // there is no process-wide control or no element.
    static bool LoadFunctions(const CJOVSkinElement* funcDefine,
                              std::wstring_view programDirectory);

private:
    std::vector<JOVFunctionEntry> functions_;
};
