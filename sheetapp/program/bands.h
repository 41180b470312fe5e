// The command bands along the top of the main window: band 2 holds the menu
// bar (menu 104), band 3 the toolbar the command rows make (commands.h) over
// the picture strip 108. The bands' layout is kept in the registry between runs.
#pragma once
#include <cstdint>

#include "platform/user/user.h"
#include "sheetapp/window/bandbars.h"

struct App;

// Made in WM_CREATE; null when the bands could not be made.
HWND CreateCommandBands(App& app, HWND main);

// The two bands' restore records (band 2, then band 3), 40 bytes; false
// without bands.
bool GetBandsRestoreData(const App& app, uint8_t* out /* 40 */);
// Gives each band back its style and width from such records.
void RestoreBands(App& app, const uint8_t* data /* 40 */);
