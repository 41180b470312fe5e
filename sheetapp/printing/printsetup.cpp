// Page Setup: a property sheet of two pages, "Page" (the sheet's scaling or
// fit, its print titles, the print state's gridlines and page order) and
// "Header/Footer" (the texts kept in the settings).
#include <algorithm>
#include <string>

#include "engine/model/workbook.h"
#include "platform/controls/propsheet.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/printing/print.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/dialogtext.h"
#include "sheetapp/window/help.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/bookwindow.h"

namespace {

// Page indexes are positions in kPageTemplates and also the value stored in pageSetupPage; the
// count entry sizes the template array.
enum { kPageSetupPage, kHeaderFooterPage, kPageSetupPageCount };
constexpr int kPageTemplates[kPageSetupPageCount] = {IDD_PAGE_SETUP_PAGE, IDD_PAGE_SETUP_HEADER};
// Header and footer texts are limited to this many characters, both in the combo boxes and when
// they are read back.
constexpr int kHeaderFooterTextMax = 127;
// A number's edit is read whole, leading zeros and all, before it is clamped.
constexpr int kNumberTextMax = 128;

int PageIndex(HWND page) { return SheetPageOf(page)->index; }
// A notification's answer goes into DWL_MSGRESULT, and the procedure must also return TRUE for the
// dialog manager to use it.
void Answer(HWND page, LRESULT result) { SetWindowLongW(page, DWL_MSGRESULT, LONG(result)); }
bool Checked(HWND page, int control) { return IsDlgButtonChecked(page, control) == BST_CHECKED; }
void Check(HWND page, int control, bool on) { CheckDlgButton(page, control, on ? BST_CHECKED : BST_UNCHECKED); }

bool HasTitles(const Worksheet& sheet) { return sheet.columnsFrozen || sheet.rowsFrozen; }

void InitPagePage(Printing& print, HWND page) {
    const Worksheet& sheet = *ActiveSheetOf(BookOf(print.view));
    const SheetPrintSettings& p = sheet.print;
    // CheckRadioButton clears every button from IDC_PS_ADJUST to IDC_PS_FIT and checks one: Fit
    // when fitToPages is nonzero, Adjust otherwise.
    CheckRadioButton(page, IDC_PS_ADJUST, IDC_PS_FIT, p.fitToPages ? IDC_PS_FIT : IDC_PS_ADJUST);
    // Typing is capped at three characters, but PrintSettingFromText still clamps whatever text
    // the edits hold when the page is applied.
    SendDlgItemMessageW(page, IDC_PS_SCALE, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessageW(page, IDC_PS_WIDE, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessageW(page, IDC_PS_TALL, EM_LIMITTEXT, 3, 0);
    SetDlgItemInt(page, IDC_PS_SCALE, p.scalingPercent, FALSE);
    SetDlgItemInt(page, IDC_PS_WIDE, p.pagesWide, FALSE);
    SetDlgItemInt(page, IDC_PS_TALL, p.pagesTall, FALSE);
    // Titles are the frozen panes: without them there is nothing to repeat.
    Check(page, IDC_PS_TITLES, HasTitles(sheet) && p.printTitles);
    // With no frozen panes the box is also disabled, so it stays unchecked and ApplyPagePage
    // stores 0.
    EnableWindow(GetDlgItem(page, IDC_PS_TITLES), HasTitles(sheet));
    // Gridlines and page order come from the shared print state, not the sheet, so they are the
    // same whichever sheet is active.
    const PrintState& st = print.state;
    Check(page, IDC_PS_GRIDLINES, st.printGridlines);
    // Only order 1 shows as checked; any other stored value shows unchecked and is written back as
    // 0.
    Check(page, IDC_PS_ORDER, st.pageOrder == 1);
}

void ApplyPagePage(Printing& print, HWND page) {
    Worksheet& sheet = *ActiveSheetOf(BookOf(print.view));
    SheetPrintSettings& p = sheet.print;
    p.fitToPages = Checked(page, IDC_PS_FIT) ? 1 : 0;
    // Each number is clamped on apply: scale text "0075" gives 75, "5" gives 25 and an empty edit
    // gives 25. Page counts use 1 to 999.
    p.scalingPercent = PrintSettingFromText(DialogItemText(page, IDC_PS_SCALE, kNumberTextMax).c_str(), 25, 300);
    p.pagesWide = PrintSettingFromText(DialogItemText(page, IDC_PS_WIDE, kNumberTextMax).c_str(), 1, 999);
    p.pagesTall = PrintSettingFromText(DialogItemText(page, IDC_PS_TALL, kNumberTextMax).c_str(), 1, 999);
    // The frozen-pane test is repeated so titles are never stored for a sheet that has none.
    p.printTitles = HasTitles(sheet) && Checked(page, IDC_PS_TITLES) ? 1 : 0;
    PrintState& st = print.state;
    st.printGridlines = Checked(page, IDC_PS_GRIDLINES);
    st.pageOrder = Checked(page, IDC_PS_ORDER) ? 1 : 0;
}

// The five usual texts, and the current one as a sixth when it is another.
void FillHeaderFooterCombo(HWND page, int control, const std::u16string& current) {
    HWND combo = GetDlgItem(page, control);
    SendMessageW(combo, CB_LIMITTEXT, kHeaderFooterTextMax, 0);
    int selected = -1;
    for (UINT id = IDS_HEADER_FOOTER_FIRST; id <= IDS_HEADER_FOOTER_LAST; ++id) {
        const std::u16string item = LoadAppString(id);
        const LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        // The index CB_ADDSTRING returns is kept because it is the item's real position in the
        // list. If the current text matches several items, the last match wins.
        if (!current.empty() && item == current) selected = int(index);
    }
    // An empty current text adds nothing and leaves selected at -1, which CB_SETCURSEL takes as no
    // selection.
    if (!current.empty() && selected < 0)
        selected = int(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(current.c_str())));
    SendMessageW(combo, CB_SETCURSEL, WPARAM(selected), 0);
}

void InitHeaderFooterPage(HWND page) {
    FillHeaderFooterCombo(page, IDC_PS_HEADER, PrintHeaderText());
    FillHeaderFooterCombo(page, IDC_PS_FOOTER, PrintFooterText());
}

void ApplyHeaderFooterPage(HWND page) {
    SetPrintHeaderFooter(DialogItemText(page, IDC_PS_HEADER, kHeaderFooterTextMax),
                         DialogItemText(page, IDC_PS_FOOTER, kHeaderFooterTextMax));
}

BOOL OnNotify(Printing& print, HWND page, const NMHDR& header) {
    const int index = PageIndex(page);
    switch (header.code) {
        case PSN_KILLACTIVE:
            // The page being left is remembered, and PageSetupSheet opens the sheet on that page
            // next time.
            print.state.pageSetupPage = uint32_t(index);
            // FALSE lets the page lose activation.
            Answer(page, FALSE);
            return TRUE;
        case PSN_APPLY:
            // Each page applies only its own controls. A page that was never opened has no window
            // and gets no PSN_APPLY, so its settings stay as they were.
            if (index == kPageSetupPage) ApplyPagePage(print, page);
            if (index == kHeaderFooterPage) ApplyHeaderFooterPage(page);
            Answer(page, PSNRET_NOERROR);
            return TRUE;
        case PSN_HELP: ShowHelp(u"page_setup"); return TRUE;
    }
    return FALSE;
}

BOOL PageSetupPageProc(HWND page, UINT msg, WPARAM, LPARAM l) {
    const SheetPage* handed = SheetPageOf(page, msg, l);
    // Messages that come before the page record is found, or that arrive when there is no active
    // sheet, get default handling.
    if (!handed || !ActiveSheetOf(BookOf(handed->Of<Printing>().view))) return FALSE;
    Printing& print = handed->Of<Printing>();
    switch (msg) {
        case WM_INITDIALOG: {
            const int index = handed->index;
            if (index == kPageSetupPage) InitPagePage(print, page);
            else InitHeaderFooterPage(page);
            return TRUE;
        }
        // A null NMHDR pointer is never read.
        case WM_NOTIFY: return l ? OnNotify(print, page, *reinterpret_cast<const NMHDR*>(l)) : FALSE;
    }
    return FALSE;
}

}  // namespace

uint32_t PrintSettingFromText(const WCHAR* text, uint32_t low, uint32_t high) {
    // A text that is not a number counts as 0, and so becomes the lower bound.
    int64_t value = 0;
    // Digits are read up to the first non-digit, and the running value stops at high + 1, so a
    // long run of digits cannot grow without bound. For example, "99999" with 25..300 reaches 301
    // and is clamped to 300, and "12x" gives 12.
    for (const WCHAR* c = text; c && *c >= u'0' && *c <= u'9'; ++c)
        value = std::min<int64_t>(value * 10 + (*c - u'0'), high + 1);
    return uint32_t(std::clamp<int64_t>(value, low, high));
}

void PageSetupSheet(Printing& print) {
    if (!ActiveSheetOf(BookOf(print.view))) return;
    PrintState& st = print.state;
    // The workbook is marked changed only when the result is 1 and a document is still open.
    if (RunPropertySheet(print, BookOf(print.view).hwndMain, IDS_PAGE_SETUP, kPageTemplates, kPageSetupPageCount,
                         PageSetupPageProc, int(st.pageSetupPage)) != 1 ||
        !BookOf(print.view).doc)
        return;
    MarkWorkbookChanged(*BookOf(print.view).doc);
}
