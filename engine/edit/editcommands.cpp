/*
 * Turns each editing command into a pair of command programs: a redo program that performs the
 * command and an undo program that reverses it. Most commands record a snapshot of the selection
 * as their undo. Insert and delete instead build their undo in a journal that the reference
 * adjustment extends while the redo program runs. Row and column commands first select their
 * sheet, then write one record per affected row or column. The undo program gets the old value and
 * the redo program gets the new one. The model changes only when UndoAdd runs the redo program.
 */
#include "engine/edit/editcommands.h"

#include <algorithm>
#include <string>

#include "engine/model/apperror.h"
#include "engine/edit/autofit.h"
#include "engine/model/bytecode.h"
#include "engine/text/cellinput.h"
#include "engine/formula/cmdstream.h"
#include "engine/edit/context.h"
#include "engine/edit/fill.h"
#include "engine/formula/functable.h"
#include "engine/model/reference.h"
#include "engine/model/strings.h"
#include "engine/edit/stylestream.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

namespace {

// Writes the value as a 16-bit operand, so anything outside 0..65535 keeps only its low 16 bits.
void WriteSmall(CommandStream& s, int v) { WriteOpU16(s, kOpSmallInt, uint16_t(v)); }

// Finishes both streams and hands the programs to the history, which runs
// the redo program.
void Record(UndoHistory& history, CommandStream& redo, CommandStream& undo, UINT description) {
    uint8_t* redoProgram = FinishCommandStream(redo);
    uint8_t* undoProgram = FinishCommandStream(undo);
    UndoAdd(history, redoProgram, undoProgram, EngineString(description).c_str(), true);
}

// A structural command: the journal already holds the records the command
// wrote; the reference adjustment appends to it while the redo program runs.
void RecordJournaled(UndoHistory& history, CommandStream& redo, CommandStream& journal, UINT description) {
    uint8_t* redoProgram = FinishCommandStream(redo);
    // The journal is installed only while UndoAdd runs the redo program. kUndoFromJournal tells
    // the history to take its undo program from what the journal holds by then. The journal is
    // cleared afterwards so that nothing writes into this local stream once it is gone.
    SetUndoJournal(&journal);
    UndoAdd(history, redoProgram, kUndoFromJournal, EngineString(description).c_str(), true);
    SetUndoJournal(nullptr);
}

// The active sheet of the history's session.
Worksheet* Active(const UndoHistory& history) { return ActiveSheetOf(*history.session); }

// Undo and redo of a change to the selection's contents: the snapshot, and
// the selection record with the command's own records.
void WriteSnapshotUndo(CommandStream& undo, bool refit, bool recalc) {
    // The snapshot restores the contents first; the row refit and the recalculation then run on
    // the restored cells.
    WriteSelectionSnapshot(undo);
    if (refit) WriteFunctionCall(undo, kCmdAutofitRows);
    if (recalc) WriteFunctionCall(undo, kCmdRecalcAll);
}

}  // namespace

