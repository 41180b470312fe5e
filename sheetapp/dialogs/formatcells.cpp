// Format Cells: the command and the property sheet around the five pages.
// The state they edit and the change built from it are formatcells_state's;
// the pages themselves are in formatcells_number.cpp (Format) and
// formatcells_pages.cpp (Align, Font, Border, Protect).
#include "sheetapp/dialogs/formatcells.h"

#include "engine/edit/editcommands.h"
#include "engine/model/sheet.h"
#include "engine/edit/undo.h"
#include "engine/model/workbook.h"
#include "platform/controls/propsheet.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/dialogs/formatcells_number.h"
#include "sheetapp/dialogs/formatcells_pages.h"
#include "sheetapp/dialogs/formatcells_state.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/help.h"
#include "engine/model/session.h"

namespace {

// Indexed by FormatCellsPage, so a page's position in the sheet is its index here; InitPage,
// ApplyPage and the command switch all dispatch on that index, so this order must follow the enum.
constexpr int kPageTemplates[kFormatPageCount] = {IDD_FORMAT_NUMBER, IDD_FORMAT_ALIGN, IDD_FORMAT_FONT,
                                                  IDD_FORMAT_BORDER, IDD_FORMAT_PROTECT};

// ---- The sheet

int PageIndex(HWND page) { return SheetPageOf(page)->index; }

// A page answers a property-sheet notification through DWL_MSGRESULT; the TRUE the procedure
// returns only says the message was handled.
void Answer(HWND page, LRESULT result) { SetWindowLongW(page, DWL_MSGRESULT, LONG(result)); }

// Sends the page to its own initialiser by tab index; an index outside the enum leaves the page as
// its template made it.
void InitPage(FormatCellsRun& run, HWND page, int index) {
    switch (index) {
        case kFormatPageNumber: InitNumberPage(run, page); break;
        case kFormatPageAlign: InitAlignPage(run, page); break;
        case kFormatPageFont: InitFontPage(run, page); break;
        case kFormatPageBorder: InitBorderPage(run, page); break;
        case kFormatPageProtect: InitProtectPage(run, page); break;
    }
}

// Each page writes its controls back into run.state; a page the user never opened gets no
// PSN_APPLY, so its part of run.state stays as ReadSelectionFormat left it.
void ApplyPage(FormatCellsRun& run, HWND page) {
    switch (PageIndex(page)) {
        case kFormatPageNumber: ApplyNumberPage(run, page); break;
        case kFormatPageAlign: ApplyAlignPage(run, page); break;
        case kFormatPageFont: ApplyFontPage(run, page); break;
        case kFormatPageBorder: ApplyBorderPage(run, page); break;
        case kFormatPageProtect: ApplyProtectPage(run, page); break;
    }
}

// Any other notification goes to default handling.
BOOL OnNotify(FormatCellsRun& run, HWND page, const NMHDR& header) {
    switch (header.code) {
        // Records the page being left in the caller's startPage, so the next Format Cells opens
        // where this one ended; FALSE lets the page change go ahead.
        case PSN_KILLACTIVE:
            *run.startPage = uint16_t(PageIndex(page));
            Answer(page, FALSE);
            return TRUE;
        // PSNRET_NOERROR lets the sheet close after OK.
        case PSN_APPLY:
            ApplyPage(run, page);
            Answer(page, PSNRET_NOERROR);
            return TRUE;
        case PSN_HELP: ShowHelp(u"format"); return TRUE;
    }
    return FALSE;
}

// Each page is handed the run (RunPropertySheet below).
BOOL FormatCellsPageProc(HWND page, UINT msg, WPARAM w, LPARAM l) {
    // Messages for which no SheetPage is found go to default handling.
    const SheetPage* handed = SheetPageOf(page, msg, l);
    if (!handed) return FALSE;
    // The run is shared by all five pages, so an edit on one page is seen by the others.
    FormatCellsRun* run = &handed->Of<FormatCellsRun>();
    switch (msg) {
        case WM_INITDIALOG: InitPage(*run, page, handed->index); return TRUE;
        // A WM_NOTIFY without a header has nothing to read.
        case WM_NOTIFY: return l ? OnNotify(*run, page, *reinterpret_cast<const NMHDR*>(l)) : FALSE;
        case WM_COMMAND: {
            const int control = LOWORD(w), code = HIWORD(w);
            // Only the Format, Font and Border pages react to their controls; commands on Align
            // and Protect go to default handling.
            switch (PageIndex(page)) {
                case kFormatPageNumber: NumberPageCommand(*run, page, control, code); return TRUE;
                case kFormatPageFont: FontPageCommand(*run, page, control, code); return TRUE;
                case kFormatPageBorder: BorderPageCommand(*run, page, control, code); return TRUE;
            }
            return FALSE;
        }
    }
    return FALSE;
}

// True after OK.
bool RunPropertySheet(FormatCellsRun& run) {
    // The sheet opens on *run.startPage, and its result is 1 only after OK.
    const INT_PTR result = RunPropertySheet(run, BookOf(*run.view).hwndMain, IDS_FORMAT_CELLS, kPageTemplates,
                                            kFormatPageCount, FormatCellsPageProc, *run.startPage);
    return result == 1;
}

}  // namespace

void FormatCellsCommand(View& view, uint16_t& startPage) {
    BookWindow& book = BookOf(view);
    Worksheet* sheet = ActiveSheetOf(book);
    if (!sheet) return;
    // The menu item and the button are greyed under protection; Ctrl+1
    // reaches here all the same.
    if (IsProtected(book)) {
        MessageBeep(MB_OK);
        return;
    }
    // run.start holds the format read from the selection and run.state is the copy the pages edit;
    // after OK the two are compared to find what changed.
    FormatCellsRun run;
    run.view = &view;
    run.startPage = &startPage;
    run.start = ReadSelectionFormat(*sheet);
    run.state = run.start.state;
    if (!RunPropertySheet(run)) return;
    // The workbook may be gone when the program was closed under the sheet.
    if (!book.doc || ActiveSheetOf(book) != sheet) return;
    // OK with nothing edited records no command, so the undo history gains no empty entry.
    if (!FormatStateChanged(run.start.state, run.state)) return;
    FormatChange change;
    // A change that cannot be built records nothing.
    if (!BuildFormatChange(run.start, run.state, change)) return;
    // The style and font parts travel with masks, so only the attributes that were changed are
    // written over the selection.
    RecordFormat(UndoHistoryOf(SessionOf(view)), change.style, change.styleMask, change.font, change.fontMask);
}
