#include "sheetapp/grid/formulabar.h"

#include <algorithm>
#include <cassert>

#include "engine/model/apperror.h"
#include "engine/text/cellinput.h"
#include "engine/text/valuetext.h"
#include "engine/edit/context.h"
#include "engine/model/locale.h"
#include "engine/edit/tasks.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "platform/user/control_defs.h"
#include "sheetapp/window/app.h"
#include "sheetapp/grid/celltask.h"
#include "sheetapp/grid/drawutil.h"
#include "sheetapp/grid/input.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/grid/cell_edit.h"
#include "sheetapp/window/view.h"

namespace {

// The bar's owner-drawn buttons, in the order of FormulaBar::buttons: the
// control and the picture drawn on it.
struct BarButton {
    int control;
    int bitmap;
};
constexpr BarButton kButtons[4] = {{IDC_FMLBAR_ACCEPT, IDB_FMLBAR_ACCEPT},
                                   {IDC_FMLBAR_CANCEL, IDB_FMLBAR_CANCEL},
                                   {IDC_FMLBAR_FUNCTION, IDB_FMLBAR_FUNCTION},
                                   {IDC_FMLBAR_QUICKENTRY, IDB_FMLBAR_QUICKENTRY}};

SIZE BitmapSize(HINSTANCE module, int id) {
    BITMAP info{};
    if (HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(id))) {
        GetObjectW(bitmap, sizeof info, &info);
        DeleteObject(bitmap);
    }
    return SIZE{info.bmWidth, info.bmHeight};
}

void EnableEditButtons(FormulaBar& bar, bool on) {
    for (int i : {kAcceptButton, kCancelButton})
        if (bar.buttons[i].hwnd) EnableWindow(bar.buttons[i].hwnd, on);
}

LRESULT PassOn(FormulaBar& bar, HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    return CallWindowProcW(bar.previousProc, hwnd, msg, w, l);
}

LRESULT PassOnAndReport(FormulaBar& bar, HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    LRESULT result = PassOn(bar, hwnd, msg, w, l);
    ReportAppError(nullptr);
    return result;
}

// The key went to the grid after a commit: the whole view is redrawn.
void AfterCommit(App& app) {
    if (Worksheet* sheet = ActiveSheetOf(app)) sheet->redraw = kRedrawAll;
    InvalidateRect(app.hwndMain, nullptr, FALSE);
}

LRESULT OnEditKeyDown(App& app, HWND hwnd, WPARAM key, LPARAM l) {
    FormulaBar& bar = app.formulaBar;
    if (!app.point.on && CheckLockedCell(app)) return 0;
    EndPointMode(app);
    switch (key) {
        case VK_ESCAPE:
            FormulaBarEndEdit(app);
            InvalidateView(app, kRedrawAll);
            return PassOnAndReport(bar, hwnd, WM_KEYDOWN, key, l);
        case VK_F2:
            EndPointMode(app);
            bar.editMode ^= 1;
            return PassOnAndReport(bar, hwnd, WM_KEYDOWN, key, l);
        case VK_TAB:
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
            break;
        default:
            return PassOnAndReport(bar, hwnd, WM_KEYDOWN, key, l);
    }
    const bool sideways = key == VK_LEFT || key == VK_RIGHT;
    if (sideways && bar.editMode == 1) return PassOnAndReport(bar, hwnd, WM_KEYDOWN, key, l);
    if (key != VK_TAB && BeginPointMode(app)) {
        SetFocus(app.hwndMain);
        OnKeyDown(app, int(key));
        return 1;
    }
    if (!CommitEdit(app, false)) return PassOnAndReport(bar, hwnd, WM_KEYDOWN, key, l);
    AfterCommit(app);
    OnKeyDown(app, int(key));
    return 1;
}

LRESULT OnEditChar(App& app, HWND hwnd, WPARAM ch, LPARAM l) {
    FormulaBar& bar = app.formulaBar;
    if (!app.point.on && CheckLockedCell(app)) return 0;
    EndPointMode(app);
    if (ch != u'\r' && ch != u'\n') return PassOnAndReport(bar, hwnd, WM_CHAR, ch, l);
    if (!CommitEdit(app, true)) return PassOnAndReport(bar, hwnd, WM_CHAR, ch, l);
    AfterCommit(app);
    return 1;
}

