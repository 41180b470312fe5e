#include "sheetapp/grid/cell_edit.h"

#include "engine/edit/editcommands.h"
#include "engine/model/reference.h"
#include "engine/edit/undo.h"
#include "engine/text/valuetext.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "sheetapp/window/resources.h"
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
RECT ActiveCellEditorRect(const View& view, bool cellWidthOnly) {
    const Worksheet& sheet = *ActiveSheetOf(view);
    const int column = sheet.selection.active.col, row = sheet.selection.active.row;
    RECT r;
    r.left = ColumnLeftX(view, column, false);
    r.top = RowTopY(view, row, false);
    r.bottom = r.top + ZoomY(view, SheetVisibleRowPixels(sheet, row));
    r.right =
        cellWidthOnly ? r.left + ZoomX(view, SheetVisibleColumnPixels(sheet, column)) : view.layout.gridRect.right;
    return r;
}

}  // namespace

// The entry is the engine's "Typing in B7": the undo history runs its redo
// program, which stores the cell and recalculates.
int CommitCellEntry(View&, int column, int row, const std::u16string& text, CellStyle style) {
    return RecordCellEntry(TheUndoHistory(), column, row, text.c_str(), style) ? 1 : 0;
}

int EnterCellText(View& view, const std::u16string& text) {
    const Worksheet& sheet = *ActiveSheetOf(view);
    const int column = sheet.selection.active.col, row = sheet.selection.active.row;
    return CommitCellEntry(view, column, row, text, StyleAt(view.doc->styles, SheetCellStyle(sheet, column, row)));
}

void UndoCommand(View&) { UndoRun(TheUndoHistory()); }

void RedoCommand(View&) { RedoRun(TheUndoHistory()); }

void BeginCellEdit(View& view, const std::u16string& text) {
    FormulaBar& bar = view.formulaBar;
    if (bar.editing) return;
    const Worksheet& sheet = *ActiveSheetOf(view);
    const int column = sheet.selection.active.col, row = sheet.selection.active.row;
    ScrollIntoView(view, column, row, true);
    if (!bar.shown) {
        view.editorRect = ActiveCellEditorRect(view, false);
        FormulaBarCreateEditor(view, view.editorRect, view.hwndMain);
        if (bar.edit) {
            const CellStyle& style = StyleAt(view.doc->styles, SheetCellStyle(sheet, column, row));
            if (bar.font) DeleteObject(bar.font);
            bar.font = CreateCellFont(FontAt(view.doc->fonts, StyleFont(style)), &sheet);
            SendMessageW(bar.edit, WM_SETFONT, reinterpret_cast<WPARAM>(bar.font), TRUE);
        }
    }
    FormulaBarBeginEdit(view);
    FormulaBarFocus(bar);
    FormulaBarSetText(bar, text);
    bar.editMode = 1;
}

void SyncEditor(View& view) {
    FormulaBar& bar = view.formulaBar;
    Worksheet* sheet = ActiveSheetOf(view);
    if (!sheet) return;
    if (bar.editing) {
        if (!bar.shown) {
            RECT r = ActiveCellEditorRect(view, view.point.on != 0);
            if ((view.point.on && sheet != view.point.sheet) || r.left < view.layout.gridRect.left ||
                r.top < view.layout.gridRect.top)
                r = RECT{-1, -1, -1, -1};
            if (!EqualRect(&r, &view.editorRect) && bar.edit) {
                MoveWindow(bar.edit, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
                view.editorRect = r;
            }
        }
        if (view.point.on) {
            WCHAR reference[kRefTextMax];
            RangeToText(view.point.range.range, reference, false);
            std::u16string text = reference;
            if (sheet != view.point.sheet) text = u"'" + std::u16string(sheet->name) + u"'!" + text;
            InsertPointedText(bar, text);
        }
        return;
    }
    if (!bar.shown) return;
    std::u16string text;
    if (!IsActiveFormulaHidden(view)) {
        CellRecord cell;
        SheetCopyCell(*sheet, sheet->selection.active.col, sheet->selection.active.row, cell);
        text = ValueToEditText(cell.value);
        bool cut = false;
        std::u16string shown = CellTaskDisplayText(text, &cut);
        if (cut) text = LoadAppString(IDS_TASK_PREFIX) + u" " + shown;
    }
    FormulaBarSetText(bar, text);
}

void OnChar(View& view, WCHAR ch) {
    FormulaBar& bar = view.formulaBar;
    if (ch > 31) {
        if (!bar.editing) {
            BeginCellEdit(view, std::u16string(1, ch));
            FormulaBarSelect(bar, 1, 1);
            bar.editMode = 0;
        } else if (bar.edit) {
            // The main window has the focus while pointing.
            PostMessageW(bar.edit, WM_CHAR, ch, 0);
        }
        return;
    }
    if (ch != u'\r') return;
    if (view.point.on) {
        CommitEdit(view, true);
        InvalidateView(view, kRedrawAll);
    } else {
        MoveAfterEnter(view);
    }
}

void MoveAfterEnter(View& view) {
    if (view.moveEnter == kEnterMovesRight)
        OnKeyDown(view, VK_RIGHT);
    else if (view.moveEnter == kEnterMovesDown)
        OnKeyDown(view, VK_DOWN);
}
