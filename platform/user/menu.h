// Menus: menu bars (shown by a command bar) and pop-up menus, their items,
// and TrackPopupMenu(Ex), which shows a pop-up and follows the pen and the
// keys until a command is chosen or the menu is dismissed.
//
// Items are found by position (MF_BYPOSITION) or by command id
// (MF_BYCOMMAND), the latter anywhere in the tree below the menu. A pop-up
// about to show sends its owner WM_INITMENUPOPUP (wParam the pop-up,
// lParam's low word its position in its parent); the chosen command goes to
// the owner as a posted WM_COMMAND (low word the id, high word 0), or is
// returned with TPM_RETURNCMD.
//
// In a pop-up: a tap chooses an item (a pop-up item opens its menu), a tap
// outside closes it; Up and Down move, Right opens a pop-up item (or the
// next menu of a bar), Left closes one (or the previous menu of a bar),
// Enter chooses, Escape closes, and a letter chooses the item it marks with
// '&'. Alt and a letter open the menu bar's pop-up it marks.
#pragma once
#include "platform/user/menus/menu.h"
#include "platform/user/menus/menu_track.h"
#include "platform/user/painting/menu_keys.h"
