// The states of the menu items and toolbar buttons: enabled or greyed,
// checked or pressed, and the items whose text follows the state (Freeze
// Titles, the two Protect items, Undo and Redo), all read from the command
// rows (commands.h). ComputeCommandUi decides; UpdateCommandUI applies the
// result to the menu bar and the toolbar.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/user/user.h"

struct App;

struct CommandUi {
    std::map<UINT, bool> menuEnabled;  // every item of the menu-item list
    std::map<UINT, bool> menuChecked;  // the items that carry a check mark
    std::map<UINT, std::u16string> menuText;
    std::map<UINT, bool> buttonEnabled;  // toolbar buttons by command id
    std::map<UINT, bool> buttonPressed;  // the check buttons
};

// The menu items enabled or greyed in one sweep.
std::vector<UINT> MenuItemList();

CommandUi ComputeCommandUi(App& app);
void UpdateCommandUI(App& app);

// Whether a command may run now: false when every menu item and toolbar
// button of the command would be greyed. Accelerators and posted commands
// come here too, so a greyed item cannot be reached around its menu. Ids
// the command UI does not manage are always allowed.
bool CommandEnabled(App& app, UINT id);
