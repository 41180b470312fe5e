#include "sheetapp/window/app.h"

#include <cassert>
#include <vector>

#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "platform/controls/propsheet.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/view.h"

namespace {

App* g_app = nullptr;

}  // namespace

App* TheApp() { return g_app; }

std::u16string LoadAppString(UINT id) { return LoadStringText(lumoResourceModule(), id); }

INT_PTR RunAppPropertySheet(App& app, UINT caption, const int* templates, int count, DLGPROC proc, int startPage) {
    std::vector<PROPSHEETPAGEW> pages(size_t(count), PROPSHEETPAGEW{});
    for (int i = 0; i < count; ++i) {
        pages[size_t(i)].dwSize = sizeof(PROPSHEETPAGEW);
        pages[size_t(i)].dwFlags = PSP_HASHELP;
        pages[size_t(i)].hInstance = app.hInstance;
        pages[size_t(i)].pszTemplate = MAKEINTRESOURCEW(templates[i]);
        pages[size_t(i)].pfnDlgProc = proc;
        pages[size_t(i)].lParam = i;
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

Worksheet* AppActiveSheet(const App& app) { return app.doc ? app.doc->activeSheet : nullptr; }

App::App() {
    assert(!g_app && "one App at a time");
    g_app = this;
}

App::~App() { g_app = nullptr; }
