// The Format page of Format Cells: its entry points, the sample texts it
// lists the workbook's number formats by, and the date patterns of its Date &
// Time Format dialog.
#pragma once
#include <cstdint>
#include <string>

#include "platform/base/types.h"
#include "platform/user/user.h"
#include "sheetapp/dialogs/formatcells_run.h"

// The Format page.
void InitNumberPage(FormatCellsRun& run, HWND page);
void NumberPageCommand(FormatCellsRun& run, HWND page, int control, int code);
void ApplyNumberPage(FormatCellsRun& run, HWND page);

// The text the Format page lists for a number format of the open workbook:
// "General" for format 0, "Text" for a text format, 1000 (10 for a
// percentage) and its negation joined by "/" for other number formats, and
// the sample moment 23 May 1999 15:45:10 for date/time formats.
std::u16string NumberFormatSampleText(int32_t index);

// The date part of the Date & Time Format dialog: three parts, each one of
// "d", "M", "MMM", "yy", "yyyy" or empty, with a separator text after the
// first and the second.
struct DatePatternParts {
    std::u16string part[3];
    std::u16string separator[2];
};
// Reads a date pattern: each part the longest token its text starts with,
// each separator the one character after a part that is not d, M or y.
DatePatternParts SplitDatePattern(const WCHAR* pattern);
// The parts begin with three different letters; an empty part counts as one
// of them, so at most one may be empty.
bool DatePartsValid(const DatePatternParts& parts);
// part 1, separator 1, part 2, separator 2, part 3; each separator cut to
// 9 characters.
std::u16string JoinDatePattern(const DatePatternParts& parts);
