/*
 * Runs the three-page Options sheet over one view. OptionsCommand hands an OptionsSheet of
 * references to RunPropertySheet, and OptionsPageProc, which serves every page, fetches it back
 * for each message. Each page fills its controls from the view, its active sheet or the custom
 * lists on WM_INITDIALOG. The first two pages write their controls back on PSN_APPLY, while the
 * lists page changes the lists directly through its buttons. Leaving a page stores its index in
 * the caller's start page, and only a sheet that ends with 1 makes OptionsCommand rebuild the
 * formula bar, relayout, redraw and mark the workbook changed.
 */
#include "sheetapp/dialogs/options.h"

#include <algorithm>
#include <string>

#include "engine/model/rangeiter.h"
#include "engine/model/workbook.h"
#include "platform/controls/propsheet.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/grid/formulabar_control.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/window/customlists.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/window/help.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/calls.h"
#include "sheetapp/window/view_editing.h"
#include "sheetapp/window/view_fullscreen.h"
#include "sheetapp/window/view_screen.h"

namespace {

// The bounds that FullScreenZoomFromText holds a typed zoom to.
constexpr int kMinFullScreenZoom = 25, kMaxFullScreenZoom = 200;
// "200" is the longest zoom the edit needs to take.
constexpr int kZoomDigits = 3;

// Room beside an item's text in the list box.
constexpr int kListTextMargin = 6;

// Indexed by OptionsPage: a page's index picks its template here and its case in InitPage and
// OnNotify, so this order must match the enum.
constexpr int kPageTemplates[kOptionsPageCount] = {IDD_OPTIONS_VIEW, IDD_OPTIONS_GENERAL, IDD_OPTIONS_LISTS};

int PageIndex(HWND page) { return SheetPageOf(page)->index; }

// A dialog procedure returns a notification's result through DWL_MSGRESULT; its return value only
// says whether the message was handled.
void Answer(HWND page, LRESULT result) { SetWindowLongW(page, DWL_MSGRESULT, LONG(result)); }

// ---- View

void InitViewPage(View& view, HWND page) {
    const Worksheet& sheet = *ActiveSheetOf(BookOf(view));
    CheckDlgButton(page, IDC_OPT_FORMULABAR, EditingOf(view).formulaBar.shown ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_OPT_HEADERS, sheet.showHeaders ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_OPT_GRIDLINES, sheet.showGridlines ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_OPT_ZEROS, sheet.showZeros ? BST_CHECKED : BST_UNCHECKED);
}

bool Checked(HWND page, int control) { return IsDlgButtonChecked(page, control) == BST_CHECKED; }

// The display flags belong to the active sheet only.
void ApplyViewPage(View& view, HWND page) {
    Worksheet& sheet = *ActiveSheetOf(BookOf(view));
    // Only the flag changes here. The bar's edit control is made or removed by
    // ApplyFormulaBarVisibility after the sheet closes with OK.
    EditingOf(view).formulaBar.shown = Checked(page, IDC_OPT_FORMULABAR);
    sheet.showHeaders = Checked(page, IDC_OPT_HEADERS);
    sheet.showGridlines = Checked(page, IDC_OPT_GRIDLINES);
    sheet.showZeros = Checked(page, IDC_OPT_ZEROS);
}

// ---- General

void InitGeneralPage(View& view, HWND page) {
    const FullScreenState& full = FullScreenOf(view);
    HWND combo = GetDlgItem(page, IDC_OPT_MOVEENTER);
    // The combo's positions are the moveEnter values: CB_SETCURSEL below and CB_GETCURSEL in
    // ApplyGeneralPage use moveEnter as the item index, so this order must stay as it is.
    for (UINT id : {IDS_MOVE_NONE, IDS_MOVE_RIGHT, IDS_MOVE_DOWN})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadAppString(id).c_str()));
    SendMessageW(combo, CB_SETCURSEL, WPARAM(EditingOf(view).moveEnter), 0);
    CheckDlgButton(page, IDC_OPT_FSZOOMLIMIT, full.fullScreenZoomLimit ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageW(page, IDC_OPT_FSZOOM, EM_LIMITTEXT, kZoomDigits, 0);
    SetDlgItemInt(page, IDC_OPT_FSZOOM, UINT(full.fullScreenZoom), FALSE);
}

