// Small file routines that opening and saving share: the name part of a path,
// the existence test, the open dialog's filter text and the code-page test of
// the file readers. (The file formats themselves are fileio/fileformats.h's.)
#pragma once
#include "platform/base/types.h"

// Both separators, "\" and "/", end a folder name.
const WCHAR* FileNameOfPath(const WCHAR* path);
// Whether a file (not a folder) of that name exists; changes nothing.
bool FileExists(const WCHAR* path);
// Turns every "|" of a filter text into a NUL, in place.
void MakeFilterString(WCHAR* text);
// Whether texts of the code page can be read (the file readers accept a
// file's code page only then).
bool IsCodePageAvailable(UINT codePage);
