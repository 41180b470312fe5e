#include "sheetapp/dialogs/filterdialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/edit/autofilter.h"
#include "engine/text/cellinput.h"
#include "engine/text/compare.h"
#include "engine/model/heap.h"
#include "engine/model/rangeiter.h"
#include "engine/model/reference.h"
#include "engine/text/valuetext.h"
#include "engine/model/workbook.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/help.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/bookwindow.h"

namespace {

constexpr uint32_t kDefaultCount = 10;
constexpr int32_t kCountMin = 1, kCountMax = 100;
constexpr int kCriterionTextMax = 199;
// The value lists stop growing once they hold more than this many values.
constexpr size_t kValueListMax = 50;

// The radio of each criteria kind, in kind order.
constexpr int kKindRadios[] = {IDC_FILTER_ALL, IDC_FILTER_TOP, IDC_FILTER_BLANKS, IDC_FILTER_NONBLANKS,
                               IDC_FILTER_WHERE};
constexpr int kTopControls[] = {IDC_FILTER_COUNT, IDC_FILTER_TOPBOTTOM};
constexpr int kWhereControls[] = {IDC_FILTER_COMPARE1, IDC_FILTER_VALUE1, IDC_FILTER_COMPARE2,
                                  IDC_FILTER_VALUE2,   IDC_FILTER_AND,    IDC_FILTER_OR};

// The comparisons 1..12 as the combos list them.
const char16_t* ComparisonText(uint32_t comparison, std::u16string& loaded) {
    static const char16_t* const kSigns[] = {u"=", u"<>", u">", u">=", u"<", u"<="};
    if (comparison <= kFilterLessEqual) return kSigns[comparison - kFilterEqual];
    loaded = LoadAppString(IDS_FILTER_BEGINS_WITH + (comparison - kFilterBeginsWith));
    return loaded.c_str();
}

// What the dialog edits: one column's criteria, in place.
struct FilterEdit {
    Worksheet* sheet;
    int column;
    FilterCriteria* criteria;
};

// A list that cannot take another item ends the dialog with kErrOutOfMemory.
bool Added(HWND dialog, LRESULT index) {
    if (index >= 0) return true;
    SetAppError(kErrOutOfMemory);
    EndDialog(dialog, 0);
    return false;
}

bool AddItem(HWND dialog, int id, const char16_t* text) {
    return Added(dialog, SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int Selected(HWND dialog, int id) { return int(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0)); }

int CheckedKind(HWND dialog) {
    for (int kind = 0; kind < int(std::size(kKindRadios)); ++kind)
        if (IsDlgButtonChecked(dialog, kKindRadios[kind]) == BST_CHECKED) return kind;
    return kFilterAll;
}

// Only the controls of the checked kind take input.
void EnableForKind(HWND dialog, int kind) {
    for (int id : kTopControls) EnableWindow(GetDlgItem(dialog, id), kind == kFilterTopBottom);
    for (int id : kWhereControls) EnableWindow(GetDlgItem(dialog, id), kind == kFilterConditions);
}

bool FillComparisons(HWND dialog, int id, bool withNone, uint32_t selected) {
    if (withNone && !AddItem(dialog, id, u" ")) return false;
    std::u16string loaded;
    for (uint32_t c = kFilterEqual; c <= kFilterNotContains; ++c)
        if (!AddItem(dialog, id, ComparisonText(c, loaded))) return false;
    const uint32_t first = withNone ? kFilterNone : kFilterEqual;
    const uint32_t index = selected >= first && selected <= kFilterNotContains ? selected - first : 0;
    SendDlgItemMessageW(dialog, id, CB_SETCURSEL, index, 0);
    return true;
}

// The distinct values of the column below the header row, in sort order, as
// the General format shows them; each item of the first list carries its row.
bool FillValueLists(HWND dialog, const Worksheet& sheet, int column) {
    const CellRange& range = sheet.filter.range;
    std::vector<int> listed;  // rows, in list order
    for (int row = range.row1 + 1; row <= range.row2 && listed.size() <= kValueListMax; ++row) {
        if (!SheetCellHasValue(sheet, column, row)) continue;
        size_t at = 0;
        int order = 1;
        for (; at < listed.size(); ++at) {
            order = CompareCellsForSort(sheet, column, row, column, listed[at], true);
            if (order <= 0) break;
        }
        if (at < listed.size() && order == 0) continue;
        std::u16string text;
        if (const CellValue* value = SheetCellResultPtr(sheet, column, row)) FormatValueText(*value, 0, 100, text);
        for (int id : {IDC_FILTER_VALUE1, IDC_FILTER_VALUE2}) {
            if (!Added(dialog,
                       SendDlgItemMessageW(dialog, id, CB_INSERTSTRING, at, reinterpret_cast<LPARAM>(text.c_str()))))
                return false;
        }
        SendDlgItemMessageW(dialog, IDC_FILTER_VALUE1, CB_SETITEMDATA, at, LPARAM(row));
        listed.insert(listed.begin() + std::ptrdiff_t(at), row);
    }
    return true;
}

void InitDialog(HWND dialog, const FilterEdit& edit) {
    const FilterCriteria& c = *edit.criteria;
    const uint32_t kind = c.kind <= kFilterConditions ? c.kind : kFilterAll;
    CheckRadioButton(dialog, IDC_FILTER_ALL, IDC_FILTER_WHERE, kKindRadios[kind]);
    SetDlgItemTextW(dialog, IDC_FILTER_COUNT, FormatW(u"%u", unsigned(c.count)).c_str());
    if (!AddItem(dialog, IDC_FILTER_TOPBOTTOM, LoadAppString(IDS_FILTER_LARGEST).c_str()) ||
        !AddItem(dialog, IDC_FILTER_TOPBOTTOM, LoadAppString(IDS_FILTER_SMALLEST).c_str()))
        return;
    SendDlgItemMessageW(dialog, IDC_FILTER_TOPBOTTOM, CB_SETCURSEL, c.top ? 0 : 1, 0);
    if (!FillComparisons(dialog, IDC_FILTER_COMPARE1, false, c.comparison1) ||
        !FillComparisons(dialog, IDC_FILTER_COMPARE2, true, c.comparison2) ||
        !FillValueLists(dialog, *edit.sheet, edit.column))
        return;
    for (int id : {IDC_FILTER_VALUE1, IDC_FILTER_VALUE2})
        SendDlgItemMessageW(dialog, id, CB_LIMITTEXT, kCriterionTextMax, 0);
    SetDlgItemTextW(dialog, IDC_FILTER_VALUE1, c.text1 ? c.text1 : u"");
    SetDlgItemTextW(dialog, IDC_FILTER_VALUE2, c.text2 ? c.text2 : u"");
    CheckRadioButton(dialog, IDC_FILTER_AND, IDC_FILTER_OR, c.both ? IDC_FILTER_AND : IDC_FILTER_OR);
    EnableForKind(dialog, int(kind));
}

// A criterion text from its combo into the record, replacing the old one.
bool ReadCriterionText(HWND dialog, int id, WCHAR*& slot) {
    WCHAR text[kCriterionTextMax + 1] = {};
    GetDlgItemTextW(dialog, id, text, kCriterionTextMax + 1);
    WCHAR* copy = StrDup(text);
    if (text[0] && !copy) return false;
    HeapFreeBlock(slot);
    slot = copy;
    return true;
}

// OK: the record takes what the dialog shows. False (kErrOutOfMemory) when a text
// cannot be kept; the fields read before stay changed.
bool ReadDialog(HWND dialog, FilterCriteria& c) {
    c.kind = uint32_t(CheckedKind(dialog));
    WCHAR count[32] = {};
    GetDlgItemTextW(dialog, IDC_FILTER_COUNT, count, int(std::size(count)));
    c.count = FilterCountFromText(count);
    c.top = Selected(dialog, IDC_FILTER_TOPBOTTOM) == 0;
    c.comparison1 = uint32_t(std::max(0, Selected(dialog, IDC_FILTER_COMPARE1)) + 1);
    c.both = IsDlgButtonChecked(dialog, IDC_FILTER_AND) == BST_CHECKED;
    c.comparison2 = uint32_t(std::max(0, Selected(dialog, IDC_FILTER_COMPARE2)));
    if (ReadCriterionText(dialog, IDC_FILTER_VALUE1, c.text1) && ReadCriterionText(dialog, IDC_FILTER_VALUE2, c.text2))
        return true;
    SetAppError(kErrOutOfMemory);
    return false;
}

BOOL FilterDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(dialog, DWL_USER, l);
            InitDialog(dialog, *reinterpret_cast<const FilterEdit*>(l));
            return TRUE;
        case WM_HELP: ShowHelp(u"filter"); return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(w);
            if (std::find(std::begin(kKindRadios), std::end(kKindRadios), id) != std::end(kKindRadios)) {
                if (HIWORD(w) == BN_CLICKED) EnableForKind(dialog, CheckedKind(dialog));
                return TRUE;
            }
            switch (id) {
                case IDOK: {
                    auto* edit = reinterpret_cast<FilterEdit*>(GetWindowLongPtrW(dialog, DWL_USER));
                    EndDialog(dialog, edit && ReadDialog(dialog, *edit->criteria) ? 1 : 0);
                    return TRUE;
                }
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                default: return FALSE;
            }
        }
        default: return FALSE;
    }
}

}  // namespace

