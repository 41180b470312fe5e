// What a compiled resource module holds, as plain constant structures: names,
// accelerator tables, menu and dialog templates, and the handle a module is
// known by. The window and control layers build from them directly;
// resource.h finds them in a module.
#pragma once
#include <cstdint>

#include "platform/base/types.h"

struct ResourceModule;
using HINSTANCE = const ResourceModule*;
using HMODULE = HINSTANCE;

// Resource names and types are either numbers (MAKEINTRESOURCEW) or strings,
// as on the handheld. String names compare case-insensitively.
inline LPWSTR MAKEINTRESOURCEW(UINT id) {
    return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(static_cast<WORD>(id)));
}
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }
#define MAKEINTRESOURCE MAKEINTRESOURCEW

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
// Records the class library reads (rescomp's DLGINIT and TOOLBAR), little-endian:
//   RT_DLGINIT: items to the end, each u16 control id, u32 length n, n UTF-16 units.
//   RT_TOOLBAR: u16 version 1, u16 button width, u16 height, u16 count, count u16 ids (0: separator).
#define RT_DLGINIT MAKEINTRESOURCEW(240)
#define RT_TOOLBAR MAKEINTRESOURCEW(241)

// A name as stored in a compiled module: `text` when it is a string, else `id`.
struct ResourceName {
    const char16_t* text;
    UINT id;
    // The name as the lookup functions take it.
    LPCWSTR Get() const { return text ? text : MAKEINTRESOURCEW(id); }
    bool IsNumber() const { return text == nullptr; }
};

// ---- Accelerators ----

// fVirt bits of an accelerator entry.
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

struct ACCEL {
    BYTE fVirt;  // FVIRTKEY: key is a virtual-key code; else a character code
    WORD key;
    WORD cmd;
};
using LPACCEL = ACCEL*;

struct AcceleratorTable {
    const ACCEL* entries;
    UINT count;
};
// ---- Menus ----

// MenuItemTemplate::flags, with the platform's MF_ values.
constexpr UINT kMenuItemGrayed = 0x0001;
constexpr UINT kMenuItemInactive = 0x0002;
constexpr UINT kMenuItemChecked = 0x0008;
constexpr UINT kMenuItemPopup = 0x0010;
constexpr UINT kMenuItemBarBreak = 0x0020;
constexpr UINT kMenuItemBreak = 0x0040;
constexpr UINT kMenuItemSeparator = 0x0800;
constexpr UINT kMenuItemHelp = 0x4000;

struct MenuItemTemplate {
    const char16_t* text;              // "" for a separator
    UINT id;                           // 0 for a pop-up and a separator
    UINT flags;                        // kMenuItem* bits
    const MenuItemTemplate* children;  // a pop-up's items, else nullptr
    UINT childCount;
};

struct MenuTemplate {
    ResourceName name;
    const MenuItemTemplate* items;  // the top level (a menu bar's pop-ups)
    UINT count;
};

// ---- Dialogs ----

// Positions and sizes are in dialog units.
struct DialogItemTemplate {
    const char16_t* className;  // "BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX" or another class
    ResourceName title;         // text, or a resource number (an ICON control's icon)
    int id;                     // -1 (IDC_STATIC) for controls nobody addresses
    DWORD style;                // WS_CHILD | WS_VISIBLE included
    DWORD exStyle;
    SHORT x, y, cx, cy;
    DWORD helpId;
};

struct DialogTemplate {
    ResourceName name;
    DWORD style;  // DS_SETFONT is set when a FONT is given
    DWORD exStyle;
    SHORT x, y, cx, cy;
    const char16_t* caption;    // "" when none
    ResourceName menu;          // {nullptr, 0} when none
    const char16_t* className;  // nullptr for the default dialog class
    WORD fontSize;              // 0 when no FONT
    const char16_t* fontName;   // "" when no FONT
    WORD fontWeight;
    BYTE fontItalic;
    BYTE fontCharset;
    DWORD helpId;
    bool extended;  // written as DIALOGEX
    const DialogItemTemplate* items;
    UINT count;
};
