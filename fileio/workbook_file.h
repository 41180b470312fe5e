// The open and save entry points: the file commands reach every format
// through these, by the rows of the format table (fileio/fileformats.h); the
// kind comes from the path's extension (FileKindOfPath). Every save goes
// through a temporary file (fileio/streams/savetemp.h).
#pragma once
#include <cstdint>

#include "fileio/fileformats.h"
#include "fileio/streams/savetemp.h"
#include "platform/base/types.h"

struct Session;
struct WorkbookDoc;

// Writes doc to path in the format of `kind`. False, with nothing written and
// no error recorded, for a kind the table does not have or cannot write (a
// comma-separated file). Errors: 10 the file cannot be created, 11 an Excel
// file cannot be created, 14 a write failed, 48 the medium is full, and the
// writers' own. fullScreenZoom: see SaveContext.
bool WorkbookSave(WorkbookDoc& doc, const WCHAR* path, int kind, int32_t fullScreenZoom = 0);

// Opens a file of any kind into a fresh workbook that replaces the one open
// in `session`, which need not be the current session (nor is it made
// current). When the file is refused (or the password question cancelled),
// the workbook that was open stays open, untouched, and the error stays
// pending; false then. On success the path is recorded (except for a
// comma-separated import, which leaves the workbook untitled). The Tasks
// menu and the view are the caller's to rebuild either way.
bool WorkbookOpen(Session& session, const WCHAR* path, OpenNotes* notes = nullptr);
// The same into the current session, for the callers not yet handed theirs.
bool WorkbookOpen(const WCHAR* path, OpenNotes* notes = nullptr);
