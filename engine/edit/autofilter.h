// Applying a sheet's autofilter: which data rows of the filter range are
// hidden by the conditions of its columns (the record itself, switching it on
// and off, lives with the sheet). Filtering only hides and shows rows; it
// never changes cells and makes no undo entry. Conditions of different
// columns combine with AND: a row hidden by one column stays hidden.
#pragma once
#include <cstdint>

#include "engine/model/sheet.h"

// Comparisons of a condition (FilterCriteria comparison 1 and 2).
enum FilterComparison : uint32_t {
    kFilterNone = 0,
    kFilterEqual = 1,
    kFilterNotEqual = 2,
    kFilterGreater = 3,
    kFilterGreaterEqual = 4,
    kFilterLess = 5,
    kFilterLessEqual = 6,
    kFilterBeginsWith = 7,
    kFilterNotBeginsWith = 8,
    kFilterEndsWith = 9,
    kFilterNotEndsWith = 10,
    kFilterContains = 11,
    kFilterNotContains = 12,
};

enum FilterKind : uint32_t {
    kFilterAll = 0,
    kFilterTopBottom = 1,
    kFilterBlanks = 2,
    kFilterNonBlanks = 3,
    kFilterConditions = 4,
};

// Shows every data row of the range (the title row is never hidden), then,
// while the filter is on, applies each column's criteria from left to right.
void AutoFilterApply(Worksheet& sheet);
// Hides the data rows whose cell in `column` (a sheet column inside the
// range) fails that column's criteria. A top/bottom count is limited to the
// rows there are, whatever the record says.
void AutoFilterApplyColumn(Worksheet& sheet, int column);
// One comparison of a cell against a criterion: 1-6 compare the values
// (CompareValues, ignoring case; values of different types order by type
// group), 7-12 the texts, which the caller has put in capitals. 0 matches
// everything, anything else nothing.
bool FilterMatch(const Worksheet& sheet, const CellValue& cellValue, const CellValue& criterionValue,
                 const WCHAR* cellText, const WCHAR* criterionText, uint32_t comparison);