// Returns false without recording when there is no document or sheet, or when the cell lies
// outside the sheet. A null text counts as empty. A number-format index outside the workbook's
// table is treated as a plain number format. The undo program rewrites the old cell's style and
// value. The redo program writes the new ones; both then recalculate, and both refit rows when the
// new style wraps.
bool RecordCellEntry(UndoHistory& history, int column, int row, const WCHAR* text, CellStyle style) {
    Session& session = *history.session;
    WorkbookDoc* doc = session.document;
    Worksheet* sheet = Active(history);
    if (!doc || !sheet || column < 0 || column > kLastColumn || row < 0 || row > kLastRow) return false;
    if (!text) text = u"";
    const int32_t formatIndex = StyleNumberFormat(style);
    const uint32_t kind =
        doc->numberFormats.InRange(formatIndex) ? doc->numberFormats[formatIndex].kind : kFormatNumber;

    CellValue value;
    int32_t suggested = -1;
    if (kind == kFormatText) {
        SetTextValue(session, value, text);
    } else {
        // CellPos takes its fields in the order row, column, sheet.
        const CellPos origin{int16_t(row), int16_t(column), int16_t(sheet->index)};
        ParseCellInput(session, value, text, origin, &suggested, false);
        // A failed parse releases the half-built value and returns before anything is recorded, so
        // the cell and the history stay as they were.
        if (AppErrorPending()) {
            ReleaseValue(session, value, false);
            return false;
        }
    }
    // The parser's suggested format is used only in two cases. A date is entered into a cell whose
    // format is not date/time, or a number comes with a percent suggestion. Any other suggestion
    // is ignored.
    if (suggested >= 0) {
        if ((value.Type() == kValueDate && kind != kFormatDateTime) ||
            (value.Type() == kValueNumber && suggested == kFmtPercent))
            style.w[1] = uint16_t(suggested);
    }
    const int32_t newStyle = InternStyle(doc->styles, style);

    // oldCopy is a copy of the old cell that the undo program can rewrite.
    CellRecord old, oldCopy;
    SheetCopyCell(*sheet, column, row, old);
    CopyFormulaCell(session, old, oldCopy, sheet->index, column, row, false);

    // The wrap flag comes from the new style, and both programs use it.
    const bool wrap = StyleWrap(StyleAt(doc->styles, newStyle));
    CommandStream redo, undo;
    auto write = [&](CommandStream& s, int styleIndex, const CellValue& v) {
        WriteSelectionRecord(s, sheet, nullptr);
        WriteSmall(s, column);
        WriteSmall(s, row);
        WriteSmall(s, styleIndex);
        WriteValueRecord(s, v);
        WriteFunctionCall(s, kCmdSetCell);
        WriteFunctionCall(s, kCmdRecalcAll);
        if (wrap) WriteFunctionCall(s, kCmdAutofitRows);
    };
    write(undo, oldCopy.style, oldCopy.value);
    write(redo, newStyle, value);

    WCHAR cell[kRefTextMax];
    CellToText(PackedCell{uint16_t(row), uint16_t(column)}, cell, false);
    const std::u16string description = FormatW(EngineString(kUndoTyping).c_str(), cell);
    uint8_t* redoProgram = FinishCommandStream(redo);
    uint8_t* undoProgram = FinishCommandStream(undo);
    UndoAdd(history, redoProgram, undoProgram, description.c_str(), true);
    return true;
}

// The journal starts with the inverse step, an insert at the same selection, followed by a
// snapshot of the selection. Undo therefore reopens the rows or columns and then restores what was
// deleted. Any records the reference adjustment adds are appended after these.
void RecordDeleteCells(UndoHistory& history, bool columns) {
    if (!Active(history)) return;
    CommandStream redo, journal;
    WriteSelectionRecord(journal, nullptr);
    WriteSmall(journal, columns);
    WriteFunctionCall(journal, kCmdInsert);
    WriteSelectionSnapshot(journal);

    WriteSelectionRecord(redo, nullptr);
    WriteSmall(redo, columns);
    WriteFunctionCall(redo, kCmdDelete);
    WriteFunctionCall(redo, kCmdRecalcAll);
    RecordJournaled(history, redo, journal, kUndoDelete);
}

// n is the number of rows or columns the selection spans. The undo deletes them again and then
// restores the last n rows or columns of the sheet, which the insert pushed off the end. For
// example, with three columns selected, the snapshot covers columns kColumnCount-3 through
// kLastColumn.
void RecordInsertCells(UndoHistory& history, bool columns) {
    Worksheet* sheet = Active(history);
    if (!sheet) return;
    const CellRange selection = sheet->selection.range;
    const int n = columns ? RangeWidth(selection) : RangeHeight(selection);
    CommandStream redo, journal;
    WriteSelectionRecord(journal, nullptr);
    WriteSmall(journal, columns);
    WriteFunctionCall(journal, kCmdDelete);
    // The cells the insert pushes off the sheet come back after the delete.
    sheet->selection.range = columns ? CellRange{0, int16_t(kColumnCount - n), kLastRow, kLastColumn}
                                     : CellRange{int16_t(kRowCount - n), 0, kLastRow, kLastColumn};
    // The selection is changed only while the snapshot is taken, then put back. It is written
    // again so that later journal records target the original selection.
    WriteSelectionSnapshot(journal);
    sheet->selection.range = selection;
    WriteSelectionRecord(journal, nullptr);

    WriteSelectionRecord(redo, nullptr);
    WriteSmall(redo, columns);
    WriteFunctionCall(redo, kCmdInsert);
    WriteFunctionCall(redo, kCmdRecalcAll);
    RecordJournaled(history, redo, journal, kUndoInsert);
}

