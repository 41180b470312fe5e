/*
 * Turns typed text into a stored cell and runs the editor that collects it. CommitCellEntry parses
 * the text, or keeps it as text under a text format, and may adopt the number format the parse
 * suggests. It then interns the style and stores the cell, recalculating and marking the workbook
 * changed. BeginCellEdit opens the editor, SyncEditor keeps it placed after view changes, and
 * OnChar starts an edit from a typed character or handles Enter.
 */
#include "sheetapp/typing.h"

#include "engine/apperror.h"
#include "engine/bytecode.h"
#include "engine/cellinput.h"
#include "engine/valuetext.h"
#include "engine/context.h"
#include "engine/functable.h"
#include "engine/locale.h"
#include "engine/recalc.h"
#include "engine/reference.h"
#include "engine/workbook.h"
#include "platform/base/text.h"
#include "sheetapp/app.h"
#include "sheetapp/celltask.h"
#include "sheetapp/formulabar.h"
#include "sheetapp/input.h"
#include "sheetapp/layout.h"
#include "sheetapp/paint.h"
#include "sheetapp/protection.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/selection.h"
#include "sheetapp/view.h"

namespace {

// The number format a typed value suggests is kept only for a date typed
// into a cell that has no date format and for a typed percentage.
void ApplySuggestedFormat(CellStyle& style, const CellValue& value, int32_t suggested, uint32_t currentKind) {
    // A negative suggestion means the parse proposed no format, so the style stays as it is.
    if (suggested < 0) return;
    // For example, a date typed into a cell whose format kind is not date-time takes the suggested
    // format. A number takes the suggestion only when it is the percent format.
    if ((value.Type() == kValueDate && currentKind != kFormatDateTime) ||
        (value.Type() == kValueNumber && suggested == kFmtPercent))
        style.w[1] = uint16_t(suggested);
}

// Stores the entry in the model (until the undo history runs the entry's
// redo program for it): the cell takes over the value, every formula is
// recalculated and the workbook is marked changed.
void ApplyCellEntry(App& app, Worksheet& sheet, int column, int row, const CellValue& value, int style) {
    BeginViewUpdate(app);
    CellRecord cell{value, int16_t(style)};
    SheetStoreCell(sheet, column, row, cell);
    RecalcAll(TheRecalcChain());
    InvalidateView(app, kRedrawAll);
    EndViewUpdate(app);
    app.doc->modified = 1;
    app.doc->changed = 1;
}

// The active cell's rectangle for the in-cell editor.
RECT ActiveCellEditorRect(const App& app, bool cellWidthOnly) {
    const Worksheet& sheet = *AppActiveSheet(app);
    const int column = sheet.selection.active.col, row = sheet.selection.active.row;
    RECT r;
    r.left = ColumnLeftX(app, column, false);
    r.top = RowTopY(app, row, false);
    // The height is the row's visible pixels scaled by the zoom. The width is the column's scaled
    // pixels only when cellWidthOnly is set; otherwise it reaches the grid rectangle's right edge.
    r.bottom = r.top + ZoomY(app, SheetVisibleRowPixels(sheet, row));
    r.right = cellWidthOnly ? r.left + ZoomX(app, SheetVisibleColumnPixels(sheet, column)) : app.gridRect.right;
    return r;
}

}  // namespace

// The arguments are written ahead of the kCmdSetCell call as selection, column, row, style, value,
// with column, row and style narrowed to 16 bits. Recalculation always follows; row autofit
// follows only with wrap.
void WriteCellEntryProgram(CommandStream& stream, int column, int row, int style, const CellValue& value,
                           bool wrap) {
    WriteSelectionRecord(stream, nullptr);
    WriteOpU16(stream, kOpSmallInt, uint16_t(column));
    WriteOpU16(stream, kOpSmallInt, uint16_t(row));
    WriteOpU16(stream, kOpSmallInt, uint16_t(style));
    WriteValueRecord(stream, value);
    WriteFunctionCall(stream, kCmdSetCell);
    WriteFunctionCall(stream, kCmdRecalcAll);
    if (wrap) WriteFunctionCall(stream, kCmdAutofitRows);
}

int CommitCellEntry(App& app, int column, int row, const std::u16string& text, CellStyle style) {
    WorkbookDoc& doc = *app.doc;
    Worksheet& sheet = *doc.activeSheet;
    const int32_t formatIndex = StyleNumberFormat(style);
    const uint32_t kind = doc.numberFormats.InRange(formatIndex) ? doc.numberFormats[formatIndex].kind : 0;
    CellValue value;
    // Under a text format the characters are stored exactly as typed, with no parse and no
    // suggested format, so "1/2" stays the text "1/2".
    if (kind == kFormatText) {
        SetTextValue(value, text.c_str());
    } else {
        int32_t suggested = -1;
        const CellPos origin{int16_t(row), int16_t(column), int16_t(sheet.index)};
        ParseCellInput(value, text.c_str(), origin, &suggested, false);
        // A refused parse leaves its reason in the application error. The partly built value is
        // released and returns 0 before any style is interned or any cell stored.
        if (AppErrorPending()) {
            ReleaseValue(value, false);
            return 0;
        }
        ApplySuggestedFormat(style, value, suggested, kind);
    }
    const int32_t newStyle = InternStyle(doc.styles, style);
    ApplyCellEntry(app, sheet, column, row, value, newStyle);
    return 1;
}

