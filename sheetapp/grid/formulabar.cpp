/*
 * Runs the cell editor: one subclassed edit control. With the bar shown it is laid out beside four
 * owner-drawn buttons; otherwise it is created over the active cell. EditSubclassProc intercepts
 * keys, characters, clicks and pastes. Arrow keys may start point mode, where moving the selection
 * types a reference, while Enter, Tab and arrows can commit through CommitEdit and then move.
 * BeginCellEdit opens an edit, SyncEditor keeps the editor's place and text in step with the view,
 * and FormulaBarEndEdit closes it. The accept and cancel buttons are enabled only in between.
 */
#include "sheetapp/grid/formulabar.h"

#include <algorithm>
#include <cassert>

#include "engine/model/apperror.h"
#include "engine/text/cellinput.h"
#include "engine/text/valuetext.h"
#include "engine/edit/context.h"
#include "engine/model/reference.h"
#include "engine/edit/tasks.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "platform/user/control_defs.h"
#include "sheetapp/grid/celltask.h"
#include "sheetapp/grid/drawutil.h"
#include "sheetapp/grid/formulabar_control.h"
#include "sheetapp/grid/keys.h"
#include "sheetapp/grid/paint.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/grid/cell_edit.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/view.h"

namespace {

// The bar's owner-drawn buttons, in the order of FormulaBar::buttons: the
// control and the picture drawn on it.
struct BarButton {
    int control;
    int bitmap;
};
// Entry i gives button i its control id at creation. DrawFormulaBarButton finds the entry again by
// that id.
constexpr BarButton kButtons[4] = {{IDC_FMLBAR_ACCEPT, IDB_FMLBAR_ACCEPT},
                                   {IDC_FMLBAR_CANCEL, IDB_FMLBAR_CANCEL},
                                   {IDC_FMLBAR_FUNCTION, IDB_FMLBAR_FUNCTION},
                                   {IDC_FMLBAR_QUICKENTRY, IDB_FMLBAR_QUICKENTRY}};

// The resource is loaded only to read its size and is freed at once. A missing bitmap yields 0 by
// 0, which centres on the button's middle.
SIZE BitmapSize(HINSTANCE module, int id) {
    BITMAP info{};
    if (HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(id))) {
        GetObjectW(bitmap, sizeof info, &info);
        DeleteObject(bitmap);
    }
    return SIZE{info.bmWidth, info.bmHeight};
}

// Only accept and cancel follow the edit state; the function and quick-entry buttons stay as
// created.
void EnableEditButtons(FormulaBar& bar, bool on) {
    for (int i : {kAcceptButton, kCancelButton})
        if (bar.buttons[i].hwnd) EnableWindow(bar.buttons[i].hwnd, on);
}

LRESULT PassOn(FormulaBar& bar, HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    return CallWindowProcW(bar.previousProc, hwnd, msg, w, l);
}

LRESULT PassOnAndReport(FormulaBar& bar, HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    LRESULT result = PassOn(bar, hwnd, msg, w, l);
    ReportAppError(nullptr);
    return result;
}

// The key went to the grid after a commit: the whole view is redrawn.
void AfterCommit(View& view) {
    if (Worksheet* sheet = ActiveSheetOf(view)) sheet->redraw = kRedrawAll;
    InvalidateRect(view.hwndMain, nullptr, FALSE);
}