// The editor keeps its App in its user data, set before it is subclassed.
LRESULT EditSubclassProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    auto* owner = reinterpret_cast<App*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    assert(owner && "subclassed by FormulaBarCreateEditor");
    App& app = *owner;
    FormulaBar& bar = app.formulaBar;
    switch (msg) {
        case WM_KEYDOWN:
            return OnEditKeyDown(app, hwnd, w, l);
        case WM_CHAR:
            return OnEditChar(app, hwnd, w, l);
        case WM_LBUTTONDOWN:
            if (!app.point.on && CheckLockedCell(app)) return 0;
            // A cell task is not edited as text: its dialog opens instead.
            if (!bar.editing && ActiveCellHasTask(app)) {
                app.calls.cellTaskCommand();
                return 0;
            }
            bar.editMode = 1;
            FormulaBarBeginEdit(app);
            EndPointMode(app);
            return PassOnAndReport(bar, hwnd, msg, w, l);
        case WM_PASTE: {
            // Pasted text is not typed by the user: a cell task it brings
            // runs, like those of pasted cells, only with the user's consent.
            const LRESULT result = PassOnAndReport(bar, hwnd, msg, w, l);
            if (app.doc && HasTaskMarker(FormulaBarText(bar))) app.doc->cellsFromFile = true;
            return result;
        }
        default:
            return PassOnAndReport(bar, hwnd, msg, w, l);
    }
}

}  // namespace

void FormulaBarCreateIfShown(App& app, const RECT& rect, HWND parent) {
    if (!app.formulaBar.shown) return;
    FormulaBarCreateEditor(app, rect, parent);
    EnableEditButtons(app.formulaBar, false);
}

void FormulaBarCreateEditor(App& app, const RECT& rect, HWND parent) {
    FormulaBar& bar = app.formulaBar;
    if (bar.edit) return;
    bar.editorRect = rect;
    RECT editRect = rect;
    if (bar.shown) {
        editRect = FormulaBarLayout(bar, rect);
        for (int i = 0; i < 4; ++i) {
            const RECT& r = bar.buttons[i].rect;
            bar.buttons[i].hwnd = CreateWindowExW(
                0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | BS_OWNERDRAW, r.left, r.top,
                r.right - r.left, r.bottom - r.top, parent, reinterpret_cast<HMENU>(uintptr_t(kButtons[i].control)),
                app.hInstance, nullptr);
        }
    }
    bar.edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, editRect.left,
                               editRect.top, editRect.right - editRect.left, editRect.bottom - editRect.top, parent,
                               nullptr, app.hInstance, nullptr);
    if (!bar.edit) return;
    SetWindowLongPtrW(bar.edit, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&app));
    bar.previousProc = reinterpret_cast<WNDPROC>(
        SetWindowLongW(bar.edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&EditSubclassProc)));
    ShowWindow(bar.edit, SW_SHOW);
}

void FormulaBarDestroyEditor(FormulaBar& bar) {
    for (FormulaBarButton& b : bar.buttons) {
        if (b.hwnd) DestroyWindow(b.hwnd);
        b.hwnd = nullptr;
    }
    if (bar.edit) DestroyWindow(bar.edit);
    bar.edit = nullptr;
    if (bar.font) DeleteObject(bar.font);
    bar.font = nullptr;
}

void FormulaBarBeginEdit(App& app) {
    app.formulaBar.editing = 1;
    EnableEditButtons(app.formulaBar, true);
    app.calls.updateCommandUI();
}

void FormulaBarEndEdit(App& app) {
    FormulaBar& bar = app.formulaBar;
    bar.editing = 0;
    if (!bar.shown) FormulaBarDestroyEditor(bar);
    if (bar.edit) SetFocus(app.hwndMain);
    EnableEditButtons(bar, false);
    app.calls.updateCommandUI();
}

int CommitEdit(App& app, bool move) {
    FormulaBar& bar = app.formulaBar;
    BeginViewUpdate(app);
    EndPointMode(app);
    std::u16string text = FormulaBarText(bar);
    const Worksheet& sheet = *ActiveSheetOf(app);
    CellRecord cell;
    SheetCopyCell(sheet, sheet.selection.active.col, sheet.selection.active.row, cell);
    if (text != ValueToEditText(cell.value) && !EnterCellText(app, text)) {
        ReportAppError(nullptr);
        FormulaBarFocus(bar);
        --app.updateBatch;
        return 0;
    }
    FormulaBarEndEdit(app);
    app.selectionMoved = false;
    if (app.doc->tasks) {
        const Worksheet& active = *ActiveSheetOf(app);
        RunCellTriggerTask(*app.doc->tasks, active.selection.active.col, active.selection.active.row, false);
        app.calls.afterTaskRun();
    }
    --app.updateBatch;
    if (move && !app.selectionMoved) MoveAfterEnter(app);
    bar.editMode = 1;
    return 1;
}

