// The open and save file dialogs' entry points. For now they only serve the
// test hooks: installed, the hook records the dialog ("filedialog": text the
// title, detail the initial file name, flags 1 for save, 0 for open) and
// gives its answer (OK with a path, or cancel). Without the hooks they return
// FALSE, as a cancelled dialog would; the real dialogs come with the common
// dialogs, which take these entry points over.
#pragma once
#include "platform/kernel/resource.h"
#include "platform/user/user.h"

constexpr DWORD OFN_READONLY = 0x00000001, OFN_OVERWRITEPROMPT = 0x00000002, OFN_HIDEREADONLY = 0x00000004,
                OFN_NOCHANGEDIR = 0x00000008, OFN_PATHMUSTEXIST = 0x00000800, OFN_FILEMUSTEXIST = 0x00001000,
                OFN_EXPLORER = 0x00080000;

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;        // pairs of NUL-terminated texts, ended by an empty one
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile;           // in: the initial name; out: the chosen path
    DWORD nMaxFile;             // characters in lpstrFile, with the NUL
    LPWSTR lpstrFileTitle;      // out: the chosen name without its folder (may be null)
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;           // out: where the name starts in lpstrFile
    WORD nFileExtension;        // out: where the extension starts (0 without one)
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
