#include "sheetapp/window/appdialog.h"

#include <vector>

#include "platform/controls/propsheet.h"
#include "sheetapp/window/app.h"

int RunAppDialog(App& app, UINT id, HWND owner, DLGPROC proc) {
    return DialogBoxParamW(app.hInstance, MAKEINTRESOURCEW(id), owner, proc, reinterpret_cast<LPARAM>(&app));
}

HWND CreateAppDialog(App& app, UINT id, HWND owner, DLGPROC proc) {
    return CreateDialogParamW(app.hInstance, MAKEINTRESOURCEW(id), owner, proc, reinterpret_cast<LPARAM>(&app));
}

App* DialogApp(HWND dialog, UINT msg, LPARAM l) {
    if (msg == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWL_USER, l);
    return DialogApp(dialog);
}

App* DialogApp(HWND dialog) { return reinterpret_cast<App*>(GetWindowLongPtrW(dialog, DWL_USER)); }

INT_PTR RunAppPropertySheet(App& app, UINT caption, const int* templates, int count, DLGPROC proc, int startPage) {
    // The hand-overs live as long as the sheet, which is modal.
    std::vector<AppSheetPage> handed(size_t(count), AppSheetPage{});
    std::vector<PROPSHEETPAGEW> pages(size_t(count), PROPSHEETPAGEW{});
    for (int i = 0; i < count; ++i) {
        handed[size_t(i)] = AppSheetPage{&app, i};
        pages[size_t(i)].dwSize = sizeof(PROPSHEETPAGEW);
        pages[size_t(i)].dwFlags = PSP_HASHELP;
        pages[size_t(i)].hInstance = app.hInstance;
        pages[size_t(i)].pszTemplate = MAKEINTRESOURCEW(templates[i]);
        pages[size_t(i)].pfnDlgProc = proc;
        pages[size_t(i)].lParam = reinterpret_cast<LPARAM>(&handed[size_t(i)]);
    }
    const std::u16string text = LoadAppString(caption);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.hwndParent = app.hwndMain;
    header.hInstance = app.hInstance;
    header.pszCaption = text.c_str();
    header.nPages = UINT(count);
    header.nStartPage = startPage >= 0 && startPage < count ? UINT(startPage) : 0;
    header.ppsp = pages.data();
    return PropertySheetW(&header);
}

const AppSheetPage* SheetPageOf(HWND page, UINT msg, LPARAM l) {
    if (msg == WM_INITDIALOG && l)
        SetWindowLongPtrW(page, DWL_USER, reinterpret_cast<const PROPSHEETPAGEW*>(l)->lParam);
    return SheetPageOf(page);
}

const AppSheetPage* SheetPageOf(HWND page) {
    return reinterpret_cast<const AppSheetPage*>(GetWindowLongPtrW(page, DWL_USER));
}
