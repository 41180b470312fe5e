// Lexshift's file operations: a row of the table, and the walk over a table.
#pragma once
#include <span>

#include "platform/base/types.h"

namespace lexshift {

// The two interface languages a switch goes between.
constexpr DWORD kEnglish = 1033;
constexpr DWORD kRussian = 1049;

// One row: the operation id with its kind in the flag bits, the row's
// language, its path in that language and, for the copy-language-file rows,
// the active file the language variant is copied over. Consecutive rows with
// the same id form one operation.
struct FileOpEntry {
    DWORD id;
    DWORD language;
    const char16_t* path;
    const char16_t* second;
};

// Kinds, tested in this order; an id with none of them is a rename.
constexpr DWORD kOpCopy = 0x10000000;              // copy the old path to the new path, overwriting
constexpr DWORD kOpCreateFolder = 0x20000000;      // create the folder at the new path
constexpr DWORD kOpRemoveFolder = 0x80000000;      // remove the folder at the old path
constexpr DWORD kOpCopyLanguageFile = 0x01000000;  // copy the new language's variant over its active file

// Walks the table operation by operation: each finds its row in the old
// language and its row in the new one and acts by kind. A failing file call
// (a missing file, an existing target, a folder not empty, no row in that
// language) makes the result 0, and the walk goes on. 1 when every operation
// succeeded.
int RunFileOperations(DWORD oldLanguage, DWORD newLanguage, std::span<const FileOpEntry> table);

}  // namespace lexshift
