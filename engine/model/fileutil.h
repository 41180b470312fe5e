// Small file routines that opening and saving share: the kind of a file by its
// extension, the name part of a path, the existence test, the open dialog's
// filter text and the code-page test of the file readers.
#pragma once
#include "platform/base/types.h"

// Both separators, "\" and "/", end a folder name.
enum FileKind { kFileNative = 0, kFileCsv = 1, kFilePxl = 2, kFileXls = 3 };
int FileKindOfPath(const WCHAR* path);
const WCHAR* FileNameOfPath(const WCHAR* path);
// Whether a file (not a folder) of that name exists; changes nothing.
bool FileExists(const WCHAR* path);
// Turns every "|" of a filter text into a NUL, in place.
void MakeFilterString(WCHAR* text);
// Whether texts of the code page can be read (the file readers accept a
// file's code page only then).
bool IsCodePageAvailable(UINT codePage);
