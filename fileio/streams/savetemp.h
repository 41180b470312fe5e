// Saving never destroys the file that was there: the data go into a
// temporary file beside the target, which replaces the target only once
// everything was written and flushed. A failed save leaves the old file as it
// was and no temporary file behind. Every writer of workbook files saves
// through here.
#pragma once
#include <functional>

#include "platform/base/types.h"

class FileStream;

// The mechanism under every save. A new, empty temporary file is made beside
// path (with makeFolder, a missing folder first, one level) and `write` fills
// it by name, leaving its data on the medium; the file takes path's place,
// with the permissions of the file it replaces, when no application error is
// pending afterwards and is deleted otherwise. Temporaries that saves killed
// earlier left beside path are deleted first. A path that is a symbolic link
// inside the device saves to the link's target.
// A target that is a folder or read-only (to this user: see files.h) is
// refused before anything is written, a read-only one with kErrReadOnly.
// `cannotCreate` is the error for a file that cannot be made or put in place.
void SaveThroughTemporary(const WCHAR* path, int cannotCreate, bool makeFolder,
                          const std::function<void(const WCHAR* temporary)>& write);

// SaveThroughTemporary for a format written as one stream: `write` runs on a
// FileStream over the temporary file, which is flushed afterwards. A missing
// folder is created. Errors: 10 (the file cannot be made or put in place), 14
// and 48 (writing or flushing failed).
void SaveFileReplacing(const WCHAR* path, const std::function<void(FileStream&)>& write);
