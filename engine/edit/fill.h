// Filling the selection: copying each row's (column's) first cell over the
// rest of it, continuing the user's custom lists, and series of numbers and
// dates. The internal commands kCmdFillRight, kCmdFillDown and kCmdFillSeries
// run these.
#pragma once
#include <cstdint>
#include <string>

#include "engine/model/sheet.h"

// Custom lists are texts of items each followed by ",". Finds the first item
// equal to text ignoring case in the host's lists: the list and the position
// of the item's first character.
bool FindCustomListItem(const WCHAR* text, int& list, int& position);
// The item at cursor (up to its ","), the cursor moving past it; a cursor
// at the list's end first goes back to its start. False when no "," follows.
bool NextCustomListItem(const WCHAR* list, int& cursor, std::u16string& item);

// Fills the sheet's selection: right copies each row's first cell
// over the row, down each column's top cell down the column. A formula is
// re-based on every cell it lands in. With useLists, a text that is an item
// of a custom list is continued with the list's next items instead.
void FillSelection(Worksheet& sheet, bool down, bool useLists);

enum SeriesType : int32_t {
    kSeriesLinear = 0,
    kSeriesGrowth = 1,
    kSeriesDate = 2,
    kSeriesAutofill = 3,
};
enum SeriesDateUnit : int32_t {
    kUnitDay = 0,
    kUnitWeekday = 1,
    kUnitMonth = 2,
    kUnitYear = 3,
};

struct SeriesOptions {
    bool stopGiven = false;
    double stopValue = 0;
    double step = 1;
    int32_t dateUnit = kUnitDay;
    int32_t type = kSeriesLinear;
    bool byColumns = false;
};

// The next value of a series. stop is set when the series ends at this value
// (past the stop value, or a value a series cannot continue). Returns false
// only when a month or year step meets a day the month lacks: the value
// stays as it was.
bool FillSeriesStep(const SeriesOptions& options, CellValue& value, bool& stop);
// Fills a series over the sheet's selection, from the first cell of
// each column (byColumns) or row.
void FillSeries(Worksheet& sheet, const SeriesOptions& options);
