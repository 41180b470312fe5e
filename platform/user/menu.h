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
#include <string_view>

#include "platform/kernel/resource.h"
#include "platform/user/user.h"

constexpr UINT MF_INSERT = 0x0000, MF_CHANGE = 0x0080, MF_APPEND = 0x0100, MF_DELETE = 0x0200,
               MF_REMOVE = 0x1000, MF_BYCOMMAND = 0x0000, MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800,
               MF_ENABLED = 0x0000, MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_UNCHECKED = 0x0000,
               MF_CHECKED = 0x0008, MF_USECHECKBITMAPS = 0x0200, MF_STRING = 0x0000, MF_BITMAP = 0x0004,
               MF_OWNERDRAW = 0x0100, MF_POPUP = 0x0010, MF_MENUBARBREAK = 0x0020, MF_MENUBREAK = 0x0040,
               MF_UNHILITE = 0x0000, MF_HILITE = 0x0080, MF_DEFAULT = 0x1000, MF_HELP = 0x4000,
               MF_RIGHTJUSTIFY = 0x4000;
constexpr UINT MFT_STRING = MF_STRING, MFT_BITMAP = MF_BITMAP, MFT_MENUBARBREAK = MF_MENUBARBREAK,
               MFT_MENUBREAK = MF_MENUBREAK, MFT_OWNERDRAW = MF_OWNERDRAW, MFT_RADIOCHECK = 0x0200,
               MFT_SEPARATOR = MF_SEPARATOR, MFT_RIGHTJUSTIFY = MF_RIGHTJUSTIFY;
constexpr UINT MFS_GRAYED = 0x0003, MFS_DISABLED = MFS_GRAYED, MFS_CHECKED = MF_CHECKED, MFS_HILITE = MF_HILITE,
               MFS_ENABLED = MF_ENABLED, MFS_UNCHECKED = MF_UNCHECKED, MFS_UNHILITE = MF_UNHILITE,
               MFS_DEFAULT = MF_DEFAULT;
constexpr UINT MIIM_STATE = 0x0001, MIIM_ID = 0x0002, MIIM_SUBMENU = 0x0004, MIIM_CHECKMARKS = 0x0008,
               MIIM_TYPE = 0x0010, MIIM_DATA = 0x0020, MIIM_STRING = 0x0040, MIIM_BITMAP = 0x0080,
               MIIM_FTYPE = 0x0100;
constexpr UINT TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_LEFTALIGN = 0x0000,
               TPM_CENTERALIGN = 0x0004, TPM_RIGHTALIGN = 0x0008, TPM_TOPALIGN = 0x0000,
               TPM_VCENTERALIGN = 0x0010, TPM_BOTTOMALIGN = 0x0020, TPM_HORIZONTAL = 0x0000,
               TPM_VERTICAL = 0x0040, TPM_NONOTIFY = 0x0080, TPM_RETURNCMD = 0x0100;
// GetMenuState's answer for an item that is not there.
constexpr UINT kMenuStateNotFound = 0xFFFFFFFF;

struct MENUITEMINFOW {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPWSTR dwTypeData;  // the text (MFT_STRING); a bitmap handle for MFT_BITMAP
    UINT cch;           // in: the buffer's size; out: the text's length
};
using LPMENUITEMINFOW = MENUITEMINFOW*;
using LPCMENUITEMINFOW = const MENUITEMINFOW*;

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;  // screen area the menu must not cover (its opener)
};
using LPTPMPARAMS = TPMPARAMS*;

HMENU CreateMenu();       // a menu bar
HMENU CreatePopupMenu();  // a pop-up
// Destroys the menu and the pop-ups it holds.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// The resource's menu: a menu bar whose items are its pop-ups.
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
// Inserts before the item at `position` (MF_BYPOSITION; past the end
// appends) or before the item with that command (MF_BYCOMMAND).
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
// DeleteMenu destroys an item's pop-up; RemoveMenu only takes it out.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
// These return the item's previous state (MF_ENABLED/MF_GRAYED,
// MF_CHECKED/MF_UNCHECKED), or -1 (as a UINT) when it is not there.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Checks `check` with a radio mark and clears first..last (commands or
// positions, within the one menu that holds `check`).
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);

HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// The command at a position; -1 (as a UINT) for a pop-up or nothing.
UINT GetMenuItemID(HMENU menu, int position);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buf, int cchMax, UINT flags);
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info);
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);

// Shows `menu` at (x, y), screen points, placed by the TPM_ flags and kept
// on the screen; returns the chosen command with TPM_RETURNCMD (0: none),
// otherwise TRUE when a command was chosen and posted.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
// Asks the command bar that shows a window's menu to draw it again.
BOOL DrawMenuBar(HWND hwnd);

namespace user::menu {

// The character a menu item's or control's text marks with '&', upper-cased
// ("&&" is a plain '&'), or 0.
char16_t MnemonicOf(std::u16string_view text);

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

// A top-level window's menu bar is shown by `bar`: Alt and a letter (sent to
// `bar` as kMsgBarMnemonic with the letter in wParam, 0 for Alt alone) open
// its pop-ups. A null bar forgets the window's.
void SetBarWindow(HWND topLevel, HWND bar);
HWND BarWindow(HWND topLevel);
constexpr UINT kMsgBarMnemonic = WM_USER + 0x3A0;
// Sent to the bar window by DrawMenuBar.
constexpr UINT kMsgBarRedraw = WM_USER + 0x3A1;

}  // namespace user::menu
