/*
 * Builds the redo and undo programs of the editing commands as command streams and hands each pair
 * to the undo history, which runs the redo program. Most commands reselect the active sheet's
 * selection, push their arguments and call one internal command, and take a snapshot of the
 * selection as their undo. Typing into a cell instead writes the cell's old and new content
 * explicitly. Deleting and inserting rows or columns go through RecordJournaled, where the undo
 * stream is installed as the journal while the redo program runs, so the reference adjustments
 * made during that run land in it.
 */
#include "engine/editcommands.h"

#include <string>

#include "engine/apperror.h"
#include "engine/bytecode.h"
#include "engine/cellinput.h"
#include "engine/cmdstream.h"
#include "engine/context.h"
#include "engine/functable.h"
#include "engine/reference.h"
#include "engine/strings.h"
#include "engine/stylestream.h"
#include "engine/workbook.h"
#include "platform/base/text.h"

namespace {

// Values are cast to 16 bits, so only cell coordinates, flags, modes and style indexes are passed
// this way.
void WriteSmall(CommandStream& s, int v) { WriteOpU16(s, kOpSmallInt, uint16_t(v)); }

// Finishes both streams and hands the programs to the history, which runs
// the redo program.
void Record(UndoHistory& history, CommandStream& redo, CommandStream& undo, UINT description) {
    // Either finish may give null after a failed write; UndoAdd then drops the command and frees
    // the other program.
    uint8_t* redoProgram = FinishCommandStream(redo);
    uint8_t* undoProgram = FinishCommandStream(undo);
    UndoAdd(history, redoProgram, undoProgram, EngineString(description).c_str(), true);
}

// A structural command: the journal already holds the records the command
// wrote; the reference adjustment appends to it while the redo program runs.
void RecordJournaled(UndoHistory& history, CommandStream& redo, CommandStream& journal, UINT description) {
    uint8_t* redoProgram = FinishCommandStream(redo);
    // Installed only for the UndoAdd call, during which the redo program runs and finds it through
    // TheUndoJournal; it must not stay set for later commands.
    SetUndoJournal(&journal);
    UndoAdd(history, redoProgram, kUndoFromJournal, EngineString(description).c_str(), true);
    SetUndoJournal(nullptr);
}

Worksheet* Active() { return ActiveSheet(); }

// Undo and redo of a change to the selection's contents: the snapshot, and
// the selection record with the command's own records.
void WriteSnapshotUndo(CommandStream& undo, bool refit, bool recalc) {
    // Records the selection's rows, columns and used cells as they are now, before the redo
    // program changes them; the row refit and the recalculation follow only when the change could
    // alter heights or values.
    WriteSelectionSnapshot(undo);
    if (refit) WriteFunctionCall(undo, kCmdAutofitRows);
    if (recalc) WriteFunctionCall(undo, kCmdRecalcAll);
}

}  // namespace

