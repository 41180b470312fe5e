// Showing menus: TrackPopupMenu(Ex) shows a pop-up and follows the pen and
// the keys until a command is chosen or the menu is dismissed, and a menu
// bar's pop-ups open from the window that shows it.
//
// A pop-up about to show sends its owner WM_INITMENUPOPUP (wParam the
// pop-up, lParam's low word its position in its parent); the chosen command
// goes to the owner as a posted WM_COMMAND (low word the id, high word 0),
// or is returned with TPM_RETURNCMD.
//
// In a pop-up: a tap chooses an item (a pop-up item opens its menu), a tap
// outside closes it; Up and Down move, Right opens a pop-up item (or the
// next menu of a bar), Left closes one (or the previous menu of a bar),
// Enter chooses, Escape closes, and a letter chooses the item it marks with
// '&'. Alt and a letter open the menu bar's pop-up it marks.
#pragma once
#include "platform/user/menus/menu.h"

constexpr UINT TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_LEFTALIGN = 0x0000, TPM_CENTERALIGN = 0x0004,
               TPM_RIGHTALIGN = 0x0008, TPM_TOPALIGN = 0x0000, TPM_VCENTERALIGN = 0x0010, TPM_BOTTOMALIGN = 0x0020,
               TPM_HORIZONTAL = 0x0000, TPM_VERTICAL = 0x0040, TPM_NONOTIFY = 0x0080, TPM_RETURNCMD = 0x0100;
struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;  // screen area the menu must not cover (its opener)
};
using LPTPMPARAMS = TPMPARAMS*;

// Shows `menu` at (x, y), screen points, placed by the TPM_ flags and kept
// on the screen; returns the chosen command with TPM_RETURNCMD (0: none),
// otherwise TRUE when a command was chosen and posted.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
// Asks the command bar that shows a window's menu to draw it again.
BOOL DrawMenuBar(HWND hwnd);

namespace user::menu {

// A menu bar shown by a window (a command bar): the window that shows it
// tells the menu code where its items lie, so the keyboard and the pen can
// move between its pop-ups.
class BarHost {
public:
    virtual ~BarHost() = default;
    virtual HMENU Menu() = 0;
    // The screen rectangle of the bar's top-level item at `index`.
    virtual RECT ItemRect(int index) = 0;
    // Shows which item is open (-1: none).
    virtual void Highlight(int index) = 0;
};

// Opens the bar's pop-up at `index` and tracks it (and the bar) until a
// command is chosen (returned) or the menus are dismissed (0). With
// `keyboard`, the pop-up opens with its first item selected.
UINT TrackBar(BarHost& host, HWND owner, int index, bool keyboard);

}  // namespace user::menu
