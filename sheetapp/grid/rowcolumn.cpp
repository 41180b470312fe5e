#include "sheetapp/grid/rowcolumn.h"

#include <algorithm>

#include "engine/text/cellinput.h"
#include "engine/edit/editcommands.h"
#include "engine/edit/undo.h"
#include "engine/text/valuetext.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/app.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/help.h"

namespace {

// A width below this many units shows as a fraction of a character.
constexpr int kNarrowWidth = 438;
constexpr double kUnitsPerNarrowCharacter = 437.76;
// Padding a character width carries: n characters are n * 256 + 182 units.
constexpr int kWidthPadding = 182;
constexpr double kMaxCharacters = 255;
constexpr double kMaxPoints = 409;
constexpr int kSizeTextMax = 15;

// The Size dialog's value: the size shown on opening, the one read on OK.
struct SizeDialogData {
    bool rowMode;
    double value;
};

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
            return FALSE;
        }
        case WM_HELP:
            ShowHelp(u"col_widths");
            return TRUE;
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
        default:
            return FALSE;
    }
}

bool RunSizeDialog(App& app, bool rowMode, double& value) {
    SizeDialogData data{rowMode, value};
    if (DialogBoxParamW(app.hInstance, MAKEINTRESOURCEW(IDD_SIZE), app.hwndMain, SizeDialogProc,
                        reinterpret_cast<LPARAM>(&data)) != 1)
        return false;
    value = data.value;
    return true;
}

const Worksheet* Active(const App& app) { return ActiveSheetOf(app); }
int ActiveColumn(const Worksheet& sheet) { return sheet.selection.active.col & 0xFF; }
int ActiveRow(const Worksheet& sheet) { return sheet.selection.active.row & 0x3FFF; }

}  // namespace

// The engine writes each worker's redo and undo programs; running the redo
// program changes the sheet and invalidates the view.

void SetRowHeightCommand(App&, int row, int twips, bool forSelection) {
    RecordRowHeight(TheUndoHistory(), row, twips, forSelection);
}

void SetRowsHiddenCommand(App&, int row, bool hide, bool forSelection) {
    RecordRowsHidden(TheUndoHistory(), row, hide, forSelection);
}

void AutofitRowCommand(App&, int row, bool forSelection) { RecordAutofitRow(TheUndoHistory(), row, forSelection); }

void SetColumnWidthCommand(App&, int column, int width, bool forSelection) {
    RecordColumnWidth(TheUndoHistory(), column, width, forSelection);
}

void SetColumnsHiddenCommand(App&, int column, bool hide, bool forSelection) {
    RecordColumnsHidden(TheUndoHistory(), column, hide, forSelection);
}

void AutofitColumnCommand(App&, int column, bool forSelection) {
    RecordAutofitColumn(TheUndoHistory(), column, forSelection);
}

void FillRightCommand(App&, bool continueLists) { RecordFill(TheUndoHistory(), false, continueLists); }

void FillDownCommand(App&, bool continueLists) { RecordFill(TheUndoHistory(), true, continueLists); }

double ColumnWidthToCharacters(int width) {
    if (width <= 0) return 0;
    if (width < kNarrowWidth) return width / kUnitsPerNarrowCharacter;
    return double(width - kWidthPadding) / 256;
}

int CharactersToColumnWidth(double characters) {
    characters = std::min(characters, kMaxCharacters);
    if (!(characters > 0)) return 0;
    if (characters < 1) return int(characters * kUnitsPerNarrowCharacter);
    return int(characters * 256 + kWidthPadding);
}

double RowHeightToPoints(int twips) { return twips * 0.05; }

int PointsToRowHeight(double points) {
    points = std::min(points, kMaxPoints);
    return points > 0 ? int(points * 20) : 0;
}

void ColumnWidthCommand(App& app) {
    const Worksheet* sheet = Active(app);
    if (!sheet) return;
    const int column = ActiveColumn(*sheet);
    double value = ColumnWidthToCharacters(ColumnWidth(sheet->columns, column));
    if (!RunSizeDialog(app, false, value)) return;
    const int width = CharactersToColumnWidth(value);
    if (width < 1)
        SetColumnsHiddenCommand(app, column, true, true);
    else
        SetColumnWidthCommand(app, column, width, true);
}

void RowHeightCommand(App& app) {
    const Worksheet* sheet = Active(app);
    if (!sheet) return;
    const int row = ActiveRow(*sheet);
    double value = RowHeightToPoints(SheetRowHeight(*sheet, row));
    if (!RunSizeDialog(app, true, value)) return;
    const int twips = PointsToRowHeight(value);
    if (twips < 1)
        SetRowsHiddenCommand(app, row, true, true);
    else
        SetRowHeightCommand(app, row, twips, true);
}

void AutofitColumnsCommand(App& app) {
    if (const Worksheet* sheet = Active(app)) AutofitColumnCommand(app, ActiveColumn(*sheet), true);
}

void AutofitRowsCommand(App& app) {
    if (const Worksheet* sheet = Active(app)) AutofitRowCommand(app, ActiveRow(*sheet), true);
}

void HideColumnsCommand(App& app, bool hide) {
    if (const Worksheet* sheet = Active(app)) SetColumnsHiddenCommand(app, ActiveColumn(*sheet), hide, true);
}

void HideRowsCommand(App& app, bool hide) {
    if (const Worksheet* sheet = Active(app)) SetRowsHiddenCommand(app, ActiveRow(*sheet), hide, true);
}