// Filling can change both values and text heights, so the undo program refits rows and
// recalculates after restoring the snapshot.
void RecordFill(UndoHistory& history, bool down, bool continueLists) {
    if (!Active(history)) return;
    CommandStream redo, undo;
    WriteSnapshotUndo(undo, true, true);
    WriteSelectionRecord(redo, nullptr);
    WriteSmall(redo, continueLists);
    WriteFunctionCall(redo, down ? kCmdFillDown : kCmdFillRight);
    WriteFunctionCall(redo, kCmdAutofitRows);
    WriteFunctionCall(redo, kCmdRecalcAll);
    Record(history, redo, undo, down ? kUndoFillDown : kUndoFillRight);
}

// The operands are written in the order kCmdFillSeries reads them: stop flag, stop value, step,
// date unit, series type, by-columns. The stop value and the step are written as doubles.
void RecordFillSeries(UndoHistory& history, const SeriesOptions& o) {
    if (!Active(history)) return;
    CommandStream redo, undo;
    WriteSnapshotUndo(undo, true, true);
    WriteSelectionRecord(redo, nullptr);
    WriteSmall(redo, o.stopGiven);
    WriteOpF64(redo, kOpNumber, o.stopValue);
    WriteOpF64(redo, kOpNumber, o.step);
    WriteSmall(redo, o.dateUnit);
    WriteSmall(redo, o.type);
    WriteSmall(redo, o.byColumns);
    WriteFunctionCall(redo, kCmdFillSeries);
    WriteFunctionCall(redo, kCmdAutofitRows);
    WriteFunctionCall(redo, kCmdRecalcAll);
    Record(history, redo, undo, kUndoFillSeries);
}

void RecordSort(UndoHistory& history) {
    if (!Active(history)) return;
    const SortOptions& o = history.session->settings.sort;
    CommandStream redo, undo;
    WriteSnapshotUndo(undo, false, true);
    WriteSelectionRecord(redo, nullptr);
    // The six sort flags are written as small integers, and the sort keys follow as 32-bit
    // integers.
    for (uint32_t flag : {o.headerRow, o.caseSensitive, o.topToBottom, o.ascending[0], o.ascending[1], o.ascending[2]})
        WriteSmall(redo, int(flag));
    for (int32_t key : o.keys) WriteOpU32(redo, kOpInteger, uint32_t(key));
    WriteFunctionCall(redo, kCmdSort);
    WriteFunctionCall(redo, kCmdRecalcAll);
    Record(history, redo, undo, kUndoSort);
}

namespace {

// Mode 2 clears formats only, so neither program recalculates. Modes 0 and 1 both recalculate.
void RecordClearAs(UndoHistory& history, int mode, UINT description) {
    if (!Active(history)) return;
    const bool recalc = mode != 2;
    CommandStream redo, undo;
    WriteSnapshotUndo(undo, false, recalc);
    WriteSelectionRecord(redo, nullptr);
    WriteSmall(redo, mode);
    WriteFunctionCall(redo, kCmdClear);
    if (recalc) WriteFunctionCall(redo, kCmdRecalcAll);
    Record(history, redo, undo, description);
}

}  // namespace

void RecordClear(UndoHistory& history, int mode) { RecordClearAs(history, mode, kUndoClear); }

