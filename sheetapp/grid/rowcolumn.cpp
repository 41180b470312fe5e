/*
 * Handles the Format menu's Row and Column commands and the workers they share with header drags.
 * A menu command reads the active cell's column or row, converts its stored size to characters or
 * points, lets the user edit it in the Size dialog, and converts the answer back. The size
 * workers, Fill Right and Fill Down only record an entry in the session's undo history through the
 * engine. A size that converts to zero hides the rows or columns instead of setting a size of
 * zero.
 */
#include "sheetapp/grid/rowcolumn.h"

#include <algorithm>

#include "engine/text/cellinput.h"
#include "engine/edit/editcommands.h"
#include "engine/edit/undo.h"
#include "engine/text/valuetext.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "engine/model/sheet.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/help.h"
#include "engine/model/session.h"

namespace {

// A width below this many units shows as a fraction of a character.
constexpr int kNarrowWidth = 438;
// Equals kNarrowWidth minus a fraction, so a narrow width converts to under one character. For
// example, 300 units read as 300 / 437.76, about 0.69 characters.
constexpr double kUnitsPerNarrowCharacter = 437.76;
// Padding a character width carries: n characters are n * 256 + 182 units.
constexpr int kWidthPadding = 182;
constexpr double kMaxCharacters = 255;
constexpr double kMaxPoints = 409;
// Characters the Size dialog's edit box accepts; the read buffer holds one more for the
// terminator.
constexpr int kSizeTextMax = 15;

// The Size dialog's value: the size shown on opening, the one read on OK.
struct SizeDialogData {
    // Only changes the dialog's title to the row-height string; the column title comes from the
    // dialog resource.
    bool rowMode;
    // Carries the size both ways: RunSizeDialog fills it before the dialog opens, and the OK
    // handler overwrites it.
    double value;
};

// Keeps a pointer to the caller's SizeDialogData in DWL_USER from WM_INITDIALOG on, so the OK
// handler can write the read value back into it.
BOOL SizeDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_INITDIALOG: {
            SetWindowLongPtrW(dialog, DWL_USER, l);
            const auto& data = *reinterpret_cast<const SizeDialogData*>(l);
            if (data.rowMode) SetWindowTextW(dialog, LoadAppString(IDS_ROW_HEIGHT).c_str());
            SetDlgItemTextW(dialog, IDC_SIZE_VALUE, NumberToFixedText(data.value, 2, true).c_str());
            SendDlgItemMessageW(dialog, IDC_SIZE_VALUE, EM_LIMITTEXT, kSizeTextMax, 0);
            SendDlgItemMessageW(dialog, IDC_SIZE_VALUE, EM_SETSEL, 0, -1);
            SetFocus(GetDlgItem(dialog, IDC_SIZE_VALUE));
            // FALSE because the focus was set by hand to the selected value; returning TRUE would
            // let the dialog manager move it to its default control.
            return FALSE;
        }
        case WM_HELP: ShowHelp(u"col_widths"); return TRUE;
        case WM_COMMAND:
            if (LOWORD(w) == IDOK) {
                auto* data = reinterpret_cast<SizeDialogData*>(GetWindowLongPtrW(dialog, DWL_USER));
                WCHAR text[kSizeTextMax + 1] = {};
                GetDlgItemTextW(dialog, IDC_SIZE_VALUE, text, kSizeTextMax + 1);
                // A text that does not read keeps the size as it was.
                if (double value; data && TextToNumber(text, value)) data->value = value;
                EndDialog(dialog, 1);
                return TRUE;
            }
            if (LOWORD(w) == IDCANCEL) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            return FALSE;
        default: return FALSE;
    }
}

// Returns false, leaving value untouched, unless the dialog ended through OK (result 1). Cancel,
// and a failed DialogBoxParamW, both count as no change.
bool RunSizeDialog(View& view, bool rowMode, double& value) {
    BookWindow& book = BookOf(view);
    SizeDialogData data{rowMode, value};
    if (DialogBoxParamW(book.hInstance, MAKEINTRESOURCEW(IDD_SIZE), book.hwndMain, SizeDialogProc,
                        reinterpret_cast<LPARAM>(&data)) != 1)
        return false;
    value = data.value;
    return true;
}

const Worksheet* Active(const View& view) { return ActiveSheetOf(BookOf(view)); }
// The masks keep the low 8 bits of the column (0 to 255) and the low 14 bits of the row (0 to
// 16383).
int ActiveColumn(const Worksheet& sheet) { return sheet.selection.active.col & 0xFF; }
int ActiveRow(const Worksheet& sheet) { return sheet.selection.active.row & 0x3FFF; }

}  // namespace

// The engine writes each worker's redo and undo programs; running the redo
// program changes the sheet and invalidates the view.

