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
void AfterCommit(View& view) {
    if (Worksheet* sheet = ActiveSheetOf(view)) sheet->redraw = kRedrawAll;
    InvalidateRect(view.hwndMain, nullptr, FALSE);
}

LRESULT OnEditKeyDown(View& view, HWND hwnd, WPARAM key, LPARAM l) {
    FormulaBar& bar = view.formulaBar;
    if (!view.point.on && CheckLockedCell(view)) return 0;
    EndPointMode(view);
    switch (key) {
        case VK_ESCAPE:
            FormulaBarEndEdit(view);
            InvalidateView(view, kRedrawAll);
            return PassOnAndReport(bar, hwnd, WM_KEYDOWN, key, l);
        case VK_F2:
            EndPointMode(view);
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
    if (key != VK_TAB && BeginPointMode(view)) {
        SetFocus(view.hwndMain);
        OnKeyDown(view, int(key));
        return 1;
    }
    if (!CommitEdit(view, false)) return PassOnAndReport(bar, hwnd, WM_KEYDOWN, key, l);
    AfterCommit(view);
    OnKeyDown(view, int(key));
    return 1;
}

LRESULT OnEditChar(View& view, HWND hwnd, WPARAM ch, LPARAM l) {
    FormulaBar& bar = view.formulaBar;
    if (!view.point.on && CheckLockedCell(view)) return 0;
    EndPointMode(view);
    if (ch != u'\r' && ch != u'\n') return PassOnAndReport(bar, hwnd, WM_CHAR, ch, l);
    if (!CommitEdit(view, true)) return PassOnAndReport(bar, hwnd, WM_CHAR, ch, l);
    AfterCommit(view);
    return 1;
}

// The editor keeps its view in its user data, set before it is subclassed.
LRESULT EditSubclassProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    auto* owner = reinterpret_cast<View*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    assert(owner && "subclassed by FormulaBarCreateEditor");
    View& view = *owner;
    FormulaBar& bar = view.formulaBar;
    switch (msg) {
        case WM_KEYDOWN:
            return OnEditKeyDown(view, hwnd, w, l);
        case WM_CHAR:
            return OnEditChar(view, hwnd, w, l);
        case WM_LBUTTONDOWN:
            if (!view.point.on && CheckLockedCell(view)) return 0;
            // A cell task is not edited as text: its dialog opens instead.
            if (!bar.editing && ActiveCellHasTask(view)) {
                view.calls.cellTaskCommand();
                return 0;
            }
            bar.editMode = 1;
            FormulaBarBeginEdit(view);
            EndPointMode(view);
            return PassOnAndReport(bar, hwnd, msg, w, l);
        case WM_PASTE: {
            // Pasted text is not typed by the user: a cell task it brings
            // runs, like those of pasted cells, only with the user's consent.
            const LRESULT result = PassOnAndReport(bar, hwnd, msg, w, l);
            if (view.doc && HasTaskMarker(FormulaBarText(bar))) view.doc->cellsFromFile = true;
            return result;
        }
        default:
            return PassOnAndReport(bar, hwnd, msg, w, l);
    }
}

}  // namespace

void FormulaBarCreateIfShown(View& view, const RECT& rect, HWND parent) {
    if (!view.formulaBar.shown) return;
    FormulaBarCreateEditor(view, rect, parent);
    EnableEditButtons(view.formulaBar, false);
}

void FormulaBarCreateEditor(View& view, const RECT& rect, HWND parent) {
    FormulaBar& bar = view.formulaBar;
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
                view.hInstance, nullptr);
        }
    }
    bar.edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, editRect.left,
                               editRect.top, editRect.right - editRect.left, editRect.bottom - editRect.top, parent,
                               nullptr, view.hInstance, nullptr);
    if (!bar.edit) return;
    SetWindowLongPtrW(bar.edit, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&view));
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

void FormulaBarBeginEdit(View& view) {
    view.formulaBar.editing = 1;
    EnableEditButtons(view.formulaBar, true);
    view.calls.updateCommandUI();
}

void FormulaBarEndEdit(View& view) {
    FormulaBar& bar = view.formulaBar;
    bar.editing = 0;
    if (!bar.shown) FormulaBarDestroyEditor(bar);
    if (bar.edit) SetFocus(view.hwndMain);
    EnableEditButtons(bar, false);
    view.calls.updateCommandUI();
}

int CommitEdit(View& view, bool move) {
    FormulaBar& bar = view.formulaBar;
    BeginViewUpdate(view);
    EndPointMode(view);
    std::u16string text = FormulaBarText(bar);
    const Worksheet& sheet = *ActiveSheetOf(view);
    CellRecord cell;
    SheetCopyCell(sheet, sheet.selection.active.col, sheet.selection.active.row, cell);
    if (text != ValueToEditText(cell.value) && !EnterCellText(view, text)) {
        ReportAppError(nullptr);
        FormulaBarFocus(bar);
        --view.updateBatch;
        return 0;
    }
    FormulaBarEndEdit(view);
    view.selectionMoved = false;
    if (view.doc->tasks) {
        const Worksheet& active = *ActiveSheetOf(view);
        RunCellTriggerTask(*view.doc->tasks, active.selection.active.col, active.selection.active.row, false);
        view.calls.afterTaskRun();
    }
    --view.updateBatch;
    if (move && !view.selectionMoved) MoveAfterEnter(view);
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

bool DrawFormulaBarButton(View& view, const DRAWITEMSTRUCT& item) {
    const auto button = std::find_if(std::begin(kButtons), std::end(kButtons),
                                     [&](const BarButton& b) { return UINT(b.control) == item.CtlID; });
    if (button == std::end(kButtons)) return false;
    const int bitmap = button->bitmap;
    const bool pressed = item.itemState & ODS_SELECTED;
    RECT r = item.rcItem;
    FillRect(item.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(item.hDC, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    SIZE picture = BitmapSize(view.hInstance, bitmap);
    const int x = r.left + (r.right - r.left - picture.cx) / 2;
    const int y = r.top + (r.bottom - r.top - picture.cy) / 2;
    if (item.itemState & ODS_DISABLED) {
        // A greyed button shows its picture faintly: every other pixel of it
        // is covered by the face.
        BlitBitmap(item.hDC, view.hInstance, x, y, 0, bitmap);
        for (int py = y; py < y + picture.cy; ++py)
            for (int px = x + (py & 1); px < x + picture.cx; px += 2)
                SetPixel(item.hDC, px, py, GetSysColor(COLOR_BTNFACE));
        return true;
    }
    BlitBitmap(item.hDC, view.hInstance, x, y, pressed ? 1 : 0, bitmap);
    return true;
}
