// Dialogs and property sheets run over the App. A dialog procedure is called
// with its window alone, so the App travels as the dialog's creation
// parameter and is kept in the dialog's DWL_USER from WM_INITDIALOG on: each
// procedure works on the App it was opened for, whatever else is open. A
// property sheet's pages are handed the App with their index the same way.
#pragma once
#include "platform/user/dialog.h"
#include "platform/user/user.h"

struct App;

// DialogBoxParamW of the program's template `id` over `owner`, with the App
// as the parameter; its result.
int RunAppDialog(App& app, UINT id, HWND owner, DLGPROC proc);
// CreateDialogParamW in the same way: a modeless dialog over `owner`.
HWND CreateAppDialog(App& app, UINT id, HWND owner, DLGPROC proc);
// The App of a dialog run by RunAppDialog or CreateAppDialog: at
// WM_INITDIALOG it is taken from `l` and kept; null before then.
App* DialogApp(HWND dialog, UINT msg, LPARAM l);
// The App kept by the dialog; null before its WM_INITDIALOG.
App* DialogApp(HWND dialog);

// What RunAppPropertySheet hands each page: the App and the page's index.
struct AppSheetPage {
    App* app = nullptr;
    int index = 0;
};

// A property sheet over the main window, captioned by string `caption`, with
// a page for each template, each run by `proc`; a start page out of range is
// the first. PropertySheetW's result (1 after OK).
INT_PTR RunAppPropertySheet(App& app, UINT caption, const int* templates, int count, DLGPROC proc, int startPage);
// The page's App and index: at WM_INITDIALOG taken from the PROPSHEETPAGEW
// in `l` and kept; null before then.
const AppSheetPage* SheetPageOf(HWND page, UINT msg, LPARAM l);
const AppSheetPage* SheetPageOf(HWND page);
