/*
 * Wraps the system report-view list and the drop-down combo box as skin controls. ParseAttributes
 * reads the TITLE_FONT index, and for the list it first registers the list-view class. GetStyle
 * adds a fixed set of window styles to the base ones. Once the window exists, OnAfterCreate
 * applies the skin font and then either adds one column per COLUMN child element or makes the
 * combo box taller to hold its drop list.
 */
#include "JOVListControls.h"

#include <commctrl.h>

#include <string>

#include "JOVSkinElement.h"
#include "JOVWndSkin.h"

namespace {

// Registers the common-control list-view class. It runs on every CJOVListView::ParseAttributes
// call, which comes before the window is created with the SysListView32 superclass.
void EnsureListViewClass() {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
}

// The static_assert pins the combined style bits, so any change to either combination stops
// compiling until the asserted value is updated too.
constexpr DWORD kListViewStyle = WS_CHILD | LVS_REPORT | LVS_SHOWSELALWAYS;
static_assert(kListViewStyle == 0x40000009);
constexpr DWORD kComboBoxStyle = WS_CHILD | CBS_DROPDOWNLIST;
static_assert(kComboBoxStyle == 0x40000003);

}  // namespace

DWORD CJOVListView::GetStyle() {
    return CJOVWnd::GetStyle() | kListViewStyle;
}

void CJOVListView::ParseAttributes(const CJOVSkinElement* element) {
    EnsureListViewClass();
    CJOVWnd::ParseAttributes(element);
    // A null element leaves font_ at its default of 0.
    if (element) {
        font_ = element->GetInt(L"TITLE_FONT", 0);
    }
}

void CJOVListView::OnAfterCreate() {
    if (!hwnd_) {
        return;
    }
    ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(skinui::SkinFont(font_)), FALSE);
    if (!element_) {
        return;
    }
    // Columns are inserted in skin order, one per COLUMN child. Each takes its TITLE text and its
    // WIDTH, which is 0 when absent. index counts the inserted columns, so the first goes to
    // position 0.
    int index = 0;
    for (const CJOVSkinElement* column = element_->FirstChild(L"COLUMN"); column;
         column = column->NextSibling(L"COLUMN")) {
        std::wstring text = column->GetString(L"TITLE");
        LVCOLUMNW lvc{};
        lvc.mask = LVCF_TEXT | LVCF_WIDTH;
        // pszText points into text, which lives until the end of this iteration, so it is still
        // valid during the synchronous SendMessageW.
        lvc.pszText = text.data();
        lvc.cx = column->GetInt(L"WIDTH", 0);
        ::SendMessageW(hwnd_, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&lvc));
        ++index;
    }
}

DWORD CJOVComboBox::GetStyle() {
    return CJOVWnd::GetStyle() | kComboBoxStyle;
}

void CJOVComboBox::ParseAttributes(const CJOVSkinElement* element) {
    CJOVWnd::ParseAttributes(element);
    if (element) {
        font_ = element->GetInt(L"TITLE_FONT", 0);
    }
}

void CJOVComboBox::OnAfterCreate() {
    if (!hwnd_) {
        return;
    }
    ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(skinui::SkinFont(font_)), FALSE);
    // The window height of a drop-down list includes its list: give the list
    // room below the laid-out edit part.
    ::SetWindowPos(hwnd_, nullptr, 0, 0, width_, height_ + kDropHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
