// The .xlsx writer: the workbook as an Office Open XML package, its parts
// written directly (a zip made in memory with libzip, saved through a
// temporary file): the workbook with its sheets, defined names, protection
// and active sheet; the styles (number formats, fonts, fills, borders,
// alignment, protection; colours by palette index); shared strings; and per
// sheet its view (zoom, frozen panes, selection, what shows), column widths,
// row heights, hidden rows and columns, and the cells with their formulas
// (in Excel's grammar, through the BIFF tokens) and cached results. The
// workbook's own tasks travel in a hidden task sheet "#LumoData#", as in the
// Excel binary files.
//
// A formula Excel's grammar cannot say (a reference to deleted cells) is
// written as its cached value.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/base/types.h"

struct WorkbookDoc;

// The package's bytes; false, with the error recorded, when it cannot be made.
bool SaveXlsxBytes(WorkbookDoc& doc, std::vector<uint8_t>& out);

// Saves to path (a handheld path) through a temporary file. Errors: 10 the
// file cannot be made, 14 a write failed, 48 the medium is full.
void WorkbookSaveXlsx(WorkbookDoc& doc, const WCHAR* path);
