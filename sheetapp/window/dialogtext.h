// Small helpers for the texts of the program's dialogs.
#pragma once
#include <string>

#include "platform/user/user.h"

// Sets a dialog's caption to text when it is not empty.
void SetDialogTitle(HWND dialog, int unused, const WCHAR* text);
// A dialog item's text, at most `max` characters.
std::u16string DialogItemText(HWND dialog, int id, int max);
