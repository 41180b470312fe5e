// Menus and their items: menu bars (shown by a command bar) and pop-up
// menus. Items are found by position (MF_BYPOSITION) or by command id
// (MF_BYCOMMAND), the latter anywhere in the tree below the menu. Showing
// and following them is menu_track.h's.
#pragma once
#include <string_view>

#include "platform/kernel/resource.h"
#include "platform/user/queue/messages.h"

constexpr UINT MF_INSERT = 0x0000, MF_CHANGE = 0x0080, MF_APPEND = 0x0100, MF_DELETE = 0x0200, MF_REMOVE = 0x1000,
               MF_BYCOMMAND = 0x0000, MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800, MF_ENABLED = 0x0000,
               MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_UNCHECKED = 0x0000, MF_CHECKED = 0x0008,
               MF_USECHECKBITMAPS = 0x0200, MF_STRING = 0x0000, MF_BITMAP = 0x0004, MF_OWNERDRAW = 0x0100,
               MF_POPUP = 0x0010, MF_MENUBARBREAK = 0x0020, MF_MENUBREAK = 0x0040, MF_UNHILITE = 0x0000,
               MF_HILITE = 0x0080, MF_DEFAULT = 0x1000, MF_HELP = 0x4000, MF_RIGHTJUSTIFY = 0x4000;
constexpr UINT MFT_STRING = MF_STRING, MFT_BITMAP = MF_BITMAP, MFT_MENUBARBREAK = MF_MENUBARBREAK,
               MFT_MENUBREAK = MF_MENUBREAK, MFT_OWNERDRAW = MF_OWNERDRAW, MFT_RADIOCHECK = 0x0200,
               MFT_SEPARATOR = MF_SEPARATOR, MFT_RIGHTJUSTIFY = MF_RIGHTJUSTIFY;
constexpr UINT MFS_GRAYED = 0x0003, MFS_DISABLED = MFS_GRAYED, MFS_CHECKED = MF_CHECKED, MFS_HILITE = MF_HILITE,
               MFS_ENABLED = MF_ENABLED, MFS_UNCHECKED = MF_UNCHECKED, MFS_UNHILITE = MF_UNHILITE,
               MFS_DEFAULT = MF_DEFAULT;
constexpr UINT MIIM_STATE = 0x0001, MIIM_ID = 0x0002, MIIM_SUBMENU = 0x0004, MIIM_CHECKMARKS = 0x0008,
               MIIM_TYPE = 0x0010, MIIM_DATA = 0x0020, MIIM_STRING = 0x0040, MIIM_BITMAP = 0x0080, MIIM_FTYPE = 0x0100;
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

namespace user::menu {

// The character a menu item's or control's text marks with '&', upper-cased
// ("&&" is a plain '&'), or 0.
char16_t MnemonicOf(std::u16string_view text);

}  // namespace user::menu