LRESULT OnEditKeyDown(View& view, HWND hwnd, WPARAM key, LPARAM l) {
    FormulaBar& bar = view.formulaBar;
    // Outside point mode, a key is dropped (0) when CheckLockedCell refuses the active cell. Any
    // key also ends a point mode in progress.
    if (!view.point.on && CheckLockedCell(view)) return 0;
    EndPointMode(view);
    switch (key) {
        case VK_ESCAPE:
            FormulaBarEndEdit(view);
            InvalidateView(view, kRedrawAll);
            return PassOnAndReport(bar, hwnd, WM_KEYDOWN, key, l);
        case VK_F2:
            EndPointMode(view);
            // F2 toggles editMode between 1 and 0. In mode 1, Left and Right move the caret within
            // the text instead of pointing or committing.
            bar.editMode ^= 1;
            return PassOnAndReport(bar, hwnd, WM_KEYDOWN, key, l);
        case VK_TAB:
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT: break;
        default: return PassOnAndReport(bar, hwnd, WM_KEYDOWN, key, l);
    }
    const bool sideways = key == VK_LEFT || key == VK_RIGHT;
    if (sideways && bar.editMode == 1) return PassOnAndReport(bar, hwnd, WM_KEYDOWN, key, l);
    // Up and Down, and Left and Right in mode 0, start point mode when BeginPointMode allows it.
    // Focus then moves to the grid and the key moves the pointed cell. Tab never points.
    if (key != VK_TAB && BeginPointMode(view)) {
        SetFocus(view.hwndMain);
        MoveByKey(view, int(key));
        return 1;
    }
    // Otherwise the text is committed. If the entry is refused, the key goes to the control as an
    // ordinary key; if not, the grid redraws and the selection moves by the key.
    if (!CommitEdit(view, false)) return PassOnAndReport(bar, hwnd, WM_KEYDOWN, key, l);
    AfterCommit(view);
    MoveByKey(view, int(key));
    return 1;
}

LRESULT OnEditChar(View& view, HWND hwnd, WPARAM ch, LPARAM l) {
    FormulaBar& bar = view.formulaBar;
    if (!view.point.on && CheckLockedCell(view)) return 0;
    EndPointMode(view);
    // Only Enter (CR or LF) commits, with move. If the entry is refused, the control gets the
    // character.
    if (ch != u'\r' && ch != u'\n') return PassOnAndReport(bar, hwnd, WM_CHAR, ch, l);
    if (!CommitEdit(view, true)) return PassOnAndReport(bar, hwnd, WM_CHAR, ch, l);
    AfterCommit(view);
    return 1;
}

// The active cell's rectangle for the in-cell editor.
RECT ActiveCellEditorRect(const View& view, bool cellWidthOnly) {
    const Worksheet& sheet = *ActiveSheetOf(view);
    const int column = sheet.selection.active.col, row = sheet.selection.active.row;
    RECT r;
    r.left = ColumnLeftX(view, column, false);
    r.top = RowTopY(view, row, false);
    r.bottom = r.top + ZoomY(view, SheetVisibleRowPixels(sheet, row));
    // Without cellWidthOnly the editor runs to the grid's right edge, giving long text room.
    // SyncEditor asks for the cell's width only while pointing.
    r.right =
        cellWidthOnly ? r.left + ZoomX(view, SheetVisibleColumnPixels(sheet, column)) : view.layout.gridRect.right;
    return r;
}

// The editor keeps its view in its user data, set before it is subclassed.
LRESULT EditSubclassProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    auto* owner = reinterpret_cast<View*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    assert(owner && "subclassed by FormulaBarCreateEditor");
    View& view = *owner;
    FormulaBar& bar = view.formulaBar;
    switch (msg) {
        case WM_KEYDOWN: return OnEditKeyDown(view, hwnd, w, l);
        case WM_CHAR: return OnEditChar(view, hwnd, w, l);
        case WM_LBUTTONDOWN:
            if (!view.point.on && CheckLockedCell(view)) return 0;
            // A cell task is not edited as text: its dialog opens instead.
            if (!bar.editing && ActiveCellHasTask(view)) {
                view.calls.cellTaskCommand();
                return 0;
            }
            // A click opens the edit in mode 1, so the arrows then move the caret.
            bar.editMode = 1;
            FormulaBarBeginEdit(view);
            EndPointMode(view);
            return PassOnAndReport(bar, hwnd, msg, w, l);
        case WM_PASTE: {
            // Pasted text is not typed by the user: a cell task it brings
            // runs, like those of pasted cells, only with the user's consent.
            const LRESULT result = PassOnAndReport(bar, hwnd, msg, w, l);
            if (view.doc && HasTaskMarker(FormulaBarText(bar))) view.doc->cellsFromFile = true;
            return result;
        }
        default: return PassOnAndReport(bar, hwnd, msg, w, l);
    }
}

}  // namespace

