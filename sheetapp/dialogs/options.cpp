#include "sheetapp/dialogs/options.h"

#include <algorithm>
#include <string>

#include "engine/model/rangeiter.h"
#include "engine/model/workbook.h"
#include "platform/controls/propsheet.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/window/customlists.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/window/help.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/view.h"

namespace {

constexpr int kMinFullScreenZoom = 25, kMaxFullScreenZoom = 200;
// "200" is the longest zoom the edit needs to take.
constexpr int kZoomDigits = 3;

// Room beside an item's text in the list box.
constexpr int kListTextMargin = 6;

constexpr int kPageTemplates[kOptionsPageCount] = {IDD_OPTIONS_VIEW, IDD_OPTIONS_GENERAL, IDD_OPTIONS_LISTS};

int PageIndex(HWND page) { return SheetPageOf(page)->index; }

void Answer(HWND page, LRESULT result) { SetWindowLongW(page, DWL_MSGRESULT, LONG(result)); }

// ---- View

void InitViewPage(App& app, HWND page) {
    const Worksheet& sheet = *ActiveSheetOf(app);
    CheckDlgButton(page, IDC_OPT_FORMULABAR, app.formulaBar.shown ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_OPT_HEADERS, sheet.showHeaders ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_OPT_GRIDLINES, sheet.showGridlines ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_OPT_ZEROS, sheet.showZeros ? BST_CHECKED : BST_UNCHECKED);
}

bool Checked(HWND page, int control) { return IsDlgButtonChecked(page, control) == BST_CHECKED; }

// The display flags belong to the active sheet only.
void ApplyViewPage(App& app, HWND page) {
    Worksheet& sheet = *ActiveSheetOf(app);
    app.formulaBar.shown = Checked(page, IDC_OPT_FORMULABAR);
    sheet.showHeaders = Checked(page, IDC_OPT_HEADERS);
    sheet.showGridlines = Checked(page, IDC_OPT_GRIDLINES);
    sheet.showZeros = Checked(page, IDC_OPT_ZEROS);
}

// ---- General

void InitGeneralPage(App& app, HWND page) {
    HWND combo = GetDlgItem(page, IDC_OPT_MOVEENTER);
    for (UINT id : {IDS_MOVE_NONE, IDS_MOVE_RIGHT, IDS_MOVE_DOWN})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadAppString(id).c_str()));
    SendMessageW(combo, CB_SETCURSEL, WPARAM(app.moveEnter), 0);
    CheckDlgButton(page, IDC_OPT_FSZOOMLIMIT, app.fullScreenZoomLimit ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageW(page, IDC_OPT_FSZOOM, EM_LIMITTEXT, kZoomDigits, 0);
    SetDlgItemInt(page, IDC_OPT_FSZOOM, UINT(app.fullScreenZoom), FALSE);
}

void ApplyGeneralPage(App& app, HWND page) {
    const LRESULT move = SendDlgItemMessageW(page, IDC_OPT_MOVEENTER, CB_GETCURSEL, 0, 0);
    if (move >= 0) app.moveEnter = int32_t(move);
    app.fullScreenZoomLimit = Checked(page, IDC_OPT_FSZOOMLIMIT) ? 1 : 0;
    WCHAR text[16] = {};
    GetDlgItemTextW(page, IDC_OPT_FSZOOM, text, 16);
    app.fullScreenZoom = FullScreenZoomFromText(text);
}

// ---- Custom Lists

// Each list shows without its final ","; the box scrolls sideways as far
// as the longest one reaches.
void FillListsBox(App& app, HWND page, int select) {
    HWND box = GetDlgItem(page, IDC_LISTS_LIST);
    SendMessageW(box, LB_RESETCONTENT, 0, 0);
    HDC dc = GetDC(box);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
    int widest = 0;
    for (const std::u16string& list : app.customLists) {
        std::u16string shown = list;
        if (!shown.empty() && shown.back() == u',') shown.pop_back();
        SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        SIZE size{};
        GetTextExtentPoint32W(dc, shown.c_str(), int(shown.size()), &size);
        widest = std::max<int>(widest, size.cx);
    }
    SelectObject(dc, oldFont);
    ReleaseDC(box, dc);
    SendMessageW(box, LB_SETHORIZONTALEXTENT, WPARAM(widest + kListTextMargin), 0);
    SendMessageW(box, LB_SETCURSEL, WPARAM(select), 0);
}

