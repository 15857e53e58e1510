// The system list view (report view) and drop-down list, in the skin's font.
#pragma once

#include "JOVWnd.h"

class CJOVListView : public CJOVWnd {
public:
    const wchar_t* GetWindowClassName() const override { return L"CJOVListView"; }
    const wchar_t* GetSuperClassName() const override { return L"SysListView32"; }
    DWORD GetStyle() override;
    void ParseAttributes(const CJOVSkinElement* element) override;
    void OnAfterCreate() override;

private:
    int font_ = 0;  // TITLE_FONT
};

class CJOVComboBox : public CJOVWnd {
public:
    // Height of the drop-down list below the edit part.
    static constexpr int kDropHeight = 160;

    const wchar_t* GetWindowClassName() const override { return L"CJOVComboBox"; }
    const wchar_t* GetSuperClassName() const override { return L"COMBOBOX"; }
    DWORD GetStyle() override;
    void ParseAttributes(const CJOVSkinElement* element) override;
    void OnAfterCreate() override;

private:
    int font_ = 0;  // TITLE_FONT
};