void FormulaBarCreateIfShown(View& view, const RECT& rect, HWND parent) {
    if (!view.formulaBar.shown) return;
    FormulaBarCreateEditor(view, rect, parent);
    EnableEditButtons(view.formulaBar, false);
}

void FormulaBarCreateEditor(View& view, const RECT& rect, HWND parent) {
    FormulaBar& bar = view.formulaBar;
    // An existing editor is kept, so a second call creates no second control.
    if (bar.edit) return;
    bar.editorRect = rect;
    RECT editRect = rect;
    if (bar.shown) {
        // With the bar shown, the edit gets the rectangle that FormulaBarLayout returns, and the
        // buttons get the rectangles the layout left in bar.buttons.
        editRect = FormulaBarLayout(bar, rect);
        for (int i = 0; i < 4; ++i) {
            const RECT& r = bar.buttons[i].rect;
            // The control id passed as the menu handle reaches DrawFormulaBarButton as
            // WM_DRAWITEM's CtlID.
            bar.buttons[i].hwnd =
                CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | BS_OWNERDRAW, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, parent,
                                reinterpret_cast<HMENU>(uintptr_t(kButtons[i].control)), view.hInstance, nullptr);
        }
    }
    bar.edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, editRect.left,
                               editRect.top, editRect.right - editRect.left, editRect.bottom - editRect.top, parent,
                               nullptr, view.hInstance, nullptr);
    if (!bar.edit) return;
    SetWindowLongPtrW(bar.edit, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&view));
    // The control's own procedure is kept, so PassOn can hand it every message the bar does not
    // consume.
    bar.previousProc =
        reinterpret_cast<WNDPROC>(SetWindowLongW(bar.edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&EditSubclassProc)));
    ShowWindow(bar.edit, SW_SHOW);
}

void FormulaBarBeginEdit(View& view) {
    view.formulaBar.editing = 1;
    EnableEditButtons(view.formulaBar, true);
    view.calls.updateCommandUI();
}

void FormulaBarEndEdit(View& view) {
    FormulaBar& bar = view.formulaBar;
    bar.editing = 0;
    // A hidden-bar editor exists only during an edit and is destroyed here. The bar's own editor
    // stays and just gives focus back to the grid.
    if (!bar.shown) FormulaBarDestroyEditor(bar);
    if (bar.edit) SetFocus(view.hwndMain);
    EnableEditButtons(bar, false);
    view.calls.updateCommandUI();
}

int CommitEdit(View& view, bool move) {
    FormulaBar& bar = view.formulaBar;
    // Every return below decrements updateBatch to match this BeginViewUpdate.
    BeginViewUpdate(view);
    EndPointMode(view);
    std::u16string text = FormulaBarText(bar);
    const Worksheet& sheet = *ActiveSheetOf(view);
    CellRecord cell;
    SheetCopyCell(sheet, sheet.selection.active.col, sheet.selection.active.row, cell);
    // Unchanged text is not entered again, so accepting an untouched formula leaves the cell as it
    // was. A refused entry keeps the editor open with focus for correction.
    if (text != ValueToEditText(cell.value) && !EnterCellText(view, text)) {
        ReportAppError(nullptr);
        FormulaBarFocus(bar);
        --view.updateBatch;
        return 0;
    }
    FormulaBarEndEdit(view);
    // Cleared before the task runs, so that if anything afterwards moves the selection, the Enter
    // move below is skipped.
    view.selectionMoved = false;
    if (view.doc->tasks) {
        const Worksheet& active = *ActiveSheetOf(view);
        RunCellTriggerTask(*view.doc->tasks, active.selection.active.col, active.selection.active.row, false);
        view.calls.afterTaskRun();
    }
    --view.updateBatch;
    if (move && !view.selectionMoved) MoveAfterEnter(view);
    // The next edit starts in mode 1 again.
    bar.editMode = 1;
    return 1;
}

