/*
 * Carries out Fill Right, Fill Down and Fill Series over the selection of a worksheet. A plain
 * fill copies the first cell of each line across the line, re-basing formulas. With lists on, a
 * first cell that holds an item of a custom list is continued with the items that follow it. The
 * host supplies custom lists as strings of items, each item ending in a comma. A series fill steps
 * a number or a date from cell to cell.
 */
#include "engine/edit/fill.h"

#include <cmath>

#include "engine/model/apperror.h"
#include "engine/text/datetime.h"
#include "engine/model/host.h"
#include "engine/formula/recalc.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"

namespace {

// Days between the calendar's day 0 and serial 0, for the day of the week.
constexpr int64_t kWeekdayOffset = 693958;
// Day-of-week numbers as used below, counting Sunday as 0.
constexpr int kSaturday = 6;
constexpr int kSunday = 0;

// The comparison ignores case, and the lengths must match exactly, so "Mo" does not match "Mon".
bool ItemEquals(const WCHAR* item, int length, const WCHAR* text) {
    return int(wcslen(text)) == length && _wcsnicmp(item, text, size_t(length)) == 0;
}

// Stores `first` (a copy with its effective style) re-based into the cell;
// false when the cell cannot be made (kErrOutOfMemory).
bool CopyInto(Worksheet& sheet, const CellRecord& first, int column, int row) {
    // The cell's old value is released before the re-based copy replaces it.
    CellRecord* cell = SheetEnsureCell(sheet, column, row);
    if (!cell) {
        SetAppError(kErrOutOfMemory);
        return false;
    }
    ReleaseValue(cell->value, true);
    CopyFormulaCell(first, *cell, sheet.index, column, row, true);
    return true;
}

void StoreText(Worksheet& sheet, int column, int row, const std::u16string& text, int16_t style) {
    CellRecord cell;
    SetTextValue(cell.value, text.c_str());
    cell.style = style;
    SheetStoreCell(sheet, column, row, cell);
}

// A list cursor just past the item the first cell holds; -1 when the cell
// holds no item of a custom list.
int ListCursorAfter(const CellRecord& first, int& list) {
    // Only a text cell can start a list. The cursor returned points past the matched item, so the
    // fill continues with the next one.
    if (first.value.Type() != kValueText) return -1;
    int position = 0;
    if (!FindCustomListItem(ValueText(first.value), list, position)) return -1;
    std::u16string skipped;
    NextCustomListItem(Host().CustomList(list), position, skipped);
    return position;
}

// Fills one line (a row for right, a column for down) from its first cell
// across `count` further cells; cell(i) gives the i-th cell's position.
template <class CellAt>
bool FillLine(Worksheet& sheet, const CellRecord& first, int count, bool useLists, CellAt cellAt) {
    // A cursor of 0 or more means list mode. In list mode each cell gets the next item as text
    // with the first cell's style. A cell whose item cannot be read is left as it is. In copy
    // mode, a failed copy ends the fill.
    int list = 0;
    int cursor = useLists ? ListCursorAfter(first, list) : -1;
    for (int i = 1; i <= count; ++i) {
        int column, row;
        cellAt(i, column, row);
        if (cursor >= 0) {
            std::u16string item;
            if (NextCustomListItem(Host().CustomList(list), cursor, item))
                StoreText(sheet, column, row, item, first.style);
            continue;
        }
        if (!CopyInto(sheet, first, column, row)) return false;
    }
    return true;
}

// The conversion truncates toward zero.
int64_t WholeDays(double serial) { return int64_t(serial); }

}  // namespace

// Searches the host's lists in order and returns the first case-insensitive match. position is the
// offset where the item starts: in "Mon,Tue," the item "Tue" starts at 4. Text after the last
// comma is not an item, and a null list is skipped.
bool FindCustomListItem(const WCHAR* text, int& list, int& position) {
    if (!text) return false;
    const int lists = Host().CustomListCount();
    for (int n = 0; n < lists; ++n) {
        const WCHAR* items = Host().CustomList(n);
        if (!items) continue;
        for (int start = 0; items[start];) {
            const WCHAR* comma = wcschr(items + start, u',');
            if (!comma) break;  // what follows the last "," is no item
            const int length = int(comma - (items + start));
            if (ItemEquals(items + start, length, text)) {
                list = n;
                position = start;
                return true;
            }
            start += length + 1;
        }
    }
    return false;
}

// Reads the item at cursor and moves the cursor past its comma. At the end the cursor wraps to 0.
// For example, with "Mon,Tue," and cursor 4, the call gives "Tue" and cursor 8. The next call
// wraps and gives "Mon". A list with no comma left yields false.
bool NextCustomListItem(const WCHAR* list, int& cursor, std::u16string& item) {
    if (!list || cursor < 0) return false;
    if (!list[cursor]) cursor = 0;
    const WCHAR* comma = wcschr(list + cursor, u',');
    if (!comma) return false;
    item.assign(list + cursor, comma);
    cursor = int(comma - list) + 1;
    return true;
}

