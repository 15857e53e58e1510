// The five modal dialogs of the boost flow and their openers. Each opener
// builds its dialog from its skin element with the main frame's window as
// owner, runs it modally and destroys it; a missing element shows nothing.
#pragma once

#include <string>

void ShowMessageBox(const std::wstring& text);
void OpenPasswordDialog();
void OpenMaxRateDialog();
void OpenBindPopup();
void OpenEmergencyTimeDialog();