bool CanPointAtCaret(FormulaBar& bar) {
    if (!bar.edit) return false;
    std::u16string text = FormulaBarText(bar);
    int s = 0, e = 0;
    FormulaBarGetSelection(bar, &s, &e);
    bar.insertedStart = uint32_t(s);
    bar.insertedLength = uint32_t(e - s);
    if (s < 1 || text.empty() || text[0] != u'=' || size_t(s) > text.size()) return false;
    const char16_t before = text[size_t(s) - 1];
    return std::u16string_view(u"+-*/<>=&(").find(before) != std::u16string_view::npos ||
           before == TheLocale().listSeparator;
}

void InsertPointedText(FormulaBar& bar, const std::u16string& text) {
    FormulaBarSelect(bar, int(bar.insertedStart), int(bar.insertedStart + bar.insertedLength));
    FormulaBarReplaceSelection(bar, text);
    bar.insertedLength = uint32_t(text.size());
}

// ---- The control ------------------------------------------------------------

void FormulaBarSetText(FormulaBar& bar, const std::u16string& text) {
    if (bar.edit) SetWindowTextW(bar.edit, text.c_str());
}

std::u16string FormulaBarText(const FormulaBar& bar) {
    if (!bar.edit) return {};
    const int length = std::max(GetWindowTextLengthW(bar.edit), 0);
    std::u16string text(size_t(length) + 1, u'\0');
    text.resize(size_t(std::max(GetWindowTextW(bar.edit, text.data(), length + 1), 0)));
    // A formula is taken whole: the cell keeps its program, not its text,
    // and one the engine showed must come back as it was.
    if (text.size() > size_t(kEditTextMax) && text[0] != u'=') text.resize(size_t(kEditTextMax));
    return text;
}

void FormulaBarReplaceSelection(FormulaBar& bar, const std::u16string& text) {
    if (bar.edit) SendMessageW(bar.edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void FormulaBarSelect(FormulaBar& bar, int start, int end) {
    if (!bar.edit) return;
    SendMessageW(bar.edit, EM_SETSEL, WPARAM(start), LPARAM(end));
    SendMessageW(bar.edit, EM_SCROLLCARET, 0, 0);
}

void FormulaBarGetSelection(const FormulaBar& bar, int* start, int* end) {
    DWORD s = 0, e = 0;
    if (bar.edit) SendMessageW(bar.edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    *start = int(s);
    *end = int(e);
}

void FormulaBarFocus(FormulaBar& bar) {
    if (bar.edit) SetFocus(bar.edit);
}

void FormulaBarCut(FormulaBar& bar) {
    if (bar.edit) SendMessageW(bar.edit, WM_CUT, 0, 0);
}

void FormulaBarCopy(FormulaBar& bar) {
    if (bar.edit) SendMessageW(bar.edit, WM_COPY, 0, 0);
}

void FormulaBarPaste(FormulaBar& bar) {
    if (bar.edit) SendMessageW(bar.edit, WM_PASTE, 0, 0);
}

void FormulaBarClear(FormulaBar& bar) {
    if (bar.edit) SendMessageW(bar.edit, WM_CLEAR, 0, 0);
}

bool FormulaBarCanUndo(const FormulaBar& bar) { return bar.edit && SendMessageW(bar.edit, EM_CANUNDO, 0, 0) != 0; }

void FormulaBarUndo(FormulaBar& bar) {
    if (bar.edit) SendMessageW(bar.edit, EM_UNDO, 0, 0);
}

bool DrawFormulaBarButton(App& app, const DRAWITEMSTRUCT& item) {
    const auto button = std::find_if(std::begin(kButtons), std::end(kButtons),
                                     [&](const BarButton& b) { return UINT(b.control) == item.CtlID; });
    if (button == std::end(kButtons)) return false;
    const int bitmap = button->bitmap;
    const bool pressed = item.itemState & ODS_SELECTED;
    RECT r = item.rcItem;
    FillRect(item.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(item.hDC, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    SIZE picture = BitmapSize(app.hInstance, bitmap);
    const int x = r.left + (r.right - r.left - picture.cx) / 2;
    const int y = r.top + (r.bottom - r.top - picture.cy) / 2;
    if (item.itemState & ODS_DISABLED) {
        // A greyed button shows its picture faintly: every other pixel of it
        // is covered by the face.
        BlitBitmap(item.hDC, app.hInstance, x, y, 0, bitmap);
        for (int py = y; py < y + picture.cy; ++py)
            for (int px = x + (py & 1); px < x + picture.cx; px += 2)
                SetPixel(item.hDC, px, py, GetSysColor(COLOR_BTNFACE));
        return true;
    }
    BlitBitmap(item.hDC, app.hInstance, x, y, pressed ? 1 : 0, bitmap);
    return true;
}
