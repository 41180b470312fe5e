// The .xlsx reader: an Office Open XML workbook (a zip package of XML
// parts) read into a fresh workbook (no sheets, empty font, style and format
// tables): sheets, cells with values and formulas (shared formulas too),
// shared and inline strings, dates of the 1900 and 1904 systems, number
// formats, fonts, fills, borders, alignment and protection, column widths,
// row heights, hidden rows and columns, window settings, frozen panes,
// protection and defined names. The hidden task sheet "#LumoData#" rebuilds
// the workbook's tasks, as in Excel's binary files.
//
// Nothing in the package is trusted. Entry names are only ever looked up,
// never made into paths; every part is unpacked through a bound on the bytes
// it really yields (declared sizes count for nothing), so a zip bomb is
// refused with kErrXlsxTooLarge; XML that declares a document type (and so
// could declare entities) is refused; a missing or damaged part, a
// duplicated entry or sheet give kErrNotXlsxFile; an encrypted workbook
// gives kErrPasswordProtected. A formula we cannot translate keeps the value
// the file stored for it, and cells beyond our grid are left out, both
// counted in the notes as for .xls files.
#pragma once
#include <cstddef>
#include <cstdint>

#include "fileio/xls/xlsread.h"
#include "platform/base/types.h"

struct WorkbookDoc;

// The largest file read (what its parts may unpack to: fileio/xlsx/package.h).
constexpr size_t kXlsxFileMax = size_t(256) << 20;

// Reads a package held in memory into doc. Errors go to the application
// error; what was read before one stays in the workbook.
void LoadXlsxBytes(WorkbookDoc& doc, const uint8_t* data, size_t size, XlsReadNotes* notes = nullptr);

// Reads the file at path (a handheld path). Errors: 11 the file cannot be
// opened, 38 an encrypted workbook, 50 no workbook or a damaged one, 51 too
// much to unpack, and the reader's own.
void WorkbookOpenXlsx(WorkbookDoc& doc, const WCHAR* path, XlsReadNotes* notes = nullptr);
