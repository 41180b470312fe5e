/*
 * Runs the Paste Special dialog. The check boxes are loaded from the workbook's paste options when
 * the dialog opens and written back only on OK, and then the paste runs with them. Afterwards the
 * options are reset to their defaults whichever button closed the dialog. kBoxes ties each check
 * box to one option field through a member pointer, so the loading and storing loops stay in step.
 */
#include "sheetapp/grid/pastechoice.h"

#include "engine/model/workbook.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/grid/clipboard.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/help.h"

namespace {

struct OptionBox {
    int control;
    uint32_t PasteSpecialOptions::*field;
};
// Adding a row here is enough for both the load in WM_INITDIALOG and the store on OK.
constexpr OptionBox kBoxes[] = {
    {IDC_PASTE_CONTENTS, &PasteSpecialOptions::contents},
    {IDC_PASTE_FORMATS, &PasteSpecialOptions::formats},
    {IDC_PASTE_RESULTS, &PasteSpecialOptions::resultsOnly},
    {IDC_PASTE_SKIPEMPTY, &PasteSpecialOptions::skipEmpty},
};

BOOL PasteSpecialDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    View* view = DialogHanded<View>(dialog, msg, l);
    // With no view or no open workbook, every message goes unhandled.
    if (!view || !BookOf(*view).doc) return FALSE;
    PasteSpecialOptions& options = BookOf(*view).doc->pasteSpecial;
    switch (msg) {
        case WM_INITDIALOG:
            for (const OptionBox& box : kBoxes)
                CheckDlgButton(dialog, box.control, options.*box.field ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        case WM_HELP: ShowHelp(u"paste_special"); return TRUE;
        case WM_COMMAND:
            if (LOWORD(w) == IDOK) {
                for (const OptionBox& box : kBoxes)
                    options.*box.field = IsDlgButtonChecked(dialog, box.control) == BST_CHECKED ? 1 : 0;
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            if (LOWORD(w) == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

}  // namespace

void PasteSpecialCommand(View& view) {
    BookWindow& book = BookOf(view);
    if (!book.doc) return;
    const int answer = RunDialog(view, IDD_PASTE_SPECIAL, book.hwndMain, PasteSpecialDialogProc);
    // The workbook may be gone when the program was closed under the dialog.
    if (answer == IDOK && book.doc) PasteFromClipboard(view);
    // This runs after OK and Cancel alike, so the choice lasts for this one paste only.
    if (book.doc) book.doc->pasteSpecial = PasteSpecialOptions{};
}
