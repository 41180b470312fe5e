// Defining a name from its formula text and showing it back: the two steps
// of the names table that need the compiler and the formula printer.
#pragma once
#include <cstdint>

#include "engine/model/names.h"

// Compiles text in formula mode against the active cell of the active sheet
// and stores it under name in the scope `sheet` (the workbook or a sheet),
// replacing the entry of that name in any letter case of that scope. Returns
// the index, or -1 with the compiler's error recorded when the text does not
// compile (the table is then unchanged).
int32_t DefineName(NameArray& names, const WCHAR* name, const WCHAR* text, int32_t sheet = kWorkbookScope);
// The name's formula as text shown from the active cell of the active sheet;
// out holds 1000 characters. Empty for a name without a program.
void NameToText(const NameArray& names, int32_t index, WCHAR* out);

// A sheet's print area is written to files as a built-in name of that sheet
// whose program is one absolute range of the sheet. The program for `range`
// of sheet `sheet` (null, kErrOutOfMemory recorded, when memory runs out).
uint8_t* NewSheetRangeProgram(int32_t sheet, const CellRange& range);
// Whether `program` is such a program, for sheet `sheet`; its range in out.
// A cell reads as a range of one cell.
bool ProgramIsSheetRange(const uint8_t* program, int32_t sheet, CellRange& out);
// After reading a file: each built-in Print_Area name of one sheet that is
// such a program becomes that sheet's print area, and its program goes (the
// entry stays: programs call names by their place).
void TakePrintAreas(WorkbookDoc& doc);
// For writing: the print area of sheet `sheet` when it has one, as such a
// program (null otherwise, or when memory runs out).
uint8_t* PrintAreaProgram(const WorkbookDoc& doc, int32_t sheet);
