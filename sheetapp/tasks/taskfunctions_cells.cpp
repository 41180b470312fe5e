// Task functions on the cells, rows and columns of the active sheet. They
// change the sheet directly and write no undo records of their own (a task
// that changed the workbook clears the undo history when it ends); Copy and
// Paste go through the clipboard commands, which record theirs.
#include <algorithm>
#include <string>

#include "engine/edit/clearing.h"
#include "engine/text/compare.h"
#include "engine/edit/context.h"
#include "engine/formula/functions/args.h"
#include "engine/formula/recalc.h"
#include "engine/edit/refadjust.h"
#include "engine/model/style.h"
#include "engine/text/valuetext.h"
#include "engine/model/workbook.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/grid/celltask.h"
#include "sheetapp/grid/clipboard.h"
#include "sheetapp/dialogs/filterdialog.h"
#include "sheetapp/tasks/taskfunctions_cells.h"
#include "sheetapp/tasks/taskfunctions_shared.h"
#include "engine/model/session.h"

namespace {

// RowHeight and ColWidth apply only arguments in these ranges.
constexpr int32_t kMaxRowHeightArgument = 100000;
constexpr int32_t kMaxColumnWidthArgument = 1000000;
// The largest height a row keeps: its field is read without bit 15.
constexpr int32_t kMaxRowTwips = 0x7FFF;
// The largest width a column keeps: files store it in 16 bits.
constexpr int32_t kMaxColumnWidth = 0xFFFF;
constexpr int32_t kTwipsPerPixel = 15;

// The workbook of the task's run: a task function acts on the session its
// run started on.
void Recalculate() { RecalcAll(EvalSession()); }

// A value a cell can hold, integers as numbers; false for anything else.
bool MakeStorable(CellValue& value) {
    switch (value.Type()) {
        case kValueInteger: value.SetNumber(double(value.Integer())); return true;
        case kValueEmpty:
        case kValueBool:
        case kValueError:
        case kValueText:
        case kValueNumber:
        case kValueDate: return true;
        default: return false;
    }
}

bool InGrid(int column, int row) { return column >= 0 && column < kColumnCount && row >= 0 && row < kRowCount; }

// The optional first argument of RowHide, ColHide, RowHeight, ColWidth,
// Modified, LastRow and LastCol: whether it was given.
bool HasArgument() { return EvalArgCount() >= 1; }

// Pops the optional first argument as an integer (a number truncated);
// given tells whether there was one.
int32_t PopOptionalInt(bool& given) {
    given = HasArgument();
    int32_t number = 0;
    if (given) EvalPopInt(number);
    return number;
}

}  // namespace

void TaskSet(View& view) {
    // A reference to one cell stands for its value; to several, #REF!.
    EvalDerefTop();
    CellValue value;
    EvalPopRaw(value);
    SheetRange ref;
    EvalPopRef3D(ref);
    if (!EvalFlushError()) {
        EvalReleaseValue(value);
        return;
    }
    const int column = ref.range.col1, row = ref.range.row1;
    if (!IsSingleCell(ref.range) || !InGrid(column, row)) {
        EvalReleaseValue(value);
        EvalPushError(kValueErrRef);
        return;
    }
    Worksheet* sheet = ReferenceSheet(view, ref);
    if (!sheet || !MakeStorable(value)) {
        EvalReleaseValue(value);
        if (sheet) EvalPushError(kValueErrValue);
        return;
    }
    CellRecord record;
    const CellRecord* cell = SheetGetCell(*sheet, column, row);
    const std::u16string_view old = cell && cell->value.Type() == kValueText ? ValueText(cell->value) : u"";
    if (HasTaskMarker(old)) {
        // A cell task keeps its icon and task: only the text shown changes.
        const size_t from = CellTaskDisplayText(old).size();
        const std::u16string text = ValueToText(value) + std::u16string(old.substr(from));
        EvalReleaseValue(value);
        SetTextValue(record.value, text.c_str(), text.size());
        record.style = cell->style;
    } else {
        record.value = value;
        record.style = int16_t(SheetCellStyle(*sheet, column, row));
    }
    SheetStoreCell(*sheet, column, row, record);
    Recalculate();
    PushEmpty();
    MarkWorkbookChanged(*BookOf(view).doc);
}

void TaskCellTask(View& view) {
    const bool withIcon = EvalArgCount() >= 3;
    double icon = 0;
    if (withIcon) EvalPopNumber(icon);
    PoppedText task;
    PoppedText text;
    if (!EvalFlushError()) return;
    const std::u16string cellText = MakeCellTaskText(text.View(), task.View(), withIcon ? ClampToI32(icon) : 0);
    CellRecord record;
    SetTextValue(record.value, cellText.c_str(), cellText.size());
    Worksheet& sheet = ActiveTaskSheet(view);
    SheetStoreCell(sheet, sheet.selection.active.col, sheet.selection.active.row, record);
    // Formulas that read the cell see its new text.
    Recalculate();
    PushEmpty();
    MarkWorkbookChanged(*BookOf(view).doc);
}