void BeginCellEdit(View& view, const std::u16string& text) {
    FormulaBar& bar = view.formulaBar;
    // Does nothing while an edit is open, so the text being typed is not replaced.
    if (bar.editing) return;
    const Worksheet& sheet = *ActiveSheetOf(view);
    const int column = sheet.selection.active.col, row = sheet.selection.active.row;
    // Scrolling first places the cell so that the editor rectangle computed next lies in the grid.
    ScrollIntoView(view, column, row, true);
    if (!bar.shown) {
        // Without the bar, the editor is made over the cell and takes the cell's own font. Any
        // font from an earlier edit is freed first.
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
            // The editor is parked at -1,-1 with zero size when pointing from another sheet, or
            // when the cell lies left of or above the grid.
            if ((view.point.on && sheet != view.point.sheet) || r.left < view.layout.gridRect.left ||
                r.top < view.layout.gridRect.top)
                r = RECT{-1, -1, -1, -1};
            // The editor is moved only when its place changes, and without a repaint.
            if (!EqualRect(&r, &view.editorRect) && bar.edit) {
                MoveWindow(bar.edit, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
                view.editorRect = r;
            }
        }
        if (view.point.on) {
            WCHAR reference[kRefTextMax];
            RangeToText(view.point.range.range, reference, false);
            std::u16string text = reference;
            // When the user pointed from another sheet, the reference gets the active sheet's
            // quoted name: range text R on sheet Data becomes 'Data'!R.
            if (sheet != view.point.sheet) text = u"'" + std::u16string(sheet->name) + u"'!" + text;
            // Replaces the span inserted last, so moving the pointer rewrites one reference
            // instead of adding another.
            InsertPointedText(bar, text);
        }
        return;
    }
    if (!bar.shown) return;
    std::u16string text;
    // When IsActiveFormulaHidden holds, the bar is left empty.
    if (!IsActiveFormulaHidden(view)) {
        CellRecord cell;
        SheetCopyCell(*sheet, sheet->selection.active.col, sheet->selection.active.row, cell);
        text = ValueToEditText(cell.value);
        bool cut = false;
        std::u16string shown = CellTaskDisplayText(text, &cut);
        // When CellTaskDisplayText shortens the text, the bar shows the task prefix string, a
        // space and the shortened text.
        if (cut) text = LoadAppString(IDS_TASK_PREFIX) + u" " + shown;
    }
    FormulaBarSetText(bar, text);
}

bool DrawFormulaBarButton(View& view, const DRAWITEMSTRUCT& item) {
    const auto button = std::find_if(std::begin(kButtons), std::end(kButtons),
                                     [&](const BarButton& b) { return UINT(b.control) == item.CtlID; });
    // Owner-drawn controls other than these return false so the caller can draw them.
    if (button == std::end(kButtons)) return false;
    const int bitmap = button->bitmap;
    const bool pressed = item.itemState & ODS_SELECTED;
    RECT r = item.rcItem;
    FillRect(item.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(item.hDC, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    SIZE picture = BitmapSize(view.hInstance, bitmap);
    // The picture is centred: a 16-pixel picture on a 24-pixel button at left 100 starts at x 104.
    const int x = r.left + (r.right - r.left - picture.cx) / 2;
    const int y = r.top + (r.bottom - r.top - picture.cy) / 2;
    if (item.itemState & ODS_DISABLED) {
        // A greyed button shows its picture faintly: every other pixel of it
        // is covered by the face.
        BlitBitmap(item.hDC, view.hInstance, x, y, 0, bitmap);
        // The covered pixels shift by one on alternate rows (by the parity of the absolute y),
        // which gives a checkerboard.
        for (int py = y; py < y + picture.cy; ++py)
            for (int px = x + (py & 1); px < x + picture.cx; px += 2)
                SetPixel(item.hDC, px, py, GetSysColor(COLOR_BTNFACE));
        return true;
    }
    // A pressed button's picture is drawn one pixel right and down.
    BlitBitmap(item.hDC, view.hInstance, x, y, pressed ? 1 : 0, bitmap);
    return true;
}
