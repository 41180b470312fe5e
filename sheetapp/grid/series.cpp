/*
 * Runs the Fill Series command. SeriesCommand takes the fill direction from the selection's shape
 * and presets the series kind from the active cell's value. It then runs the Series dialog on a
 * copy of the kept options, and copies the result back only on OK. InitDialog fills the combos and
 * edit boxes from the options, EnableForType enables only the fields the chosen kind uses, and
 * ReadDialog writes every field back on OK. An Autofill choice becomes a Fill Down or Fill Right
 * that continues custom lists; any other kind is recorded as one undoable series fill.
 */
#include "sheetapp/grid/series.h"

#include <string>

#include "engine/text/cellinput.h"
#include "engine/edit/editcommands.h"
#include "engine/edit/fill.h"
#include "engine/edit/undo.h"
#include "engine/text/valuetext.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/rowcolumn.h"
#include "sheetapp/window/help.h"
#include "engine/model/session.h"

namespace {

constexpr int kSeriesTextMax = 20;
constexpr int kStepDecimals = 6;

// A combo's control id and its items: count strings with consecutive ids, starting at firstString.
struct ComboItems {
    int id;
    UINT firstString;
    int count;
};
constexpr ComboItems kDirections{IDC_SERIES_FILL, IDS_SERIES_RIGHT, 2};
// The combo index is stored as the type itself, and stored types are shown by index, so the
// strings from IDS_SERIES_LINEAR on must follow the order of the type values. The same holds for
// date units.
constexpr ComboItems kTypes{IDC_SERIES_TYPE, IDS_SERIES_LINEAR, 4};
constexpr ComboItems kUnits{IDC_SERIES_UNIT, IDS_SERIES_DAY, 4};

void FillCombo(HWND dialog, const ComboItems& items, int selected) {
    for (int i = 0; i < items.count; ++i)
        SendDlgItemMessageW(dialog, items.id, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(LoadAppString(items.firstString + UINT(i)).c_str()));
    SendDlgItemMessageW(dialog, items.id, CB_SETCURSEL, WPARAM(selected), 0);
}

int Selected(HWND dialog, int id) { return int(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0)); }

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }

// The date unit only for dates; step and stop for every kind but Autofill.
void EnableForType(HWND dialog, int type) {
    for (int id : {IDC_SERIES_UNIT, IDC_SERIES_UNIT_LABEL}) Enable(dialog, id, type == kSeriesDate);
    for (int id : {IDC_SERIES_STEP, IDC_SERIES_STEP_LABEL, IDC_SERIES_STOP, IDC_SERIES_STOP_LABEL})
        Enable(dialog, id, type != kSeriesAutofill);
}

void SetSelectedText(HWND dialog, int id, const std::u16string& text) {
    SetDlgItemTextW(dialog, id, text.c_str());
    SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, kSeriesTextMax, 0);
    SendDlgItemMessageW(dialog, id, EM_SETSEL, 0, -1);
}

void InitDialog(HWND dialog, const SeriesOptions& o) {
    // Index 1 of the direction combo means byColumns, the same test ReadDialog applies.
    FillCombo(dialog, kDirections, o.byColumns ? 1 : 0);
    FillCombo(dialog, kTypes, o.type);
    FillCombo(dialog, kUnits, o.dateUnit);
    SetSelectedText(dialog, IDC_SERIES_STEP, NumberToFixedText(o.step, kStepDecimals, true));
    std::u16string stop;
    // A missing stop shows an empty box. A date series shows its stop as date text, so that
    // TextToDateSerial can read it back.
    if (o.stopGiven)
        stop =
            o.type == kSeriesDate ? DateSerialToText(o.stopValue) : NumberToFixedText(o.stopValue, kStepDecimals, true);
    SetSelectedText(dialog, IDC_SERIES_STOP, stop);
    EnableForType(dialog, o.type);
}