void SetRowHeightCommand(View& view, int row, int twips, bool forSelection) {
    RecordRowHeight(UndoHistoryOf(SessionOf(view)), row, twips, forSelection);
}

void SetRowsHiddenCommand(View& view, int row, bool hide, bool forSelection) {
    RecordRowsHidden(UndoHistoryOf(SessionOf(view)), row, hide, forSelection);
}

void AutofitRowCommand(View& view, int row, bool forSelection) {
    RecordAutofitRow(UndoHistoryOf(SessionOf(view)), row, forSelection);
}

void SetColumnWidthCommand(View& view, int column, int width, bool forSelection) {
    RecordColumnWidth(UndoHistoryOf(SessionOf(view)), column, width, forSelection);
}

void SetColumnsHiddenCommand(View& view, int column, bool hide, bool forSelection) {
    RecordColumnsHidden(UndoHistoryOf(SessionOf(view)), column, hide, forSelection);
}

void AutofitColumnCommand(View& view, int column, bool forSelection) {
    RecordAutofitColumn(UndoHistoryOf(SessionOf(view)), column, forSelection);
}

void FillRightCommand(View& view, bool continueLists) {
    RecordFill(UndoHistoryOf(SessionOf(view)), false, continueLists);
}

void FillDownCommand(View& view, bool continueLists) {
    RecordFill(UndoHistoryOf(SessionOf(view)), true, continueLists);
}

// Inverse of CharactersToColumnWidth above one character. For example, width 2742 gives (2742 -
// 182) / 256 = 10 characters. A width of zero or less gives 0.
double ColumnWidthToCharacters(int width) {
    if (width <= 0) return 0;
    if (width < kNarrowWidth) return width / kUnitsPerNarrowCharacter;
    return double(width - kWidthPadding) / 256;
}

// Clamps first, so 300 characters store as 255 * 256 + 182 = 65462. Negative and NaN input both
// fall to 0. Exactly 1 character gives 438 = kNarrowWidth, so the two formulas meet at the narrow
// boundary.
int CharactersToColumnWidth(double characters) {
    characters = std::min(characters, kMaxCharacters);
    if (!(characters > 0)) return 0;
    // For example, 0.5 characters gives int(218.88) = 218, and 218 reads back as about 0.498
    // characters; truncation loses a little each round trip.
    if (characters < 1) return int(characters * kUnitsPerNarrowCharacter);
    return int(characters * 256 + kWidthPadding);
}

// One point is 20 twips, so for example 300 twips show as 15 points.
double RowHeightToPoints(int twips) { return twips * 0.05; }

int PointsToRowHeight(double points) {
    points = std::min(points, kMaxPoints);
    // For example, 409 points gives 8180 twips, and 0.04 points truncates to 0. Negative and NaN
    // input also give 0.
    return points > 0 ? int(points * 20) : 0;
}

void ColumnWidthCommand(View& view) {
    const Worksheet* sheet = Active(view);
    if (!sheet) return;
    const int column = ActiveColumn(*sheet);
    double value = ColumnWidthToCharacters(ColumnWidth(sheet->columns, column));
    if (!RunSizeDialog(view, false, value)) return;
    const int width = CharactersToColumnWidth(value);
    // Any answer that converts to under one unit, such as 0 or 0.001 characters, hides the
    // selected columns rather than giving them width 0.
    if (width < 1) SetColumnsHiddenCommand(view, column, true, true);
    else SetColumnWidthCommand(view, column, width, true);
}

void RowHeightCommand(View& view) {
    const Worksheet* sheet = Active(view);
    if (!sheet) return;
    const int row = ActiveRow(*sheet);
    double value = RowHeightToPoints(SheetRowHeight(*sheet, row));
    if (!RunSizeDialog(view, true, value)) return;
    const int twips = PointsToRowHeight(value);
    // A height that truncates to 0 twips hides the selected rows instead.
    if (twips < 1) SetRowsHiddenCommand(view, row, true, true);
    else SetRowHeightCommand(view, row, twips, true);
}

void AutofitColumnsCommand(View& view) {
    if (const Worksheet* sheet = Active(view)) AutofitColumnCommand(view, ActiveColumn(*sheet), true);
}

void AutofitRowsCommand(View& view) {
    if (const Worksheet* sheet = Active(view)) AutofitRowCommand(view, ActiveRow(*sheet), true);
}

void HideColumnsCommand(View& view, bool hide) {
    if (const Worksheet* sheet = Active(view)) SetColumnsHiddenCommand(view, ActiveColumn(*sheet), hide, true);
}

void HideRowsCommand(View& view, bool hide) {
    if (const Worksheet* sheet = Active(view)) SetRowsHiddenCommand(view, ActiveRow(*sheet), hide, true);
}
