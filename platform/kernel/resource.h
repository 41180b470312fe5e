// Compiled resources. Each program or library keeps its resource script in
// `<folder>/res/<name>.rc`; tools/rescomp turns it into tables compiled into the
// binary (CMake: suite_resources(target path/to/name.rc NAME name)), reached
// through `HINSTANCE nameResourceModule()`, which the generated source defines.
//
// Menus and dialogs are kept as plain structures (resource_templates.h) rather
// than binary templates: the window and control layers build from them directly.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/types.h"
#include "platform/kernel/resource_templates.h"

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

// ---- Menus and dialogs ----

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