void ReadDialog(HWND dialog, SeriesOptions& o) {
    o.byColumns = Selected(dialog, IDC_SERIES_FILL) == 1;
    o.type = Selected(dialog, IDC_SERIES_TYPE);
    o.dateUnit = Selected(dialog, IDC_SERIES_UNIT);
    WCHAR text[kSeriesTextMax + 1] = {};
    GetDlgItemTextW(dialog, IDC_SERIES_STEP, text, kSeriesTextMax + 1);
    // A step that does not read keeps the last one.
    if (double step; TextToNumber(text, step)) o.step = step;
    GetDlgItemTextW(dialog, IDC_SERIES_STOP, text, kSeriesTextMax + 1);
    double stop = 0;
    // An empty or unreadable stop leaves stopGiven false rather than keeping the old stop. A date
    // series reads its stop as a date, and every other kind reads it as a number.
    o.stopGiven = o.type == kSeriesDate ? TextToDateSerial(text, stop) : TextToNumber(text, stop);
    o.stopValue = stop;
}

BOOL SeriesDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(dialog, DWL_USER, l);
            InitDialog(dialog, *reinterpret_cast<const SeriesOptions*>(l));
            // TRUE lets the dialog manager give the focus to the first control.
            return TRUE;
        case WM_HELP: ShowHelp(u"series"); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDC_SERIES_TYPE:
                    // Re-enables fields as soon as the kind changes, not only when the dialog
                    // opens.
                    if (HIWORD(w) == CBN_SELCHANGE) EnableForType(dialog, Selected(dialog, IDC_SERIES_TYPE));
                    return TRUE;
                case IDOK:
                    if (auto* o = reinterpret_cast<SeriesOptions*>(GetWindowLongPtrW(dialog, DWL_USER)))
                        ReadDialog(dialog, *o);
                    EndDialog(dialog, 1);
                    return TRUE;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

// The kind the active cell suggests: a custom-list text continues its
// list, a date makes a date series, another value a number series.
void PresetFromActiveCell(const Worksheet& sheet, SeriesOptions& o) {
    const int column = sheet.selection.active.col & 0xFF, row = sheet.selection.active.row & 0x3FFF;
    const CellValue* value = SheetCellResultPtr(sheet, column, row);
    // An empty or missing cell keeps the presets from the last use.
    if (!value || value->IsEmpty()) return;
    int list = 0, position = 0;
    if (value->Type() == kValueText && FindCustomListItem(ValueText(*value), list, position)) {
        o.type = kSeriesAutofill;
    } else if (value->Type() == kValueDate) {
        // A stop kept from a number series makes no sense as a date, so it is dropped when the
        // kind switches to dates.
        if (o.type != kSeriesDate) o.stopGiven = false;
        o.type = kSeriesDate;
    } else if (o.type == kSeriesDate || o.type == kSeriesAutofill) {
        o.type = kSeriesLinear;
        o.stopGiven = false;
    }
}

}  // namespace

void SeriesCommand(View& view, SeriesOptions& o) {
    BookWindow& book = BookOf(view);
    const Worksheet* sheet = ActiveSheetOf(book);
    if (!sheet) return;
    const CellRange& r = sheet->selection.range;
    // A selection taller than it is wide, or square, fills by columns. For example, A1:C10 gives 2
    // <= 9, so the fill runs down. A single cell also fills down.
    o.byColumns = r.col2 - r.col1 <= r.row2 - r.row1;
    PresetFromActiveCell(*sheet, o);
    // The dialog works on a copy, so Cancel keeps only the direction and the active-cell presets
    // written into o above.
    SeriesOptions chosen = o;
    if (RunDialog(chosen, IDD_SERIES, book.hwndMain, SeriesDialogProc) != 1) return;
    o = chosen;
    if (o.type == kSeriesAutofill) {
        if (o.byColumns) FillDownCommand(view, true);
        else FillRightCommand(view, true);
        return;
    }
    RecordFillSeries(UndoHistoryOf(SessionOf(view)), o);
}