namespace {

bool ColumnHasValue(const Worksheet& sheet, int column, int row1, int row2) {
    for (int r = row1; r <= row2; ++r)
        if (SheetCellHasValue(sheet, column, r)) return true;
    return false;
}

bool RowHasValue(const Worksheet& sheet, int row, int col1, int col2) {
    for (int c = col1; c <= col2; ++c)
        if (SheetCellHasValue(sheet, c, row)) return true;
    return false;
}

// The table around (column, row) within its current region: the region is
// the whole band of rows with data, so a table beside this one, past an
// empty column, is in it too; the columns are cut at the empty column on
// either side, the rows then at the empty row within those columns, until
// neither moves.
CellRange TableAround(const Worksheet& sheet, int column, int row, CellRange region) {
    for (;;) {
        CellRange t = region;
        int c1 = column, c2 = column;
        while (c1 > t.col1 && ColumnHasValue(sheet, c1 - 1, t.row1, t.row2)) --c1;
        while (c2 < t.col2 && ColumnHasValue(sheet, c2 + 1, t.row1, t.row2)) ++c2;
        int r1 = row, r2 = row;
        while (r1 > t.row1 && RowHasValue(sheet, r1 - 1, c1, c2)) --r1;
        while (r2 < t.row2 && RowHasValue(sheet, r2 + 1, c1, c2)) ++r2;
        t = CellRange{int16_t(r1), int16_t(c1), int16_t(r2), int16_t(c2)};
        if (RangesEqual(t, region)) return t;
        region = t;
    }
}

}  // namespace

