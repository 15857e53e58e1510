// The five modal dialogs of the boost flow and their openers. Each opener
// builds its dialog from its skin element with the panel frame's window as
// owner, runs it modally and destroys it; a missing element shows nothing.
#pragma once

#include <string>

#include "PaneContext.h"

void ShowMessageBox(const plugin::PaneContext& context, const std::wstring& text);
void OpenPasswordDialog(const plugin::PaneContext& context);
void OpenMaxRateDialog(const plugin::PaneContext& context);
void OpenBindPopup(const plugin::PaneContext& context);
void OpenEmergencyTimeDialog(const plugin::PaneContext& context);
