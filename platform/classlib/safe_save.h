// Saving a file so that a failed save never destroys the previous one: the
// new content is written to a temporary file beside the target, which then
// replaces the target in one step. Documents save through this.
#pragma once
#include <functional>

#include "platform/classlib/file.h"

// Calls `write` with a new file open for reading and writing, exclusively,
// beside `path` (made by files::CreateSaveTemporary, so nothing planted at its
// name is written through); when it returns, closes the file and renames it
// over `path` (a link there is replaced, not its target).
// Whatever `write` throws, and any failure to create, close or rename (as
// CFileException), leaves `path` as it was and the temporary file removed.
void SaveFileBeside(const char16_t* path, const std::function<void(CFile& file)>& write);

// The temporary file's name for `path`.
CString SaveBesideTempName(const char16_t* path);
