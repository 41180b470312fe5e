// Libraries loaded by name: programs ask for "pimstore.dll" or "msgstore.dll"
// and take entry points by name or ordinal. Nothing is read from disk: each
// library of the layer registers a module with its exports at start-up, and
// LoadLibraryW finds it in that table by its file name (ignoring case and any
// folder in front of it).
#pragma once
#include <span>

#include "platform/kernel/resource.h"

using FARPROC = void (*)();

namespace module {

struct Export {
    const char* name;  // may be null: reachable by ordinal only
    WORD ordinal;      // 0: reachable by name only
    FARPROC proc;
};

struct Builtin {
    const char16_t* fileName;  // "pimstore.dll"
    HMODULE handle;            // a constant ResourceModule; also its resources
    std::span<const Export> exports;
};

// Adds a module to the table (called from a library's static initialiser;
// `module` must outlive the process). A second module of the same file name
// replaces the first.
void Register(const Builtin& module);

// How many LoadLibraryW calls on the module are not yet matched by
// FreeLibrary (tests).
int LoadCount(HMODULE module);

}  // namespace module

// The module of that file name, its load count raised; null with
// ERROR_MOD_NOT_FOUND when there is none (or the "module-load" fault is armed).
HMODULE LoadLibraryW(LPCWSTR fileName);
// An export by name, or by ordinal when the name is MAKEINTRESOURCE-style
// (high bits zero); null with ERROR_PROC_NOT_FOUND. A module that is not
// loaded fails with ERROR_INVALID_HANDLE.
FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// Lowers the load count; FALSE with ERROR_INVALID_HANDLE for a module that is
// not loaded.
BOOL FreeLibrary(HMODULE module);

// The typed form of GetProcAddress's result.
template <class Fn>
Fn ProcAs(FARPROC proc) {
    return reinterpret_cast<Fn>(proc);
}
