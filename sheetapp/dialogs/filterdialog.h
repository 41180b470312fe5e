// The autofilter as the user works it: the Filter command that switches it
// on over the data around the selection and off again, the drop-down buttons
// in the filter's header row, and the Filter - Show Rows dialog that sets
// one column's criteria. Filtering changes no cell and makes no undo entry;
// which rows a criteria record hides is the engine's (engine/edit/autofilter.h).
#pragma once
#include <cstdint>

#include "engine/model/value.h"
#include "platform/user/user.h"

struct View;

// No data around the active cell for a data command (kErrNoData).

// The range a data command works on: a selection of more than one cell, its
// last row cut to the sheet's last row (never above its first row); for a
// single cell, the table around it in its current region: the region cut at
// the empty column (then row) on either side, so that a table beside it is
// left out. False when the cell has no region.
bool DataCommandRange(const View& view, CellRange& out);
// Tools > Filter: on over DataCommandRange (kErrNoData without one), or off,
// showing every row of the range again. Nothing while protected.
void ToggleAutoFilter(View& view);

// The Filter - Show Rows dialog for a sheet column of the filter; after OK
// the whole filter is applied again.
void FilterColumnCommand(View& view, int column);

// The Top count as the dialog reads it: 10 for a text that is not a number,
// else the number limited to 1..100.
uint32_t FilterCountFromText(const WCHAR* text);
