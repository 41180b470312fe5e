/*
 * Opens dialogs and property sheets from the program's resource module, passing each a pointer as
 * its creation parameter. The procedure stores that pointer in DWL_USER at WM_INITDIALOG and reads
 * it back on later messages. Property sheet pages receive a SheetPage holding the pointer and the
 * page index instead.
 */
#include "sheetapp/window/appdialog.h"

#include <string>
#include <vector>

#include "platform/controls/propsheet.h"
#include "sheetapp/window/resources.h"

int RunHandingDialog(void* handed, UINT id, HWND owner, DLGPROC proc) {
    return DialogBoxParamW(lumoResourceModule(), MAKEINTRESOURCEW(id), owner, proc, reinterpret_cast<LPARAM>(handed));
}

HWND CreateHandingDialog(void* handed, UINT id, HWND owner, DLGPROC proc) {
    return CreateDialogParamW(lumoResourceModule(), MAKEINTRESOURCEW(id), owner, proc,
                              reinterpret_cast<LPARAM>(handed));
}

void* KeepHanded(HWND dialog, UINT msg, LPARAM l) {
    // Only WM_INITDIALOG carries the pointer in l. Before it the slot reads null; afterwards every
    // message reads the stored value.
    if (msg == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWL_USER, l);
    return KeptHanded(dialog);
}

void* KeptHanded(HWND dialog) { return reinterpret_cast<void*>(GetWindowLongPtrW(dialog, DWL_USER)); }

INT_PTR RunHandingPropertySheet(void* handed, HWND owner, UINT caption, const int* templates, int count, DLGPROC proc,
                                int startPage) {
    // The hand-overs live as long as the sheet, which is modal.
    std::vector<SheetPage> pagesHanded(size_t(count), SheetPage{});
    std::vector<PROPSHEETPAGEW> pages(size_t(count), PROPSHEETPAGEW{});
    for (int i = 0; i < count; ++i) {
        pagesHanded[size_t(i)] = SheetPage{handed, i};
        pages[size_t(i)].dwSize = sizeof(PROPSHEETPAGEW);
        pages[size_t(i)].dwFlags = PSP_HASHELP;
        pages[size_t(i)].hInstance = lumoResourceModule();
        pages[size_t(i)].pszTemplate = MAKEINTRESOURCEW(templates[i]);
        pages[size_t(i)].pfnDlgProc = proc;
        // Each page's lParam points at its entry in pagesHanded. That vector is sized up front and
        // never grows, so the addresses stay valid while the modal PropertySheetW runs.
        pages[size_t(i)].lParam = reinterpret_cast<LPARAM>(&pagesHanded[size_t(i)]);
    }
    const std::u16string text = LoadAppString(caption);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.hwndParent = owner;
    header.hInstance = lumoResourceModule();
    // The header only points at these characters, so text must outlive the PropertySheetW call
    // below.
    header.pszCaption = text.c_str();
    header.nPages = UINT(count);
    // For example, startPage 5 with three pages opens page 0, as does any negative startPage.
    header.nStartPage = startPage >= 0 && startPage < count ? UINT(startPage) : 0;
    header.ppsp = pages.data();
    return PropertySheetW(&header);
}

const SheetPage* SheetPageOf(HWND page, UINT msg, LPARAM l) {
    if (msg == WM_INITDIALOG && l)
        SetWindowLongPtrW(page, DWL_USER, reinterpret_cast<const PROPSHEETPAGEW*>(l)->lParam);
    return SheetPageOf(page);
}

const SheetPage* SheetPageOf(HWND page) {
    return reinterpret_cast<const SheetPage*>(GetWindowLongPtrW(page, DWL_USER));
}