// A cut clears the selection with mode 0 (clear all); only the undo text differs from a plain
// clear.
void RecordCut(UndoHistory& history) { RecordClearAs(history, 0, kUndoCut); }

void RecordFormat(UndoHistory& history, const CellStyle& style, const StyleMask& mask, const FontRec& font,
                  const FontMask& fontMask) {
    if (!Active(history)) return;
    // A row refit is written into both programs only when the mask selects a font field.
    const bool refit = mask.flags[kMaskFont] != 0;
    CommandStream redo, undo;
    WriteSnapshotUndo(undo, refit, false);
    WriteSelectionRecord(redo, nullptr);
    WriteCellStyle(style, redo);
    WriteStyleMask(mask, redo);
    WriteFontRec(font, redo);
    WriteFontMask(fontMask, redo);
    WriteFunctionCall(redo, kCmdFormat);
    if (refit) WriteFunctionCall(redo, kCmdAutofitRows);
    Record(history, redo, undo, kUndoFormatCells);
}

void RecordFontToggle(UndoHistory& history, FontToggle which) {
    Worksheet* sheet = Active(history);
    if (!sheet) return;
    // Bold is the default command; the switch changes the command and its undo text for the other
    // two toggles. When every selected cell already has the attribute, 0 is written (turn it off);
    // otherwise 1 (turn it on).
    bool all = false;
    int32_t id = kCmdBold;
    UINT description = kUndoBold;
    switch (which) {
        case FontToggle::Bold: all = SelectionIsBold(*sheet); break;
        case FontToggle::Italic:
            all = SelectionIsItalic(*sheet);
            id = kCmdItalic;
            description = kUndoItalic;
            break;
        case FontToggle::Underline:
            all = SelectionIsUnderlined(*sheet);
            id = kCmdUnderline;
            description = kUndoUnderline;
            break;
    }
    CommandStream redo, undo;
    WriteSnapshotUndo(undo, false, false);
    WriteSelectionRecord(redo, nullptr);
    WriteSmall(redo, all ? 0 : 1);
    WriteFunctionCall(redo, id);
    Record(history, redo, undo, description);
}

void RecordAlignment(UndoHistory& history, int alignment) {
    Worksheet* sheet = Active(history);
    if (!sheet) return;
    CommandStream redo, undo;
    WriteSnapshotUndo(undo, false, false);
    WriteSelectionRecord(redo, nullptr);
    // The flag tells the command whether the whole selection already has this alignment. It is
    // written before the alignment itself.
    WriteSmall(redo, SelectionHasAlignment(*sheet, alignment) ? 1 : 0);
    WriteOpU32(redo, kOpInteger, uint32_t(alignment));
    WriteFunctionCall(redo, kCmdAlignment);
    Record(history, redo, undo, kUndoAlignment);
}

// ---- Row heights, column widths and visibility ------------------------------

