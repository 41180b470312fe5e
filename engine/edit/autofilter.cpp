/*
 * Hides the data rows of a sheet's autofilter range that fail a column's criteria. AutoFilterApply
 * clears the hidden flag on the stored data rows, then, while the filter is on, runs
 * AutoFilterApplyColumn for each column of the range. Each column's criteria kind picks
 * top/bottom, blank, non-blank or condition handling. Conditions are parsed into values with
 * ParseCellInput and each row is tested through FilterMatch. No step shows a row again, so a row
 * any column hides stays hidden.
 */
#include "engine/edit/autofilter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/text/cellinput.h"
#include "engine/text/compare.h"
#include "engine/model/value.h"
#include "engine/text/valuetext.h"
#include "platform/base/text.h"

namespace {

// The data rows of the range, clamped to the grid: the title row excluded.
bool DataRows(const AutoFilter& f, int& first, int& last) {
    // row1 + 1 skips the title row: a range of rows 4..10 gives data rows 5..10, and row2 is cut
    // at kLastRow.
    first = f.range.row1 + 1 < 0 ? 0 : f.range.row1 + 1;
    last = f.range.row2 > kLastRow ? kLastRow : f.range.row2;
    return first <= last;
}

void Hide(Worksheet& sheet, int row) { SheetSetRowHidden(sheet, row, true); }

// A row with no stored result reads as the empty value, so a missing cell and an empty one behave
// alike.
const CellValue& CellResult(const Worksheet& sheet, int column, int row) {
    static const CellValue kEmpty;
    const CellValue* v = SheetCellResultPtr(sheet, column, row);
    return v ? *v : kEmpty;
}

// hideEmpty true hides empty cells (the non-blanks filter); false hides filled ones (the blanks
// filter).
void ApplyEmptiness(Worksheet& sheet, int column, int first, int last, bool hideEmpty) {
    for (int r = first; r <= last; ++r)
        if (CellResult(sheet, column, r).IsEmpty() == hideEmpty) Hide(sheet, r);
}

// Keeps the `count` rows with the largest (top) or smallest values; among
// equal values the row further down wins. This is choosing the best row one
// at a time, as the count says, done with one sort.
void ApplyTopBottom(Worksheet& sheet, int column, int first, int last, const FilterCriteria& c) {
    std::vector<int> candidates;
    for (int r = first; r <= last; ++r)
        if (!CellResult(sheet, column, r).IsEmpty()) candidates.push_back(r);
    // The count is capped at the number of non-empty rows; empty rows are never candidates, so
    // they are always hidden.
    const size_t keep = std::min<size_t>(c.count, candidates.size());
    const bool top = c.top != 0;
    auto better = [&](int a, int b) {
        int cmp = CompareCellsForSort(sheet, column, a, column, b, true);
        if (cmp != 0) return top ? cmp > 0 : cmp < 0;
        // Ties go to the lower row: with count 1 and equal largest values in rows 5 and 8, row 8
        // is kept.
        return a > b;
    };
    // Only the first keep candidates are put in order by better; the rest are never marked chosen
    // and end up hidden.
    std::partial_sort(candidates.begin(), candidates.begin() + ptrdiff_t(keep), candidates.end(), better);
    std::vector<bool> chosen(size_t(last - first + 1), false);
    for (size_t i = 0; i < keep; ++i) chosen[size_t(candidates[i] - first)] = true;
    for (int r = first; r <= last; ++r)
        if (!chosen[size_t(r - first)]) Hide(sheet, r);
}

// A criterion text as the condition reads it: a leading "=" becomes a space,
// so it is never compiled as a formula.
std::u16string CriterionText(const WCHAR* text) {
    std::u16string s = text ? text : u"";
    if (!s.empty() && s[0] == u'=') s[0] = u' ';
    return s;
}

bool IsTextComparison(uint32_t comparison) { return comparison >= kFilterBeginsWith; }

void ApplyConditions(Worksheet& sheet, int column, int first, int last, const FilterCriteria& c) {
    std::u16string text1 = CriterionText(c.text1), text2 = CriterionText(c.text2);
    CellValue value1, value2;
    const CellPos origin{};
    // Comparing against the state before parsing means an error already pending does not stop the
    // filter; only a change during the two parses does, and then no row is hidden.
    const int32_t errorBefore = AppErrorPending();
    // valueOnly is false, so a plain-text criterion keeps its text value instead of becoming
    // empty.
    ParseCellInput(value1, text1.c_str(), origin, nullptr, false);
    ParseCellInput(value2, text2.c_str(), origin, nullptr, false);
    if (AppErrorPending() != errorBefore) {
        ReleaseValue(value1, false);
        ReleaseValue(value2, false);
        return;
    }
    const bool texts = IsTextComparison(c.comparison1) || IsTextComparison(c.comparison2);
    // Both sides of a text comparison are put in capitals, so begins, ends and contains ignore
    // case; the upper-cased texts feed only FilterMatch's text cases.
    if (texts) {
        text1 = ToUpper(text1);
        text2 = ToUpper(text2);
    }
    WCHAR cellText[kCellTextMax] = {};
    for (int r = first; r <= last; ++r) {
        const CellValue& cell = CellResult(sheet, column, r);
        if (texts) {
            SheetCellText(sheet, column, r, cellText);
            CharUpperW(cellText);
        }
        bool m = FilterMatch(sheet, cell, value1, cellText, text1.c_str(), c.comparison1);
        if (c.comparison2 != kFilterNone) {
            // The second condition is tested only when it can change the result: with both (AND)
            // when the first matched, otherwise (OR) when it failed.
            if (c.both ? m : !m) m = FilterMatch(sheet, cell, value2, cellText, text2.c_str(), c.comparison2);
        }
        if (!m) Hide(sheet, r);
    }
    ReleaseValue(value1, false);
    ReleaseValue(value2, false);
}

bool StartsWith(std::u16string_view s, std::u16string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool EndsWith(std::u16string_view s, std::u16string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

bool FilterMatch(const Worksheet& sheet, const CellValue& cellValue, const CellValue& criterionValue,
                 const WCHAR* cellText, const WCHAR* criterionText, uint32_t comparison) {
    const std::u16string_view cell = cellText ? cellText : u"";
    const std::u16string_view criterion = criterionText ? criterionText : u"";
    switch (comparison) {
        case kFilterNone: return true;
        case kFilterEqual: return CompareValues(*sheet.session, &cellValue, &criterionValue, false) == 0;
        case kFilterNotEqual: return CompareValues(*sheet.session, &cellValue, &criterionValue, false) != 0;
        case kFilterGreater: return CompareValues(*sheet.session, &cellValue, &criterionValue, false) > 0;
        case kFilterGreaterEqual: return CompareValues(*sheet.session, &cellValue, &criterionValue, false) >= 0;
        case kFilterLess: return CompareValues(*sheet.session, &cellValue, &criterionValue, false) < 0;
        case kFilterLessEqual: return CompareValues(*sheet.session, &cellValue, &criterionValue, false) <= 0;
        case kFilterBeginsWith: return StartsWith(cell, criterion);
        case kFilterNotBeginsWith: return !StartsWith(cell, criterion);
        case kFilterEndsWith: return EndsWith(cell, criterion);
        case kFilterNotEndsWith: return !EndsWith(cell, criterion);
        // An empty criterion is found at position 0, so Contains matches every cell and
        // NotContains matches none.
        case kFilterContains: return cell.find(criterion) != std::u16string_view::npos;
        case kFilterNotContains: return cell.find(criterion) == std::u16string_view::npos;
        default: return false;
    }
}

void AutoFilterApplyColumn(Worksheet& sheet, int column) {
    const AutoFilter& f = sheet.filter;
    const int32_t slot = column - f.range.col1;
    // slot is the column's offset from the range's left edge; a column outside the criteria array
    // or the grid does nothing.
    if (!f.criteria.InRange(slot) || column < 0 || column > kLastColumn) return;
    int first, last;
    if (!DataRows(f, first, last)) return;
    const FilterCriteria& c = f.criteria[slot];
    switch (c.kind) {
        case kFilterTopBottom: ApplyTopBottom(sheet, column, first, last, c); break;
        case kFilterBlanks: ApplyEmptiness(sheet, column, first, last, false); break;
        case kFilterNonBlanks: ApplyEmptiness(sheet, column, first, last, true); break;
        case kFilterConditions: ApplyConditions(sheet, column, first, last, c); break;
        default: break;
    }
}

void AutoFilterApply(Worksheet& sheet) {
    int first, last;
    if (!DataRows(sheet.filter, first, last)) return;
    for (int r = first; r <= last; ++r)
        if (RowRecord* rec = SheetRowRecord(sheet, r)) rec->flags = uint16_t(rec->flags & ~kRowHidden);
    if (!sheet.filter.on) return;
    for (int c = sheet.filter.range.col1; c <= sheet.filter.range.col2; ++c) AutoFilterApplyColumn(sheet, c);
}
