// Compiled resources. Each program or library keeps its resource script in
// `<folder>/res/<name>.rc`; tools/rescomp turns it into tables compiled into the
// binary (CMake: suite_resources(target path/to/name.rc NAME name)), reached
// through `HINSTANCE nameResourceModule()`, which the generated source defines.
//
// Menus and dialogs are kept as plain structures (below) rather than binary
// templates: the window and control layers build from them directly.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// ---- Strings ----

// Copies string `id` into buf (at most cchBufferMax-1 units, terminated) and
// returns its length; 0 when the module has no such string
// (ERROR_RESOURCE_NAME_NOT_FOUND). With cchBufferMax <= 0 or no buffer nothing
// is written and 0 is returned (no pointer into the module is handed out).
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buf, int cchBufferMax);
// The whole string, or empty when missing.
std::u16string LoadStringText(HINSTANCE module, UINT id);
// The string in the module itself (may contain NULs), or nullopt when missing.
std::optional<std::u16string_view> FindStringResource(HINSTANCE module, UINT id);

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
using HACCEL = const AcceleratorTable*;

// The table `name` of the module, or nullptr (ERROR_RESOURCE_NAME_NOT_FOUND).
// Module tables live as long as the program and need no destroying.
HACCEL LoadAcceleratorsW(HINSTANCE module, LPCWSTR name);
// With dst == nullptr returns the number of entries; else copies at most
// cEntries and returns how many were copied.
int CopyAcceleratorTableW(HACCEL table, LPACCEL dst, int cEntries);
// A table owned by the caller; free it with DestroyAcceleratorTable.
HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count);
// Frees a table from CreateAcceleratorTableW; a module's table is left alone.
BOOL DestroyAcceleratorTable(HACCEL table);
// The entries, in script order (what keyboard translation walks).
std::span<const ACCEL> AcceleratorEntries(HACCEL table);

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
    const char16_t* text;  // "" for a separator
    UINT id;               // 0 for a pop-up and a separator
    UINT flags;            // kMenuItem* bits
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

const MenuTemplate* FindMenuTemplate(HINSTANCE module, LPCWSTR name);
const MenuTemplate* FindMenuTemplate(HINSTANCE module, UINT id);
const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCWSTR name);
const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id);

// ---- Bitmaps, icons and other files ----

// The bytes of a file resource (BITMAP and ICON hold PNG files: RT_BITMAP and
// RT_ICON; RCDATA and script-named types hold any file), or an empty span
// (ERROR_RESOURCE_TYPE_NOT_FOUND / ERROR_RESOURCE_NAME_NOT_FOUND).
std::span<const BYTE> FindResourceBytes(HINSTANCE module, LPCWSTR type, LPCWSTR name);
std::span<const BYTE> FindResourceBytes(HINSTANCE module, LPCWSTR type, UINT id);
