// Format Cells: the property sheet through which the selection's number
// format, alignment, font, fill colour, borders and protection are changed.
//
// The command reads the selection's common format into a FormatPageState
// (-1 wherever the cells differ), the five pages (Format, Align, Font,
// Border, Protect) edit it, and OK turns what differs from the start into
// one undoable "Format Cells" command of the engine. Number formats made
// with New... or removed with Delete on the Format page change the
// workbook's table at once and stay even when the sheet is cancelled.
#pragma once
#include <cstdint>

struct View;

// The pages in tab order; formatCellsPage holds one of them.
enum FormatCellsPage {
    kFormatPageNumber = 0,
    kFormatPageAlign = 1,
    kFormatPageFont = 2,
    kFormatPageBorder = 3,
    kFormatPageProtect = 4,
    kFormatPageCount = 5,
};

// The menu command: the sheet over the active sheet's selection and, when
// OK changed something, the "Format Cells" command run through the undo
// history. Does nothing while the workbook or the sheet is protected. The
// sheet opens on `startPage` and leaves there the page it was left on.
void FormatCellsCommand(View& view, uint16_t& startPage);