void DeleteSelectedList(App& app, HWND page) {
    const LRESULT selected = SendDlgItemMessageW(page, IDC_LISTS_LIST, LB_GETCURSEL, 0, 0);
    if (selected < 0 || size_t(selected) >= app.customLists.size()) return;
    app.customLists.erase(app.customLists.begin() + selected);
    FillListsBox(app, page, 0);
}

void ImportList(App& app, HWND page) {
    if (ImportCustomList(app)) FillListsBox(app, page, int(app.customLists.size()) - 1);
}

// ---- The pages' procedure

void InitPage(App& app, HWND page, int index) {
    switch (index) {
        case kOptionsView: InitViewPage(app, page); break;
        case kOptionsGeneral: InitGeneralPage(app, page); break;
        case kOptionsLists: FillListsBox(app, page, 0); break;
    }
}

BOOL OnNotify(App& app, HWND page, const NMHDR& header) {
    const int index = PageIndex(page);
    switch (header.code) {
        case PSN_KILLACTIVE:
            app.optionsPage = uint16_t(index);
            Answer(page, FALSE);
            return TRUE;
        case PSN_APPLY:
            if (index == kOptionsView) ApplyViewPage(app, page);
            if (index == kOptionsGeneral) ApplyGeneralPage(app, page);
            Answer(page, PSNRET_NOERROR);
            return TRUE;
        case PSN_HELP:
            ShowHelp(u"options");
            return TRUE;
    }
    return FALSE;
}

BOOL OptionsPageProc(HWND page, UINT msg, WPARAM w, LPARAM l) {
    const SheetPage* handed = SheetPageOf(page, msg, l);
    if (!handed || !ActiveSheetOf(handed->Of<App>())) return FALSE;
    App* app = &handed->Of<App>();
    switch (msg) {
        case WM_INITDIALOG:
            InitPage(*app, page, handed->index);
            return TRUE;
        case WM_NOTIFY:
            return l ? OnNotify(*app, page, *reinterpret_cast<const NMHDR*>(l)) : FALSE;
        case WM_COMMAND:
            if (PageIndex(page) != kOptionsLists || HIWORD(w) != BN_CLICKED) return FALSE;
            if (LOWORD(w) == IDC_LISTS_DELETE) DeleteSelectedList(*app, page);
            if (LOWORD(w) == IDC_LISTS_IMPORT) ImportList(*app, page);
            return TRUE;
    }
    return FALSE;
}

}  // namespace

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

bool ImportCustomList(App& app) {
    Worksheet* sheet = ActiveSheetOf(app);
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
    if (list.empty()) return false;
    app.customLists.push_back(list);
    return true;
}

void ApplyFormulaBarVisibility(App& app) {
    FormulaBar& bar = app.formulaBar;
    if (bar.shown && !bar.edit) {
        const RECT& c = app.layout.clientRect;
        FormulaBarCreateIfShown(app, RECT{c.left, c.top, c.right + kScrollBarSize, c.top + kFormulaBarHeight},
                                app.hwndMain);
    } else if (!bar.shown) {
        FormulaBarDestroyEditor(bar);
    }
}

void OptionsCommand(App& app) {
    if (!ActiveSheetOf(app)) return;
    if (RunPropertySheet(app, app.hwndMain, IDS_OPTIONS, kPageTemplates, kOptionsPageCount, OptionsPageProc, app.optionsPage) != 1 ||
        !app.doc)
        return;
    ApplyFormulaBarVisibility(app);
    // The bar and the headers change the layout: the scroll bars follow.
    app.calls.relayoutMainWindow();
    InvalidateView(app, kRedrawAll);
    MarkWorkbookChanged(*app.doc);
}
