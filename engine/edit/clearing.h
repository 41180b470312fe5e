// The three ways of clearing a range, shared by the Clear commands, paste and
// tasks: everything (values and formats), formats only, values only. Whole
// rows and whole columns also lose their row and column formats, and cells
// that would inherit a format from outside the range after clearing get an
// explicit default style.
#pragma once
#include "engine/model/sheet.h"

// When the range covers whole columns, they get the default ColumnInfo; when
// it covers whole rows, every stored row of it gets no style, no flags and
// the sheet's default height.
void SheetResetWholeRowsColumns(Worksheet& sheet, const CellRange& range);
// SheetResetWholeRowsColumns, then every used cell of the range becomes
// empty with no style of its own.
void SheetEraseRange(Worksheet& sheet, const CellRange& range);
// Values and formats go; cells that would now show a row or column style
// from outside the range get style 0.
void SheetClearAll(Worksheet& sheet, const CellRange& range);
// Formats go, values (formulas with their results) stay.
void SheetClearFormats(Worksheet& sheet, const CellRange& range);
// Values go, each cell's own style stays.
void SheetClearContents(Worksheet& sheet, const CellRange& range);

// Clear commands' modes.
enum ClearMode : int {
    kClearAll = 0,
    kClearContents = 1,
    kClearFormats = 2,
};
