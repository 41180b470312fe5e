// Lumo's settings in the registry (HKEY_LOCAL_MACHINE "Software\Orvane\Lumo").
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