namespace {

// These are the ceilings for the 16-bit records: heights lose their top bit and widths use all 16
// bits.
constexpr int kMaxRecordedHeight = 0x7FFF;
constexpr int kMaxRecordedWidth = 0xFFFF;

enum class RowSet { All, Selection, One };

// The whole sheet selected means all rows, and so do whole columns selected through the menu. A
// menu command otherwise means the selection. A single row that lies inside selected whole rows
// also brings in the selection; any other single row stands alone.
RowSet RowsTreated(const Worksheet& sheet, int row, bool forSelection) {
    const CellRange& r = sheet.selection.range;
    if (IsWholeSheet(r) || (forSelection && IsWholeColumns(r))) return RowSet::All;
    if (forSelection || RangeHasWholeRow(r, row)) return RowSet::Selection;
    return RowSet::One;
}

// Every row of the set in order; all rows means the rows that have a record.
template <class Fn>
void ForEachRow(const Worksheet& sheet, RowSet set, int row, Fn fn) {
    // For all rows, only the rows that have a record are visited, starting after -1. The selection
    // is walked on a copy so that the sheet's own selection stays untouched.
    if (set == RowSet::One) return fn(row);
    if (set == RowSet::All) {
        for (int r = SheetNextRow(sheet, -1); r <= kLastRow; r = SheetNextRow(sheet, r)) fn(r);
        return;
    }
    SheetSelection walk = sheet.selection;
    for (int r = SelectionFirstRow(walk); r >= 0; r = SelectionNextRow(walk)) fn(r);
}

template <class Fn>
void ForEachColumn(const Worksheet& sheet, int column, bool forSelection, Fn fn) {
    // Columns have no all case. A single column outside any selected whole column stands alone;
    // otherwise every selected column is visited.
    if (!forSelection && !RangeHasWholeColumn(sheet.selection.range, column)) return fn(column);
    SheetSelection walk = sheet.selection;
    for (int c = SelectionFirstColumn(walk); c >= 0; c = SelectionNextColumn(walk)) fn(c);
}

// Row and column programs start on their sheet and leave the selection be.
void WriteActivateSheet(CommandStream& s, const Worksheet& sheet) {
    WriteSmall(s, sheet.index);
    WriteFunctionCall(s, kCmdSelectSheet);
}

void WriteRowHeightRecord(CommandStream& s, int row, int twips, bool custom, bool hidden) {
    WriteSmall(s, row);
    WriteSmall(s, twips);
    WriteSmall(s, custom);
    WriteSmall(s, hidden);
    WriteFunctionCall(s, kCmdRowHeight);
}

// The undo record keeps the old height together with its custom flag and its hidden flag.
void WriteOldRowHeight(CommandStream& s, const Worksheet& sheet, int row) {
    WriteRowHeightRecord(s, row, SheetRowHeight(sheet, row), SheetRowHasCustomHeight(sheet, row),
                         SheetIsRowHidden(sheet, row));
}

// A pair of one-argument records: index and value, then the call.
void WritePair(CommandStream& s, int index, int value, int32_t call) {
    WriteSmall(s, index);
    WriteSmall(s, value);
    WriteFunctionCall(s, call);
}

// Hiding or zeroing every column of the sheet is refused.
bool AllColumnsMeant(const Worksheet& sheet, bool forSelection) {
    const CellRange& r = sheet.selection.range;
    return IsWholeSheet(r) || (forSelection && SpansAllColumns(r));
}

}  // namespace

// A zero or negative height over all rows records nothing. Other heights are clamped, so 40000
// twips becomes 32767. For all rows, the default row height is also set: the undo restores the old
// default with bit 0 of its flags, and the redo sets the new height with flag 1. Each row then
// receives a custom height and is written as not hidden.
void RecordRowHeight(UndoHistory& history, int row, int twips, bool forSelection) {
    Worksheet* sheet = Active(history);
    if (!sheet || row < 0 || row > kLastRow) return;
    const RowSet set = RowsTreated(*sheet, row, forSelection);
    if (twips <= 0 && set == RowSet::All) return;
    // The records carry 16 bits; a row height's top bit is not read.
    twips = std::clamp(twips, 0, kMaxRecordedHeight);
    CommandStream redo, undo;
    WriteActivateSheet(undo, *sheet);
    WriteActivateSheet(redo, *sheet);
    if (set == RowSet::All) {
        WriteSmall(undo, sheet->defaultRowHeight);
        WriteSmall(undo, sheet->defaultRowFlags & 1);
        WriteFunctionCall(undo, kCmdDefaultRowHeight);
        WriteSmall(redo, twips);
        WriteSmall(redo, 1);
        WriteFunctionCall(redo, kCmdDefaultRowHeight);
    }
    ForEachRow(*sheet, set, row, [&](int r) {
        WriteOldRowHeight(undo, *sheet, r);
        WriteRowHeightRecord(redo, r, twips, true, false);
    });
    Record(history, redo, undo, kUndoRowHeight);
}

