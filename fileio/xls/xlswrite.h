// The Excel writer: the workbook as an Excel 5.0/95 workbook, one BIFF5
// stream "Book" in a compound file. The workbook's own tasks travel in the
// task sheet "#LumoData#" (fileio/xls/tasksheet.h), the last sheet of the stream.
//
// Globals, in order: BOF, WRITEACCESS, CODEPAGE, EXTERNCOUNT and one
// EXTERNSHEET per sheet, NAME per defined name, WINDOWPROTECT, PROTECT,
// PASSWORD, WINDOW1, DATEMODE, FONT (all but the fifth: Excel has no font 4),
// FORMAT, XF, STYLE, BOUNDSHEET per sheet (positions patched in later), EOF.
// Per sheet: BOF, INDEX, DEFAULTROWHEIGHT, COUNTRY, PROTECT, EXTERNCOUNT and
// EXTERNSHEETs, DEFCOLWIDTH, COLINFO, DIMENSIONS, ROW blocks each followed by
// their cells, WINDOW2, SELECTION, SCL, PANE, EOF.
//
// Styles: a workbook that came from Excel with its standard style XFs keeps
// its styles as XFs 0 on; any other gets 16 fixed XFs first and style s >= 1
// becomes XF s + 15 (style 0 is XF 0).
//
// Texts are written in the workbook's code page: characters it cannot hold
// are lost.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/base/types.h"

struct SaveContext;
struct CellPos;
struct WorkbookDoc;

// Own number format -> Excel format index.
uint16_t XlsFormatIndex(int32_t ownFormat);

// Writes the globals and every sheet into context.stream. Errors go to the
// application error.
void SaveXls(WorkbookDoc& doc, SaveContext& context);

// The compound file at path (a handheld path), written beside it under a
// temporary name and renamed into place once committed (SaveThroughTemporary),
// so that a failed save leaves the old file as it was. Errors: 11 the file cannot be created (no
// folder is made for it), 14 a write failed, 48 the medium is full.
void WorkbookSaveXls(WorkbookDoc& doc, const WCHAR* path);

// How many formulas SaveXls writes as their values: those BIFF5 cannot
// express (a function it has no number for) or that outgrow a record;
// `first` gets the first of them (FormulasWrittenAsValues).
int32_t XlsFormulasAsValues(const WorkbookDoc& doc, std::vector<CellPos>* first = nullptr);