bool DataCommandRange(const View& view, CellRange& out) {
    const Worksheet* sheet = ActiveSheetOf(BookOf(view));
    if (!sheet) return false;
    const CellRange& r = sheet->selection.range;
    if (r.row1 != r.row2 || r.col1 != r.col2) {
        out = r;
        // A range below the last row would leave the filter without rows; the
        // header row stays at least.
        out.row2 = int16_t(std::max<int>(r.row1, std::min<int>(r.row2, SheetLastRowIndex(*sheet))));
        return true;
    }
    const int column = sheet->selection.active.col, row = sheet->selection.active.row;
    if (!SheetCurrentRegion(*sheet, column, row, out)) return false;
    // The table the active cell stands in: a filter over the region would
    // spread over an empty column and the table beside, and hide its rows.
    out = TableAround(*sheet, column, row, out);
    return true;
}

void ToggleAutoFilter(View& view) {
    BookWindow& book = BookOf(view);
    Worksheet* sheet = ActiveSheetOf(book);
    if (!sheet || IsProtected(book)) return;
    if (!sheet->filter.on) {
        CellRange range;
        if (!DataCommandRange(view, range)) {
            SetAppError(kErrNoData);
            return;
        }
        AutoFilterOn(sheet->filter, range);
    } else {
        AutoFilterOff(*sheet);
    }
    MarkWorkbookChanged(*book.doc);
    InvalidateView(view, kRedrawAll);
}

void FilterColumnCommand(View& view, int column) {
    BookWindow& book = BookOf(view);
    Worksheet* sheet = ActiveSheetOf(book);
    if (!sheet || !sheet->filter.on || !sheet->filter.criteria.InRange(column - sheet->filter.range.col1)) return;
    FilterEdit edit{sheet, column, &sheet->filter.criteria[column - sheet->filter.range.col1]};
    if (DialogBoxParamW(book.hInstance, MAKEINTRESOURCEW(IDD_FILTER), book.hwndMain, FilterDialogProc,
                        reinterpret_cast<LPARAM>(&edit)) != 1)
        return;
    AutoFilterApply(*sheet);
    MarkWorkbookChanged(*book.doc);
    InvalidateView(view, kRedrawAll);
}

uint32_t FilterCountFromText(const WCHAR* text) {
    double number = 0;
    if (!TextToNumber(text, number)) return kDefaultCount;
    return uint32_t(std::clamp<int32_t>(ClampToI32(number), kCountMin, kCountMax));
}
