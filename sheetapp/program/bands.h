// The command bands along the top of the main window: band 2 holds the menu
// bar (menu 104), band 3 the toolbar of 27 buttons over the picture strip
// 108. The bands' layout is kept in the registry between runs.
#pragma once
#include <cstdint>
#include <span>

#include "platform/user/user.h"

struct App;
struct CommandUi;

constexpr UINT kMenuBandId = 2;
constexpr UINT kToolbarBandId = 3;
// One band's restore record in the registry value "CommandBand".
constexpr size_t kBandRestoreSize = 20;

struct ToolbarButton {
    int image;  // -1 for a separator
    UINT command;
    bool check;
};

// The toolbar, in order, separators included.
std::span<const ToolbarButton> ToolbarButtons();

// Made in WM_CREATE; null when the bands could not be made.
HWND CreateCommandBands(App& app, HWND main);
// The menu of the menu band's command bar; null without bands or bar.
HMENU GetMainMenu(const App& app);
// The toolbar's command bar; null without bands.
HWND GetToolbar(const App& app);
// Applies the states ComputeCommandUi decided.
void ApplyCommandUi(App& app, const CommandUi& ui);

// The two bands' restore records (band 2, then band 3), 40 bytes; false
// without bands.
bool GetBandsRestoreData(const App& app, uint8_t* out /* 40 */);
// Gives each band back its style and width from such records.
void RestoreBands(App& app, const uint8_t* data /* 40 */);
