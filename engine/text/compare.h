// The one comparison of cell values that sorting, lookups, the database
// functions and the autofilter share, and sorting the selection by up to
// three keys (the options live in the session's settings).
//
// Values of different types order by type group whatever their payloads:
// numbers < dates < texts < booleans < errors < empty.
#pragma once
#include <cstdint>

#include "engine/model/value.h"

struct Worksheet;

// Negative when a orders before b, 0 when equal, positive after; null
// pointers order after everything. Texts compare ordinally with caseSensitive,
// else with each unit folded to lower case; the text result is the
// comparison's own value, and two errors give a's code minus b's. The values
// are of the session's workbook: their texts are its pool's.
int CompareValues(const Session& session, const CellValue* a, const CellValue* b, bool caseSensitive);
// Two cells of a sheet for sorting (texts by the sort options' case flag,
// the options of the sheet's session, as the sorting below reads them):
// empty cells, stored or not, sort after all others in both directions.
int CompareCellsForSort(const Worksheet& sheet, int col1, int row1, int col2, int row2, bool ascending);
// Sorts the sheet's selection range as the sort options say. The caller
// recalculates afterwards.
void SortRange(Worksheet& sheet);
// Whether line a (a row, or a column when sorting left to right) must move
// after line b; first and last bound the lines' perpendicular extent.
bool SortNeedsSwap(const Worksheet& sheet, int a, int b, int first, int last);
// Exchange two cells, two rows over columns col1..col2, two columns over rows
// row1..row2. Values move without being copied or re-chained; a formula's
// origin follows it, so its relative references resolve from the new cell.
void SortSwapCells(Worksheet& sheet, int colA, int rowA, int colB, int rowB);
void SortSwapRows(Worksheet& sheet, int col1, int col2, int rowA, int rowB);
void SortSwapColumns(Worksheet& sheet, int row1, int row2, int colA, int colB);