void TaskClear(View& view) {
    Worksheet& sheet = ActiveTaskSheet(view);
    SheetClearContents(sheet, sheet.selection.range);
    Recalculate();
    PushEmpty();
    MarkWorkbookChanged(*BookOf(view).doc);
}

void TaskClearFormat(View& view) {
    Worksheet& sheet = ActiveTaskSheet(view);
    SheetClearFormats(sheet, sheet.selection.range);
    PushEmpty();
    MarkWorkbookChanged(*BookOf(view).doc);
}

void TaskFormatPainter(View& view) {
    BookWindow& book = BookOf(view);
    SheetRange ref;
    EvalPopRef3D(ref);
    if (!EvalFlushError()) return;
    const Worksheet* source = ReferenceSheet(view, ref);
    if (!source) return;
    const int column = std::clamp<int>(ref.range.col1, 0, kLastColumn);
    const int row = std::clamp<int>(ref.range.row1, 0, kLastRow);
    const CellStyle style = StyleAt(book.doc->styles, SheetCellStyle(*source, column, row));
    const FontRec font = FontAt(book.doc->fonts, StyleFont(style));
    StyleMask styleMask;
    SetStyleMaskAll(styleMask);
    FontMask fontMask;
    SetFontMaskAll(fontMask);
    SheetFormatSelection(ActiveTaskSheet(view), style, styleMask, font, fontMask);
    PushEmpty();
    MarkWorkbookChanged(*book.doc);
}

namespace {

void InsertOrDelete(View& view, bool insert) {
    uint32_t popped = 0;
    EvalPopBool(popped);
    const bool columns = popped != 0;
    if (!EvalFlushError()) return;
    if (insert) InsertRowsOrColumns(ActiveTaskSheet(view), columns);
    else DeleteRowsOrColumns(ActiveTaskSheet(view), columns);
    Recalculate();
    PushEmpty();
    MarkWorkbookChanged(*BookOf(view).doc);
}

}  // namespace

void TaskInsertCells(View& view) { InsertOrDelete(view, true); }

void TaskDeleteCells(View& view) { InsertOrDelete(view, false); }

void TaskCopy(View& view) {
    CopyToClipboard(view, false);
    PushEmpty();
}

void TaskPaste(View& view) {
    BookWindow& book = BookOf(view);
    PasteSpecialOptions& options = book.doc->pasteSpecial;
    uint32_t* const fields[] = {&options.contents, &options.formats, &options.skipEmpty, &options.resultsOnly};
    for (int i = std::min<int>(EvalArgCount(), 4) - 1; i >= 0; --i) EvalPopBool(*fields[i]);
    if (EvalFlushError()) {
        // The paste recalculates as the command does.
        PasteFromClipboard(view);
        PushEmpty();
        MarkWorkbookChanged(*book.doc);
    }
    // The next Paste of the user pastes everything again.
    book.doc->pasteSpecial = PasteSpecialOptions{};
}

void TaskSort(View& view) {
    // Arguments: 1By, asc, 2By, asc, 3By, asc, headerRow, caseSens, sortRows.
    constexpr int kArguments = 9;
    const int count = std::min<int>(EvalArgCount(), kArguments);
    int32_t keyNumbers[3] = {0, 0, 0};
    uint32_t flags[kArguments] = {1, 1, 1, 1, 1, 1, 1, 0, 0};  // ascending; no seventh: no header
    for (int i = count - 1; i >= 0; --i) {
        if (i < 6 && i % 2 == 0) EvalPopInt(keyNumbers[i / 2]);
        else EvalPopBool(flags[i]);
    }
    if (!EvalFlushError()) return;
    SortOptions o;
    InitSortOptions(o);
    for (int k = 0; k < 3; ++k) {
        o.keys[k] = keyNumbers[k] - 1;
        o.ascending[k] = flags[2 * k + 1] ? 1 : 0;
    }
    o.headerRow = flags[6] ? 0 : 1;
    o.caseSensitive = flags[7] ? 1 : 0;
    o.topToBottom = flags[8] ? 0 : 1;
    // A key names a line of the selection (the second and third may name
    // none): one outside it would sort by cells the sort does not move.
    Worksheet& sheet = ActiveTaskSheet(view);
    const CellRange& r = sheet.selection.range;
    const int lines = o.topToBottom ? RangeWidth(r) : RangeHeight(r);
    for (int k = 0; k < 3; ++k) {
        if (o.keys[k] >= lines || o.keys[k] < (k == 0 ? 0 : -1)) {
            EvalPushError(kValueErrValue);
            return;
        }
    }
    sheet.session->settings.sort = o;
    SortRange(sheet);
    Recalculate();
    PushEmpty();
    MarkWorkbookChanged(*BookOf(view).doc);
}