void ApplyGeneralPage(View& view, HWND page) {
    FullScreenState& full = FullScreenOf(view);
    const LRESULT move = SendDlgItemMessageW(page, IDC_OPT_MOVEENTER, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives a negative value when nothing is selected, and the old setting is then
    // kept.
    if (move >= 0) EditingOf(view).moveEnter = int32_t(move);
    full.fullScreenZoomLimit = Checked(page, IDC_OPT_FSZOOMLIMIT) ? 1 : 0;
    // The edit takes at most three digits, so 16 characters hold any text it can have.
    // FullScreenZoomFromText turns that text into the stored zoom.
    WCHAR text[16] = {};
    GetDlgItemTextW(page, IDC_OPT_FSZOOM, text, 16);
    full.fullScreenZoom = FullScreenZoomFromText(text);
}

// ---- Custom Lists

// Each list shows without its final ","; the box scrolls sideways as far
// as the longest one reaches.
void FillListsBox(const CustomLists& lists, HWND page, int select) {
    HWND box = GetDlgItem(page, IDC_LISTS_LIST);
    SendMessageW(box, LB_RESETCONTENT, 0, 0);
    // The box's own font is selected into the DC so that widths are measured as the box draws
    // them, and the old font goes back before the DC is released. Example: a widest text of 120
    // pixels gives a horizontal extent of 126.
    HDC dc = GetDC(box);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
    int widest = 0;
    for (const std::u16string& list : lists) {
        std::u16string shown = list;
        // Stored lists end with the comma that ImportCustomList puts after each item.
        if (!shown.empty() && shown.back() == u',') shown.pop_back();
        SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        SIZE size{};
        GetTextExtentPoint32W(dc, shown.c_str(), int(shown.size()), &size);
        widest = std::max<int>(widest, size.cx);
    }
    SelectObject(dc, oldFont);
    ReleaseDC(box, dc);
    SendMessageW(box, LB_SETHORIZONTALEXTENT, WPARAM(widest) + kListTextMargin, 0);
    SendMessageW(box, LB_SETCURSEL, WPARAM(select), 0);
}

void DeleteSelectedList(CustomLists& lists, HWND page) {
    const LRESULT selected = SendDlgItemMessageW(page, IDC_LISTS_LIST, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives a negative value when nothing is selected. That value, or an index past
    // the lists, leaves everything as it is.
    if (selected < 0 || size_t(selected) >= lists.size()) return;
    lists.erase(lists.begin() + selected);
    // The lists change at once, so a later Cancel keeps the deletion. The box refills with the
    // first list selected.
    FillListsBox(lists, page, 0);
}

// ---- The pages' procedure

// What the sheet's pages are handed: the view, whose formula bar, settings
// and active sheet the first two pages show, the custom lists, and the page
// the sheet opens on, which keeps the page left last.
struct OptionsSheet {
    // Reference members, so the pages change the caller's view, lists and start page directly.
    View& view;
    CustomLists& lists;
    uint16_t& startPage;
};

void ImportList(OptionsSheet& sheet, HWND page) {
    // The import appends, so the box selects the last entry. When nothing was added, the box is
    // left alone.
    if (ImportCustomList(sheet.view, sheet.lists)) FillListsBox(sheet.lists, page, int(sheet.lists.size()) - 1);
}

void InitPage(OptionsSheet& sheet, HWND page, int index) {
    switch (index) {
        case kOptionsView: InitViewPage(sheet.view, page); break;
        case kOptionsGeneral: InitGeneralPage(sheet.view, page); break;
        case kOptionsLists: FillListsBox(sheet.lists, page, 0); break;
    }
}

BOOL OnNotify(OptionsSheet& sheet, HWND page, const NMHDR& header) {
    const int index = PageIndex(page);
    switch (header.code) {
        case PSN_KILLACTIVE:
            // Sent to the page being left, so the stored index is that of the page left last.
            // Answering FALSE lets the page change.
            sheet.startPage = uint16_t(index);
            Answer(page, FALSE);
            return TRUE;
        case PSN_APPLY:
            // Each page applies only its own controls; the lists page has nothing to apply because
            // its buttons act at once. PSNRET_NOERROR lets the sheet close.
            if (index == kOptionsView) ApplyViewPage(sheet.view, page);
            if (index == kOptionsGeneral) ApplyGeneralPage(sheet.view, page);
            Answer(page, PSNRET_NOERROR);
            return TRUE;
        case PSN_HELP: ShowHelp(u"options"); return TRUE;
    }
    return FALSE;
}

BOOL OptionsPageProc(HWND page, UINT msg, WPARAM w, LPARAM l) {
    const SheetPage* handed = SheetPageOf(page, msg, l);
    // When nothing has been handed yet, or the workbook has no active sheet, the message goes to
    // default handling and the page does nothing.
    if (!handed || !ActiveSheetOf(BookOf(handed->Of<OptionsSheet>().view))) return FALSE;
    OptionsSheet& sheet = handed->Of<OptionsSheet>();
    switch (msg) {
        case WM_INITDIALOG: InitPage(sheet, page, handed->index); return TRUE;
        case WM_NOTIFY: return l ? OnNotify(sheet, page, *reinterpret_cast<const NMHDR*>(l)) : FALSE;
        case WM_COMMAND:
            // Only button clicks on the lists page are handled; any other command goes to default
            // handling.
            if (PageIndex(page) != kOptionsLists || HIWORD(w) != BN_CLICKED) return FALSE;
            if (LOWORD(w) == IDC_LISTS_DELETE) DeleteSelectedList(sheet.lists, page);
            if (LOWORD(w) == IDC_LISTS_IMPORT) ImportList(sheet, page);
            return TRUE;
    }
    return FALSE;
}

}  // namespace

// Only leading digits count, and the running value is capped at 201 so that a long digit string
// cannot overflow before the clamp. Examples: "150" gives 150, "5" gives 25, "99999" caps at 201
// and clamps to 200, "12x" reads as 12 and clamps to 25, and an empty or non-digit text gives 25.
int FullScreenZoomFromText(const char16_t* text) {
    int64_t value = 0;
    bool digits = false;
    for (const char16_t* c = text; *c >= u'0' && *c <= u'9'; ++c) {
        value = std::min<int64_t>(value * 10 + (*c - u'0'), kMaxFullScreenZoom + 1);
        digits = true;
    }
    if (!digits) return kMinFullScreenZoom;
    return int(std::clamp<int64_t>(value, kMinFullScreenZoom, kMaxFullScreenZoom));
}

// Joins the selection's text values, putting a comma after each: cells holding Mon, 5 and Tue give
// "Mon,Tue,". Values that are not text are skipped.
bool ImportCustomList(View& view, CustomLists& lists) {
    Worksheet* sheet = ActiveSheetOf(BookOf(view));
    if (!sheet) return false;
    std::u16string list;
    RangeIter it;
    RangeIterInit(it, sheet, sheet->selection.range, true);
    CellValue value;
    while (RangeIterNextValue(it, value)) {
        if (value.Type() != kValueText) continue;
        const WCHAR* text = ValueText(value);
        const std::u16string item = text ? text : u"";
        // Whole texts only: the first that would reach the limit ends it.
        if (list.size() + item.size() >= kCustomListsTextMax) break;
        list += item;
        list += u',';
    }
    // A selection that yields no text adds no list and returns false.
    if (list.empty()) return false;
    lists.push_back(list);
    return true;
}

void ApplyFormulaBarVisibility(View& view) {
    FormulaBar& bar = EditingOf(view).formulaBar;
    // Shown with no edit control yet: the bar is made across the top of the client area, widened
    // by the scroll bar's size and kFormulaBarHeight tall. Shown with an edit control already
    // there: nothing changes.
    if (bar.shown && !bar.edit) {
        const RECT& c = ScreenOf(view).layout.clientRect;
        FormulaBarCreateIfShown(view, RECT{c.left, c.top, c.right + kScrollBarSize, c.top + kFormulaBarHeight},
                                BookOf(view).hwndMain);
    } else if (!bar.shown) {
        FormulaBarDestroyEditor(bar);
    }
}

void OptionsCommand(View& view, CustomLists& lists, uint16_t& startPage) {
    BookWindow& book = BookOf(view);
    if (!ActiveSheetOf(book)) return;
    OptionsSheet sheet{view, lists, startPage};
    // Any result but 1 leaves the view as it was, and so does a workbook closed while the sheet
    // was up. Custom-list edits stay either way.
    if (RunPropertySheet(sheet, book.hwndMain, IDS_OPTIONS, kPageTemplates, kOptionsPageCount, OptionsPageProc,
                         startPage) != 1 ||
        !book.doc)
        return;
    ApplyFormulaBarVisibility(view);
    // The bar and the headers change the layout: the scroll bars follow.
    CallsOf(view).relayoutMainWindow();
    InvalidateView(view, kRedrawAll);
    // The workbook is marked changed on every OK, whether or not any setting changed.
    MarkWorkbookChanged(*book.doc);
}
