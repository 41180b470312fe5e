// The open and save entry points: the file commands reach every format
// through these. The file kind comes from the path's extension
// (FileKindOfPath: ".csv" 1, ".pxl" 2, ".xls" 3, anything else 0, native).
//
// Saving never destroys the file that was there: the data go into a
// temporary file beside the target, which replaces the target only once
// everything was written and flushed. A failed save leaves the old file as it
// was and no temporary file behind.
#pragma once
#include <cstdint>
#include <functional>

#include "fileio/xlsread.h"
#include "platform/base/types.h"

class FileStream;
struct WorkbookDoc;

// Writes doc to path in the format of `kind` (0 native, 2 Pocket Excel, 3
// Excel; kind 1 writes nothing: there is no text writer). Errors: 10 the file
// cannot be created, 11 an Excel file cannot be created, 14 a write failed,
// 48 the medium is full, and the writers' own. fullScreenZoom: see
// SaveContext.
void WorkbookSave(WorkbookDoc& doc, const WCHAR* path, int kind, int32_t fullScreenZoom = 0);

// The mechanism under every save. A new, empty temporary file is made beside
// path (with makeFolder, a missing folder first, one level) and `write` fills
// it by name, leaving its data on the medium; the file takes path's place,
// with the permissions of the file it replaces, when no application error is
// pending afterwards and is deleted otherwise. Temporaries that saves killed
// earlier left beside path are deleted first. A path that is a symbolic link
// inside the device saves to the link's target.
// A target that is a folder or read-only is refused before anything is
// written. `cannotCreate` is the error for a file that cannot be made or put
// in place.
void SaveThroughTemporary(const WCHAR* path, int cannotCreate, bool makeFolder,
                          const std::function<void(const WCHAR* temporary)>& write);

// SaveThroughTemporary for a format written as one stream: `write` runs on a
// FileStream over the temporary file, which is flushed afterwards. A missing
// folder is created. Errors: 10 (the file cannot be made or put in place), 14
// and 48 (writing or flushing failed).
void SaveFileReplacing(const WCHAR* path, const std::function<void(FileStream&)>& write);

// What an open noticed that callers without a screen may want to say.
struct OpenNotes {
    bool newerWriter = false;  // a newer writer's file: some data may be lost (33)
    XlsReadNotes excel;        // what an Excel file's reader left out or changed
};

// The per-kind openers, each into doc as the caller made it: for native,
// Pocket Excel and Excel files a workbook with no sheets and empty tables,
// for a comma-separated file a workbook of one sheet with the default
// tables. A file that cannot be opened gives 11.
bool WorkbookOpenNative(WorkbookDoc& doc, const WCHAR* path, OpenNotes* notes = nullptr);
void WorkbookOpenCsv(WorkbookDoc& doc, const WCHAR* path);

// Opens a file of any kind into a fresh workbook that replaces the open one.
// When the file is refused (or the password question cancelled), the
// workbook that was open stays open, untouched, and the error stays pending;
// false then. On success the path is recorded (except for a comma-separated
// import, which leaves the workbook untitled). The Tasks menu and the view
// are the caller's to rebuild either way.
bool WorkbookOpen(const WCHAR* path, OpenNotes* notes = nullptr);
