// Lumo's settings in the registry (HKEY_LOCAL_MACHINE "Software\Orvane\Lumo"),
// the list of the most recently inserted functions, the help launcher and
// the dialog-text helpers.
#pragma once
#include <cstdint>
#include <string>

#include "platform/base/types.h"
#include "platform/user/user.h"

struct App;

constexpr const char16_t* kSettingsKey = u"Software\\Orvane\\Lumo";

// Read once at start (a missing key or value keeps the default) and written
// when the program ends.
void LoadSettings(App& app);
void SaveSettings(App& app);

void UsedFunctionsReset(int32_t* list /* 10 */);
// Makes id the first entry; the others move down (the last one is lost when
// the id was not in the list).
void UsedFunctionsPush(int32_t* list /* 10 */, int32_t id);

// Starts the help viewer on "lumo.htm", at "#topic" when one is given.
// Returns whether the viewer started; when it cannot, says that there is no
// help on this device.
bool ShowHelp(const WCHAR* topic);

// Sets a dialog's caption to text when it is not empty.
void SetDialogTitle(HWND dialog, int unused, const WCHAR* text);
// A dialog item's text, at most `max` characters.
std::u16string DialogItemText(HWND dialog, int id, int max);
