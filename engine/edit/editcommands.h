// The editing commands as undoable entries: each writes its redo and undo
// programs with the command records and hands both to UndoAdd, which runs
// the redo program; the model changes only through that run. The
// application's menu commands call these after their dialogs; sheet-eval
// calls them directly. Each works on the active sheet and its selection, as
// the commands do, and reports failures in the application error.
#pragma once
#include "engine/model/style.h"
#include "engine/edit/undo.h"

// Stores typed text into a cell as "Typing in B7": parsed as cell input (a
// leading "=" makes a formula) unless the style's number format is text.
// style is the cell's style as the caller prepared it; a typed date or
// percentage may change its number format. False when the text does not
// compile: the cell and the history stay as they were.
bool RecordCellEntry(UndoHistory& history, int column, int row, const WCHAR* text, CellStyle style);

// Inserts (deletes) as many whole rows or columns as the selection spans; the
// undo program comes from the journal the reference adjustment fills.
void RecordInsertCells(UndoHistory& history, bool columns);
void RecordDeleteCells(UndoHistory& history, bool columns);
// Fill Right / Fill Down over the selection.
void RecordFill(UndoHistory& history, bool down, bool continueLists);
// Fill Series over the selection with the options' kind, unit, step and
// stop (an Autofill kind is Fill Right or Fill Down instead: not here).
struct SeriesOptions;
void RecordFillSeries(UndoHistory& history, const SeriesOptions& options);
// Sorts the selection by the engine's sort options.
void RecordSort(UndoHistory& history);
// Clear all (0), contents (1) or formats (2) of the selection.
void RecordClear(UndoHistory& history, int mode);
// Cut: the selection cleared whole, undone as "Cut".
void RecordCut(UndoHistory& history);
// Format Cells: the style and font fields the masks select, applied to the
// selection; rows are refitted when a font field changed.
void RecordFormat(UndoHistory& history, const CellStyle& style, const StyleMask& mask, const FontRec& font,
                  const FontMask& fontMask);
// Bold, Italic, Underline: on over the whole selection unless every cell has
// it already.
enum class FontToggle { Bold, Italic, Underline };
void RecordFontToggle(UndoHistory& history, FontToggle which);
// The alignment buttons (1 left, 2 center, 3 right): that horizontal
// alignment over the selection, or General when every cell has it already.
void RecordAlignment(UndoHistory& history, int alignment);

// Row heights, column widths and their visibility, one undo entry each.
// forSelection: the menu means every selected row (column); without it the
// pen means one row or column, which still brings along the selected whole
// rows (columns) it lies in. Height in twips, width in 1/256 of a character.
// Hiding every row or column, or a zero size everywhere, records nothing.
void RecordRowHeight(UndoHistory& history, int row, int twips, bool forSelection);
void RecordRowsHidden(UndoHistory& history, int row, bool hide, bool forSelection);
void RecordAutofitRow(UndoHistory& history, int row, bool forSelection);
void RecordColumnWidth(UndoHistory& history, int column, int width, bool forSelection);
void RecordColumnsHidden(UndoHistory& history, int column, bool hide, bool forSelection);
// Many columns are fitted in one pass over the rows.
void RecordAutofitColumn(UndoHistory& history, int column, bool forSelection);