bool RecordCellEntry(UndoHistory& history, int column, int row, const WCHAR* text, CellStyle style) {
    WorkbookDoc* doc = TheDocument();
    Worksheet* sheet = Active();
    // Bounds are checked before column and row are narrowed to 16 bits below.
    if (!doc || !sheet || column < 0 || column > kLastColumn || row < 0 || row > kLastRow) return false;
    // Null text is entered as an empty string.
    if (!text) text = u"";
    const int32_t formatIndex = StyleNumberFormat(style);
    // An index outside the document's number formats counts as a plain number format.
    const uint32_t kind = doc->numberFormats.InRange(formatIndex) ? doc->numberFormats[formatIndex].kind : kFormatNumber;

    CellValue value;
    int32_t suggested = -1;
    // A cell formatted as text takes the input as it stands, unparsed.
    if (kind == kFormatText) {
        SetTextValue(value, text);
    } else {
        const CellPos origin{int16_t(row), int16_t(column), int16_t(sheet->index)};
        ParseCellInput(value, text, origin, &suggested, false);
        // A parse error stays in the application error for the caller, and nothing is recorded.
        if (AppErrorPending()) {
            ReleaseValue(value, false);
            return false;
        }
    }
    // The parser's suggested format replaces style word 1 only for a date typed into a cell not
    // already formatted as a date or time, or for a number whose suggestion is the percent format.
    // A date typed into a date or time cell keeps the cell's format.
    if (suggested >= 0) {
        if ((value.Type() == kValueDate && kind != kFormatDateTime) ||
            (value.Type() == kValueNumber && suggested == kFmtPercent))
            style.w[1] = uint16_t(suggested);
    }
    // Interned before the streams are written, so the redo program carries a style index of the
    // document.
    const int32_t newStyle = InternStyle(doc->styles, style);

    CellRecord old, oldCopy;
    // The cell as it is before the redo program runs supplies the undo record's style and value.
    SheetCopyCell(*sheet, column, row, old);
    CopyFormulaCell(old, oldCopy, sheet->index, column, row, false);

    // Wrap is judged from the new style and applies to both programs, so both refit row heights
    // when it is set.
    const bool wrap = StyleWrap(StyleAt(doc->styles, newStyle));
    CommandStream redo, undo;
    // Both programs have the same shape: select, push column, row, style and value, set the cell,
    // recalculate, and refit rows when wrapping.
    auto write = [&](CommandStream& s, int styleIndex, const CellValue& v) {
        WriteSelectionRecord(s, nullptr);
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
    // The description names the cell, formatted from the cell's reference text.
    const std::u16string description = FormatW(EngineString(kUndoTyping).c_str(), cell);
    uint8_t* redoProgram = FinishCommandStream(redo);
    uint8_t* undoProgram = FinishCommandStream(undo);
    UndoAdd(history, redoProgram, undoProgram, description.c_str(), true);
    // Returns true once the programs are handed on; UndoAdd decides whether they are kept.
    return true;
}

bool RecordActiveCellEntry(UndoHistory& history, const WCHAR* text) {
    Worksheet* sheet = Active();
    if (!sheet) return false;
    // The active cell's column and row are masked to 8 and 14 bits; RecordCellEntry still checks
    // them against the sheet's limits.
    const int column = sheet->selection.active.col & 0xFF, row = sheet->selection.active.row & 0x3FFF;
    // The cell's current style is used, so a typed entry keeps the existing formatting unless a
    // suggested format replaces its number format.
    return RecordCellEntry(history, column, row, text, DocumentStyle(SheetCellStyle(*sheet, column, row)));
}

void RecordDeleteCells(UndoHistory& history, bool columns) {
    if (!Active()) return;
    CommandStream redo, journal;
    // Undoing a delete first inserts the same rows or columns back at the selection, then replays
    // the snapshot of their contents taken now. The reference adjustment's inverse records follow
    // during the redo run.
    WriteSelectionRecord(journal, nullptr);
    // The flag (0 or 1) is the single argument that kCmdInsert and kCmdDelete take here.
    WriteSmall(journal, columns);
    WriteFunctionCall(journal, kCmdInsert);
    WriteSelectionSnapshot(journal);

    WriteSelectionRecord(redo, nullptr);
    WriteSmall(redo, columns);
    WriteFunctionCall(redo, kCmdDelete);
    WriteFunctionCall(redo, kCmdRecalcAll);
    RecordJournaled(history, redo, journal, kUndoDelete);
}

void RecordInsertCells(UndoHistory& history, bool columns) {
    Worksheet* sheet = Active();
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
    // For 3 inserted columns the snapshot covers kColumnCount-3 to the last column, the cells the
    // insert shifts off the sheet. The undo's delete is followed by this snapshot, which writes
    // them back.
    WriteSelectionSnapshot(journal);
    // Restored at once, because the redo program and the closing selection record must use the
    // user's own range.
    sheet->selection.range = selection;
    // The undo program ends by reselecting the original range, so after undoing, the command's own
    // selection is active again.
    WriteSelectionRecord(journal, nullptr);

    WriteSelectionRecord(redo, nullptr);
    WriteSmall(redo, columns);
    WriteFunctionCall(redo, kCmdInsert);
    WriteFunctionCall(redo, kCmdRecalcAll);
    RecordJournaled(history, redo, journal, kUndoInsert);
}

void RecordFill(UndoHistory& history, bool down, bool continueLists) {
    if (!Active()) return;
    CommandStream redo, undo;
    // A fill can change both values and row heights, so its undo refits rows and recalculates.
    WriteSnapshotUndo(undo, true, true);
    WriteSelectionRecord(redo, nullptr);
    // continueLists is the fill command's one argument.
    WriteSmall(redo, continueLists);
    WriteFunctionCall(redo, down ? kCmdFillDown : kCmdFillRight);
    WriteFunctionCall(redo, kCmdAutofitRows);
    WriteFunctionCall(redo, kCmdRecalcAll);
    Record(history, redo, undo, down ? kUndoFillDown : kUndoFillRight);
}

void RecordSort(UndoHistory& history) {
    if (!Active()) return;
    // The options are read now and written as arguments, so a redo repeats the sort as it was set
    // here even if the options change later.
    const SortOptions& o = Engine().sort;
    CommandStream redo, undo;
    WriteSnapshotUndo(undo, false, true);
    WriteSelectionRecord(redo, nullptr);
    // Six flags go as small integers and then each key as a 32-bit integer record, in this order.
    for (uint32_t flag : {o.headerRow, o.caseSensitive, o.topToBottom, o.ascending[0], o.ascending[1], o.ascending[2]})
        WriteSmall(redo, int(flag));
    for (int32_t key : o.keys) WriteOpU32(redo, kOpInteger, uint32_t(key));
    WriteFunctionCall(redo, kCmdSort);
    WriteFunctionCall(redo, kCmdRecalcAll);
    Record(history, redo, undo, kUndoSort);
}

namespace {

void RecordClearAs(UndoHistory& history, int mode, UINT description) {
    if (!Active()) return;
    // Mode 2 recalculates in neither program; every other mode recalculates after the clear and
    // after its undo.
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

// A cut is recorded as a clear in mode 0 under the cut's own description.
void RecordCut(UndoHistory& history) { RecordClearAs(history, 0, kUndoCut); }

void RecordFormat(UndoHistory& history, const CellStyle& style, const StyleMask& mask, const FontRec& font,
                  const FontMask& fontMask) {
    if (!Active()) return;
    // Only a mask that touches the font refits rows, and a format change never recalculates.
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
    Worksheet* sheet = Active();
    if (!sheet) return;
    // Bold is the default choice. When the selection already has the attribute the redo argument
    // is 0, otherwise 1.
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
    // A toggle changes styles only, so its undo neither refits rows nor recalculates.
    WriteSnapshotUndo(undo, false, false);
    WriteSelectionRecord(redo, nullptr);
    WriteSmall(redo, all ? 0 : 1);
    WriteFunctionCall(redo, id);
    Record(history, redo, undo, description);
}