void FillSelection(Worksheet& sheet, bool down, bool useLists) {
    const CellRange r = sheet.selection.range;
    // A selection that reaches outside the sheet fills nothing.
    if (r.row1 < 0 || r.col1 < 0 || r.row2 > kLastRow || r.col2 > kLastColumn) return;
    if (!down) {
        for (int row = r.row1; row <= r.row2; ++row) {
            CellRecord first;
            SheetCopyCellWithStyle(sheet, r.col1, row, first);
            if (!FillLine(sheet, first, r.col2 - r.col1, useLists,
                          [&](int i, int& c, int& rr) { c = r.col1 + i, rr = row; }))
                return;
        }
        return;
    }
    for (int column = r.col1; column <= r.col2; ++column) {
        CellRecord first;
        SheetCopyCellWithStyle(sheet, column, r.row1, first);
        // Only the top cell of each selected column is checked. Cells past the sheet's last used
        // row are covered by the column style. A negative top style counts as style 0 for the
        // column.
        if (IsWholeColumns(r) && first.value.IsEmpty()) {
            // An empty top cell of whole columns: the column takes its
            // style, and only cells that differ from it are filled.
            SetColumnsStyle(sheet.columns, uint16_t(column), uint16_t(column), first.style < 0 ? 0 : first.style);
            const int last = SheetLastRowIndex(sheet);
            for (int row = r.row1 + 1; row <= last; ++row) {
                if (!SheetCellHasValue(sheet, column, row) && SheetCellStyle(sheet, column, row) == first.style)
                    continue;
                if (!CopyInto(sheet, first, column, row)) return;
            }
            continue;
        }
        if (!FillLine(sheet, first, r.row2 - r.row1, useLists,
                      [&](int i, int& c, int& rr) { c = column, rr = r.row1 + i; }))
            return;
    }
}

// stop starts true, so a value the options cannot step ends the series. A formula is stepped from
// its cached result when that result is a number or date; otherwise it counts as empty. A linear
// series adds the step and a growth series multiplies by it. For a date series the step is taken
// in the chosen unit. False only when a month or year step cannot form a date; the date then stays
// as it was.
bool FillSeriesStep(const SeriesOptions& o, CellValue& value, bool& stop) {
    stop = true;
    if (value.Type() == kValueFormula) {
        const FormulaRec* rec = value.Formula();
        const CellValue result = rec ? rec->result : CellValue{};
        value = result.Type() == kValueNumber || result.Type() == kValueDate ? result : CellValue{};
    }
    if (value.Type() == kValueNumber) {
        double x = value.Number();
        if (o.type == kSeriesLinear) x += o.step;
        else if (o.type == kSeriesGrowth) x *= o.step;
        else return true;
        value.SetNumber(x);
        stop = o.stopGiven && x > o.stopValue;
        return true;
    }
    if (value.Type() == kValueDate) {
        if (o.type != kSeriesDate) return true;
        double serial = value.Number();
        bool formed = true;
        switch (o.dateUnit) {
            case kUnitDay: serial += o.step; break;
            case kUnitWeekday: {
                serial += o.step;
                // The double modulo keeps the weekday in 0..6 for negative serials too. A step
                // landing on Saturday moves two days and one landing on Sunday moves one day, both
                // ending on Monday.
                const int64_t day = ((WholeDays(serial) + kWeekdayOffset) % 7 + 7) % 7;
                if (day == kSaturday) serial += 2;
                else if (day == kSunday) serial += 1;
                break;
            }
            case kUnitMonth:
            case kUnitYear: {
                SYSTEMTIME st{};
                double next = serial;
                formed = SerialToDate(serial, st);
                if (formed) {
                    int64_t year = st.wYear, month = st.wMonth;
                    if (o.dateUnit == kUnitMonth) {
                        // The step counts as an unsigned whole number of months.
                        month += int64_t(uint32_t(ClampToInt<int64_t>(o.step)));
                        // The month is carried into the year. Month 11 stepped by 3 gives month
                        // 14, which becomes month 2 of the next year.
                        year += (month - 1) / 12;
                        month = (month - 1) % 12 + 1;
                    } else {
                        year += ClampToInt<int32_t>(o.step);
                    }
                    // A year outside 0..9999, or a day that DateToSerial rejects, leaves formed
                    // false, and the old serial is kept.
                    formed = year >= 0 && year <= 9999 &&
                             DateToSerial(int32_t(year), int32_t(month), st.wDay, st.wHour, st.wMinute, st.wSecond,
                                          next, true);
                }
                if (formed) serial = next;
                break;
            }
            default: break;
        }
        value.SetDate(serial);
        stop = o.stopGiven && serial > o.stopValue;
        return formed;
    }
    // Any other value, such as text or empty, becomes empty, and stop stays true.
    value = CellValue{};
    return true;
}

// Each line is stepped from its first cell, and each value builds on the one before it. Once stop
// is set, the rest of the line keeps its contents. The step's return value is not checked, and an
// unformed date is written unchanged. Each stored cell takes the first cell's style.
void FillSeries(Worksheet& sheet, const SeriesOptions& o) {
    const CellRange r = sheet.selection.range;
    if (r.row1 < 0 || r.col1 < 0 || r.row2 > kLastRow || r.col2 > kLastColumn) return;
    const int lines = o.byColumns ? r.col2 - r.col1 + 1 : r.row2 - r.row1 + 1;
    const int length = o.byColumns ? r.row2 - r.row1 : r.col2 - r.col1;
    for (int line = 0; line < lines; ++line) {
        const int startColumn = o.byColumns ? r.col1 + line : r.col1;
        const int startRow = o.byColumns ? r.row1 : r.row1 + line;
        CellRecord start;
        SheetCopyCellWithStyle(sheet, startColumn, startRow, start);
        CellValue value = start.value;  // numbers and dates only ever stored: no references
        for (int i = 1; i <= length; ++i) {
            const int column = o.byColumns ? startColumn : startColumn + i;
            const int row = o.byColumns ? startRow + i : startRow;
            CellRecord* cell = SheetEnsureCell(sheet, column, row);
            if (!cell) {
                SetAppError(kErrOutOfMemory);
                return;
            }
            bool stop = false;
            FillSeriesStep(o, value, stop);
            if (stop) break;
            ReleaseValue(cell->value, true);
            cell->value = value;
            cell->style = start.style;
        }
    }
}