int EnterCellText(App& app, const std::u16string& text) {
    const Worksheet& sheet = *AppActiveSheet(app);
    const int column = sheet.selection.active.col, row = sheet.selection.active.row;
    return CommitCellEntry(app, column, row, text, StyleAt(app.doc->styles, SheetCellStyle(sheet, column, row)));
}

void BeginCellEdit(App& app, const std::u16string& text) {
    FormulaBar& bar = app.formulaBar;
    if (bar.editing) return;
    const Worksheet& sheet = *AppActiveSheet(app);
    const int column = sheet.selection.active.col, row = sheet.selection.active.row;
    ScrollIntoView(app, column, row, true);
    // With the formula bar hidden, an in-cell editor is made over the active cell out to the
    // grid's right edge and given the cell's font. Any earlier edit's font is deleted first.
    if (!bar.shown) {
        app.editorRect = ActiveCellEditorRect(app, false);
        FormulaBarCreateEditor(app, app.editorRect, app.hwndMain);
        if (bar.edit) {
            const CellStyle& style = StyleAt(app.doc->styles, SheetCellStyle(sheet, column, row));
            if (bar.font) DeleteObject(bar.font);
            bar.font = CreateCellFont(FontAt(app.doc->fonts, StyleFont(style)), &sheet);
            SendMessageW(bar.edit, WM_SETFONT, reinterpret_cast<WPARAM>(bar.font), TRUE);
        }
    }
    FormulaBarBeginEdit(app);
    FormulaBarFocus(bar);
    FormulaBarSetText(bar, text);
    bar.editMode = 1;
}

void SyncEditor(App& app) {
    FormulaBar& bar = app.formulaBar;
    Worksheet* sheet = AppActiveSheet(app);
    if (!sheet) return;
    if (bar.editing) {
        if (!bar.shown) {
            RECT r = ActiveCellEditorRect(app, app.pointing != 0);
            // The editor is parked at (-1,-1) with zero size while pointing into another sheet, or
            // when the cell's corner lies left of or above the grid.
            if ((app.pointing && sheet != app.pointSheet) || r.left < app.gridRect.left || r.top < app.gridRect.top)
                r = RECT{-1, -1, -1, -1};
            if (!EqualRect(&r, &app.editorRect) && bar.edit) {
                MoveWindow(bar.edit, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
                app.editorRect = r;
            }
        }
        if (app.pointing) {
            WCHAR reference[kRefTextMax];
            RangeToText(app.pointRange.range, reference, false);
            std::u16string text = reference;
            // Pointing into a sheet other than pointSheet prefixes the reference with the quoted
            // sheet name, for example 'Data'!B3.
            if (sheet != app.pointSheet) text = u"'" + std::u16string(sheet->name) + u"'!" + text;
            InsertPointedText(bar, text);
        }
        return;
    }
    if (!bar.shown) return;
    std::u16string text;
    if (!IsActiveFormulaHidden(app)) {
        CellRecord cell;
        SheetCopyCell(*sheet, sheet->selection.active.col, sheet->selection.active.row, cell);
        text = ValueToEditText(cell.value);
        bool cut = false;
        std::u16string shown = CellTaskDisplayText(text, &cut);
        // A cut task text is shown as the task prefix string, a space and the shortened text,
        // instead of the full text.
        if (cut) text = LoadAppString(IDS_TASK_PREFIX) + u" " + shown;
    }
    FormulaBarSetText(bar, text);
}

void OnChar(App& app, WCHAR ch) {
    FormulaBar& bar = app.formulaBar;
    if (ch > 31) {
        if (!bar.editing) {
            BeginCellEdit(app, std::u16string(1, ch));
            // The caret is placed after the first character. editMode 0 marks an edit begun by
            // typing, whereas BeginCellEdit alone leaves 1.
            FormulaBarSelect(bar, 1, 1);
            bar.editMode = 0;
        } else if (bar.edit) {
            // The main window has the focus while pointing.
            PostMessageW(bar.edit, WM_CHAR, ch, 0);
        }
        return;
    }
    // Enter while pointing commits the edit and repaints. Otherwise moveEnter 1 moves right, 2
    // moves down, and any other value does nothing.
    if (ch != u'\r') return;
    if (app.pointing) {
        CommitEdit(app, true);
        InvalidateView(app, kRedrawAll);
    } else if (app.moveEnter == 1) {
        OnKeyDown(app, VK_RIGHT);
    } else if (app.moveEnter == 2) {
        OnKeyDown(app, VK_DOWN);
    }
}
