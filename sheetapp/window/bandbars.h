// The two command bands' bars, as the rooms that add to the menu (recent
// files, the Tasks menu) and the program's bands find them.
#pragma once
#include <cstdint>

#include "platform/user/user.h"

struct BookWindow;

constexpr UINT kMenuBandId = 2;
constexpr UINT kToolbarBandId = 3;
// One band's restore record in the registry value "CommandBand".
constexpr size_t kBandRestoreSize = 20;

// The command bar of the band; null without bands or that band.
HWND BandBar(const BookWindow& book, UINT bandId);
// The menu of the menu band's command bar; null without bands or bar.
HMENU GetMainMenu(const BookWindow& book);
// The toolbar's command bar; null without bands.
HWND GetToolbar(const BookWindow& book);
