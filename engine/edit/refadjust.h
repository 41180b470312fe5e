// Reference adjustment: inserting or deleting rows or columns and moving a
// block of cells change where cells live, so every formula that refers to
// moved cells, or moved itself, is rewritten to mean the same cells;
// references to cells that are gone become deleted references ("!!Ref").
//
// All three operations are one: a block of cells moved from a source range
// to a destination. A reference into the source follows the block; a
// reference into the destination (cells overwritten) or to cells that left
// the sheet becomes deleted; a formula that moves keeps its relative
// references pointing at the cells they named. References over several
// sheets are not rewritten.
//
// While a formula is rewritten the first time, a record that puts it back
// as it was goes into the undo journal (when one is set), and its program is
// unshared from the other formulas using it.
#pragma once
#include <cstdint>

#include "engine/model/value.h"

struct Worksheet;

// Rewrites the formulas of the recalculation chain of the sheet's session for
// a block of `sheet` (the active one) that moved from `source` to the cell
// `destination` (same size).
// Nothing happens when skip is not zero (a block moved to another sheet).
// moveMode is set for a moved block (whose cells are already in place), clear
// for inserts and deletes. `lost`, when given, are cells that left the sheet
// (deleted, or pushed past its edge): references to them become deleted too.
void AdjustRefsForShift(Worksheet& sheet, const CellPos& destination, const CellRange& source, int32_t skip,
                        bool moveMode, const CellRange* lost = nullptr);
// Inserts as many whole rows (columns) as the sheet's selection spans, at its
// first row (column). Cells pushed past the sheet's edge are released.
void InsertRowsOrColumns(Worksheet& sheet, bool columns);
// Deletes the selection's whole rows (columns) of the sheet.
void DeleteRowsOrColumns(Worksheet& sheet, bool columns);