// Hiding all rows records nothing, but showing them all is allowed. The entry shares its undo text
// with row heights.
void RecordRowsHidden(UndoHistory& history, int row, bool hide, bool forSelection) {
    Worksheet* sheet = Active(history);
    if (!sheet || row < 0 || row > kLastRow) return;
    const RowSet set = RowsTreated(*sheet, row, forSelection);
    if (hide && set == RowSet::All) return;
    CommandStream redo, undo;
    WriteActivateSheet(undo, *sheet);
    WriteActivateSheet(redo, *sheet);
    ForEachRow(*sheet, set, row, [&](int r) {
        WritePair(undo, r, SheetIsRowHidden(*sheet, r), kCmdRowHidden);
        WritePair(redo, r, hide, kCmdRowHidden);
    });
    Record(history, redo, undo, kUndoRowHeight);
}

// The undo keeps each row's full height record. The redo asks for an autofit of each row instead
// of a fixed height.
void RecordAutofitRow(UndoHistory& history, int row, bool forSelection) {
    Worksheet* sheet = Active(history);
    if (!sheet || row < 0 || row > kLastRow) return;
    CommandStream redo, undo;
    WriteActivateSheet(undo, *sheet);
    WriteActivateSheet(redo, *sheet);
    ForEachRow(*sheet, RowsTreated(*sheet, row, forSelection), row, [&](int r) {
        WriteOldRowHeight(undo, *sheet, r);
        WriteSmall(redo, r);
        WriteFunctionCall(redo, kCmdAutofitRow);
    });
    Record(history, redo, undo, kUndoRowHeight);
}

void RecordColumnWidth(UndoHistory& history, int column, int width, bool forSelection) {
    Worksheet* sheet = Active(history);
    if (!sheet || column < 0 || column > kLastColumn) return;
    // A zero or negative width over all columns records nothing; other widths are clamped to
    // 0..65535.
    if (width <= 0 && AllColumnsMeant(*sheet, forSelection)) return;
    width = std::clamp(width, 0, kMaxRecordedWidth);
    CommandStream redo, undo;
    WriteActivateSheet(undo, *sheet);
    WriteActivateSheet(redo, *sheet);
    ForEachColumn(*sheet, column, forSelection, [&](int c) {
        WritePair(undo, c, ColumnWidth(sheet->columns, c), kCmdColumnWidth);
        WritePair(redo, c, width, kCmdColumnWidth);
    });
    Record(history, redo, undo, kUndoColumnWidth);
}

void RecordColumnsHidden(UndoHistory& history, int column, bool hide, bool forSelection) {
    Worksheet* sheet = Active(history);
    if (!sheet || column < 0 || column > kLastColumn) return;
    // Hiding every column records nothing, while showing them is recorded.
    if (hide && AllColumnsMeant(*sheet, forSelection)) return;
    CommandStream redo, undo;
    WriteActivateSheet(undo, *sheet);
    WriteActivateSheet(redo, *sheet);
    ForEachColumn(*sheet, column, forSelection, [&](int c) {
        WritePair(undo, c, IsColumnHidden(sheet->columns, c), kCmdColumnHidden);
        WritePair(redo, c, hide, kCmdColumnHidden);
    });
    Record(history, redo, undo, kUndoColumnWidth);
}

void RecordAutofitColumn(UndoHistory& history, int column, bool forSelection) {
    Worksheet* sheet = Active(history);
    if (!sheet || column < 0 || column > kLastColumn) return;
    CommandStream redo, undo;
    WriteActivateSheet(undo, *sheet);
    WriteActivateSheet(redo, *sheet);
    // first and last grow to the span of the visited columns.
    int first = column, last = column;
    ForEachColumn(*sheet, column, forSelection, [&](int c) {
        WritePair(undo, c, ColumnWidth(sheet->columns, c), kCmdColumnWidth);
        WriteSmall(redo, c);
        WriteFunctionCall(redo, kCmdAutofitColumn);
        first = std::min(first, c);
        last = std::max(last, c);
    });
    // The batch over first..last stays alive until the function returns, which covers the redo run
    // that Record starts.
    const ColumnFitBatch batch(*sheet, first, last);
    Record(history, redo, undo, kUndoColumnWidth);
}
