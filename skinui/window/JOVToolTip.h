// Tooltips of controls: one tooltip window per top-level window, created on
// first use, with the text last given to each control kept for readers.
#pragma once

#include <string>

class CJOVWnd;

namespace skinui {

// The attached tooltip text of a control (one tooltip window per top-level
// window, created on first use).
void SetToolTip(CJOVWnd* control, const std::wstring& text);
std::wstring GetToolTip(const CJOVWnd* control);
// Keeps the tooltip area of a control that lets the pointer through (a
// label: its tool is its rectangle in the parent) where the control is.
void MoveToolTipArea(const CJOVWnd* control);

}  // namespace skinui