void TaskFilter(View& view) {
    uint32_t on = 0;
    EvalPopBool(on);
    if (!EvalFlushError()) return;
    const bool before = ActiveTaskSheet(view).filter.on != 0;
    if ((on != 0) != before) ToggleAutoFilter(view);
    EvalPushBool(before);
}

void TaskLastRow(View& view) {
    bool given = false;
    const int32_t column = PopOptionalInt(given);
    if (given && (column < 1 || column > kColumnCount)) SetArgumentError();
    if (!EvalFlushError()) return;
    EvalPushNumber(SheetLastValueRow(ActiveTaskSheet(view), given ? column - 1 : -1) + 1);
}

void TaskLastCol(View& view) {
    bool given = false;
    const int32_t row = PopOptionalInt(given);
    if (given && (row < 1 || row > kRowCount)) SetArgumentError();
    if (!EvalFlushError()) return;
    const Worksheet& sheet = ActiveTaskSheet(view);
    EvalPushNumber((given ? SheetRowLastValueColumn(sheet, row - 1) : SheetLastValueColumn(sheet)) + 1);
}

void TaskRowHide(View& view) {
    uint32_t hide = 0;
    const bool given = HasArgument();
    if (given) EvalPopBool(hide);
    if (!EvalFlushError()) return;
    Worksheet& sheet = ActiveTaskSheet(view);
    const CellRange r = sheet.selection.range;
    const bool before = SheetIsRowHidden(sheet, r.row1);
    if (given) {
        for (int row = r.row1; row <= r.row2; ++row) {
            // A row without a record is shown already.
            if (!hide && !HasRowRecord(sheet, row)) continue;
            SheetSetRowHidden(sheet, row, hide != 0);
        }
        MarkWorkbookChanged(*BookOf(view).doc);
    }
    EvalPushBool(before);
}

void TaskColHide(View& view) {
    uint32_t hide = 0;
    const bool given = HasArgument();
    if (given) EvalPopBool(hide);
    if (!EvalFlushError()) return;
    Worksheet& sheet = ActiveTaskSheet(view);
    const CellRange r = sheet.selection.range;
    const bool before = IsColumnHidden(sheet.columns, r.col1);
    if (given) {
        SetColumnsHidden(sheet.columns, uint16_t(r.col1), uint16_t(r.col2), hide != 0);
        MarkWorkbookChanged(*BookOf(view).doc);
    }
    EvalPushBool(before);
}

void TaskRowHeight(View& view) {
    bool given = false;
    const int32_t height = PopOptionalInt(given);
    if (!EvalFlushError()) return;
    Worksheet& sheet = ActiveTaskSheet(view);
    const CellRange r = sheet.selection.range;
    const int before = SheetRowPixels(sheet, r.row1);
    if (given && height >= 0 && height <= kMaxRowHeightArgument) {
        const int twips = std::min(height * kTwipsPerPixel, kMaxRowTwips);
        for (int row = r.row1; row <= r.row2; ++row) SheetSetRowHeight(sheet, row, twips, true);
        MarkWorkbookChanged(*BookOf(view).doc);
    }
    EvalPushNumber(before);
}

void TaskColWidth(View& view) {
    bool given = false;
    const int32_t width = PopOptionalInt(given);
    if (!EvalFlushError()) return;
    Worksheet& sheet = ActiveTaskSheet(view);
    const CellRange r = sheet.selection.range;
    const int before = ColumnWidth(sheet.columns, r.col1);
    if (given && width >= 0 && width <= kMaxColumnWidthArgument) {
        SetColumnsWidth(sheet.columns, uint16_t(r.col1), uint16_t(r.col2), std::min(width, kMaxColumnWidth));
        MarkWorkbookChanged(*BookOf(view).doc);
    }
    EvalPushNumber(before);
}

void TaskModified(View& view) {
    uint32_t on = 0;
    const bool given = HasArgument();
    if (given) EvalPopBool(on);
    if (!EvalFlushError()) return;
    WorkbookDoc& doc = *BookOf(view).doc;
    const bool before = doc.modified != 0;
    if (given) {
        doc.modified = on ? 1 : 0;
        doc.changed = 1;
    }
    EvalPushBool(before);
}
