// Dialogs and property sheets are handed what they work on. A dialog
// procedure is called with its window alone, so what it works on travels as
// the dialog's creation parameter and is kept in the dialog's DWL_USER from
// WM_INITDIALOG on: each procedure works on what it was opened for, whatever
// else is open. Most are handed the view (view.h); a dialog that uses other
// parts of the App as well is handed a small struct of them. A property
// sheet's pages are handed theirs with their index the same way. The
// templates are the program's (resources.h).
#pragma once
#include "platform/user/dialog.h"
#include "platform/user/user.h"

// DialogBoxParamW of the program's template `id` over `owner`, handing it
// `handed`; its result.
int RunHandingDialog(void* handed, UINT id, HWND owner, DLGPROC proc);
// CreateDialogParamW in the same way: a modeless dialog over `owner`.
HWND CreateHandingDialog(void* handed, UINT id, HWND owner, DLGPROC proc);
// What the dialog was handed: at WM_INITDIALOG it is taken from `l` and
// kept; null before then.
void* KeepHanded(HWND dialog, UINT msg, LPARAM l);
void* KeptHanded(HWND dialog);

template <class Handed>
int RunDialog(Handed& handed, UINT id, HWND owner, DLGPROC proc) {
    return RunHandingDialog(&handed, id, owner, proc);
}
template <class Handed>
HWND CreateModelessDialog(Handed& handed, UINT id, HWND owner, DLGPROC proc) {
    return CreateHandingDialog(&handed, id, owner, proc);
}
// A dialog procedure asks for what it is handed by the type it was run with.
template <class Handed>
Handed* DialogHanded(HWND dialog, UINT msg, LPARAM l) {
    return static_cast<Handed*>(KeepHanded(dialog, msg, l));
}
template <class Handed>
Handed* DialogHanded(HWND dialog) {
    return static_cast<Handed*>(KeptHanded(dialog));
}

// What RunPropertySheet hands each page: what the sheet works on and the
// page's index.
struct SheetPage {
    void* handed = nullptr;
    int index = 0;

    template <class Handed>
    Handed& Of() const {
        return *static_cast<Handed*>(handed);
    }
};

// A property sheet over `owner`, captioned by string `caption`, with a page
// for each template, each run by `proc` and handed `handed`; a start page out
// of range is the first. PropertySheetW's result (1 after OK).
INT_PTR RunHandingPropertySheet(void* handed, HWND owner, UINT caption, const int* templates, int count, DLGPROC proc,
                                int startPage);
template <class Handed>
INT_PTR RunPropertySheet(Handed& handed, HWND owner, UINT caption, const int* templates, int count, DLGPROC proc,
                         int startPage) {
    return RunHandingPropertySheet(&handed, owner, caption, templates, count, proc, startPage);
}
// The page's hand-over: at WM_INITDIALOG taken from the PROPSHEETPAGEW in
// `l` and kept; null before then.
const SheetPage* SheetPageOf(HWND page, UINT msg, LPARAM l);
const SheetPage* SheetPageOf(HWND page);
