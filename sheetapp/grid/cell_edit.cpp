#include "sheetapp/grid/cell_edit.h"

#include "engine/edit/editcommands.h"
#include "engine/model/reference.h"
#include "engine/edit/undo.h"
#include "engine/text/valuetext.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "sheetapp/window/app.h"
#include "sheetapp/grid/celltask.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/grid/input.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/grid/paint.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/window/view.h"

namespace {

// The active cell's rectangle for the in-cell editor.
RECT ActiveCellEditorRect(const App& app, bool cellWidthOnly) {
    const Worksheet& sheet = *ActiveSheetOf(app);
    const int column = sheet.selection.active.col, row = sheet.selection.active.row;
    RECT r;
    r.left = ColumnLeftX(app, column, false);
    r.top = RowTopY(app, row, false);
    r.bottom = r.top + ZoomY(app, SheetVisibleRowPixels(sheet, row));
    r.right = cellWidthOnly ? r.left + ZoomX(app, SheetVisibleColumnPixels(sheet, column)) : app.layout.gridRect.right;
    return r;
}

}  // namespace

// The entry is the engine's "Typing in B7": the undo history runs its redo
// program, which stores the cell and recalculates.
int CommitCellEntry(App&, int column, int row, const std::u16string& text, CellStyle style) {
    return RecordCellEntry(TheUndoHistory(), column, row, text.c_str(), style) ? 1 : 0;
}

int EnterCellText(App& app, const std::u16string& text) {
    const Worksheet& sheet = *ActiveSheetOf(app);
    const int column = sheet.selection.active.col, row = sheet.selection.active.row;
    return CommitCellEntry(app, column, row, text, StyleAt(app.doc->styles, SheetCellStyle(sheet, column, row)));
}

void UndoCommand(App&) { UndoRun(TheUndoHistory()); }

void RedoCommand(App&) { RedoRun(TheUndoHistory()); }

void BeginCellEdit(App& app, const std::u16string& text) {
    FormulaBar& bar = app.formulaBar;
    if (bar.editing) return;
    const Worksheet& sheet = *ActiveSheetOf(app);
    const int column = sheet.selection.active.col, row = sheet.selection.active.row;
    ScrollIntoView(app, column, row, true);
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
    Worksheet* sheet = ActiveSheetOf(app);
    if (!sheet) return;
    if (bar.editing) {
        if (!bar.shown) {
            RECT r = ActiveCellEditorRect(app, app.point.on != 0);
            if ((app.point.on && sheet != app.point.sheet) || r.left < app.layout.gridRect.left || r.top < app.layout.gridRect.top)
                r = RECT{-1, -1, -1, -1};
            if (!EqualRect(&r, &app.editorRect) && bar.edit) {
                MoveWindow(bar.edit, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
                app.editorRect = r;
            }
        }
        if (app.point.on) {
            WCHAR reference[kRefTextMax];
            RangeToText(app.point.range.range, reference, false);
            std::u16string text = reference;
            if (sheet != app.point.sheet) text = u"'" + std::u16string(sheet->name) + u"'!" + text;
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
        if (cut) text = LoadAppString(IDS_TASK_PREFIX) + u" " + shown;
    }
    FormulaBarSetText(bar, text);
}

void OnChar(App& app, WCHAR ch) {
    FormulaBar& bar = app.formulaBar;
    if (ch > 31) {
        if (!bar.editing) {
            BeginCellEdit(app, std::u16string(1, ch));
            FormulaBarSelect(bar, 1, 1);
            bar.editMode = 0;
        } else if (bar.edit) {
            // The main window has the focus while pointing.
            PostMessageW(bar.edit, WM_CHAR, ch, 0);
        }
        return;
    }
    if (ch != u'\r') return;
    if (app.point.on) {
        CommitEdit(app, true);
        InvalidateView(app, kRedrawAll);
    } else {
        MoveAfterEnter(app);
    }
}

void MoveAfterEnter(App& app) {
    if (app.moveEnter == kEnterMovesRight)
        OnKeyDown(app, VK_RIGHT);
    else if (app.moveEnter == kEnterMovesDown)
        OnKeyDown(app, VK_DOWN);
}
