/*
 * Runs an owner-drawn two-column list in which each row is a label and a value, edited by
 * short-lived child editors laid over the value cell. Each row carries a heap CGridRowData as its
 * item data, which DeleteRow and DeleteAllRows free. A tap finds the row and its kind and installs
 * one editor in that editor's slot. The editor later reports by message, and CommitTasks or
 * CommitContacts takes it out of the slot, copies its value into the cell and, for tasks, passes a
 * CGridCommit to m_rules. The build chooses the messages, the drawing and the contact composite
 * rows served through m_model.
 */
#include "pim/widgets/field_grid.h"

#include <algorithm>
#include <utility>

#include "pim/widgets/text_fit.h"
#include "platform/classlib/app.h"
#include "platform/base/text.h"
#include "platform/classlib/dc.h"
#include "platform/user/sip.h"

namespace {

constexpr int kPickerHeight = 24;  // a one-line date picker in the 20-pixel font
constexpr int kIconUnchanged = 163, kIconChanged = 164;
constexpr int kCompositeIconInset = 37;  // from the screen's right edge
constexpr int kDialogWidth = 180, kDialogTop = 50, kDialogBottom = 155;

// Looks up the display type for a build and row kind. A pair that is not in the table gives -1,
// and AddRow then leaves the row data's defaults; for example, Tasks with kRowTaskDate gives 5.
int DisplayTypeOf(PimBuild build, int kind) {
    struct Row {
        PimBuild build;
        int kind;
        int displayType;
    };
    static constexpr Row kRows[] = {
        {PimBuild::Tasks, kRowTaskCategories, 4},       {PimBuild::Tasks, kRowTaskText, 2},
        {PimBuild::Tasks, kRowTaskChoice, 3},           {PimBuild::Tasks, kRowTaskDate, 5},
        {PimBuild::Contacts, kRowContactText, 0},       {PimBuild::Contacts, kRowContactBoolean, 0},
        {PimBuild::Contacts, kRowContactDate, 5},       {PimBuild::Contacts, kRowContactComposite, 6},
        {PimBuild::Contacts, kRowContactCategories, 2},
    };
    for (const Row& r : kRows)
        if (r.build == build && r.kind == kind) return r.displayType;
    return -1;
}

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }

// The leading digits of a text as a number (0 without any).
int LeadingNumber(const CString& text) {
    // At most six digits are read: "123ab" gives 123 and "1234567" gives 123456.
    int n = 0;
    for (int i = 0; i < text.GetLength() && i < 6 && text[i] >= u'0' && text[i] <= u'9'; ++i)
        n = n * 10 + (text[i] - u'0');
    return n;
}

template <class T>
void Discard(T*& editor) {
    // The slot is emptied before Discard, so nothing can reach the editor through it while it is
    // going.
    if (T* e = std::exchange(editor, nullptr)) e->Discard();
}

// A new editor goes into its slot once made; one that could not be made is
// deleted at once and nothing changes.
template <class T>
T* Install(T*& slot, T* editor, BOOL created) {
    if (!created) {
        editor->Discard();
        return nullptr;
    }
    return slot = editor;
}

// Takes the open editor of a kind out of its slot: its value is read
// (`read` says whether there was one) unless it was cancelled, then it is
// discarded. False when none was open, as for a second report of one edit.
template <class T, class Read>
bool TakeEditor(T*& slot, bool* taken, Read read) {
    T* editor = std::exchange(slot, nullptr);
    if (!editor) return false;
    *taken = !editor->IsCancelled() && read(*editor);
    editor->Discard();
    return true;
}

// Only a time the picker reports as GDT_VALID counts; any other result gives false and nothing is
// committed.
bool PickedDate(CGridDate& picker, COleDateTime* date) {
    SYSTEMTIME st{};
    if (picker.GetTime(&st) != GDT_VALID) return false;
    *date = st;
    return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFieldGrid, CListCtrl)
    ON_WM_DRAWITEM_REFLECT()
    ON_WM_MEASUREITEM_REFLECT()
    ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
    ON_NOTIFY_REFLECT(NM_DBLCLK, OnDblClk)
    ON_MESSAGE(WM_USER + 22, OnEditorDone)
    ON_MESSAGE(WM_USER + 1, OnOtherEditorDone)
    ON_WM_VSCROLL()
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CFieldGrid::CFieldGrid(PimBuild build) : m_build(build) {}

CFieldGrid::~CFieldGrid() {
    // Destroyed here, while the object is still a grid, so the rows are freed.
    if (m_hWnd) DestroyWindow();
    DiscardEditors();
    if (m_labelFont) DeleteObject(m_labelFont);
    if (m_pickerFont) DeleteObject(m_pickerFont);
    // The two composite icons are loaded on demand by CompositeIcon and freed here.
    for (HICON icon : m_icons)
        if (icon) DestroyIcon(icon);
}

// ---- Rows ------------------------------------------------------------------------------------------------

void CFieldGrid::InitColumns(LPCWSTR labelHeading, int labelWidth, LPCWSTR valueHeading, int valueWidth) {
    InsertColumn(0, labelHeading, LVCFMT_LEFT, labelWidth);
    InsertColumn(1, valueHeading, LVCFMT_LEFT, valueWidth);
}

int CFieldGrid::AddRow(LPCWSTR label, LPCWSTR value, int kind, const std::vector<CString>* choices) {
    // An empty or null label, or kind 0, adds no row and returns 0; a row that is added returns 1.
    if (!label || !*label || kind == 0) return 0;
    auto* data = new CGridRowData;
    // A kind this build does not know is not stored, so the row keeps CGridRowData's own kind and
    // display type.
    int displayType = DisplayTypeOf(m_build, kind);
    if (displayType >= 0) {
        data->kind = kind;
        data->displayType = displayType;
    }
    // Choices are copied only for task text and choice rows; any other row ignores the list.
    if (choices && (data->kind == kRowTaskText || data->kind == kRowTaskChoice) && m_build == PimBuild::Tasks)
        data->choices = *choices;
    if (m_build == PimBuild::Contacts && data->kind == kRowContactBoolean)
        data->boolean = CString(value ? value : u"").CompareNoCase(u"TRUE") == 0;
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = GetItemCount();
    item.pszText = const_cast<LPWSTR>(label);
    item.lParam = reinterpret_cast<LPARAM>(data);
    // If the insert fails, no row owns the data, so it is freed here.
    int at = ListView_InsertItem(m_hWnd, &item);
    if (at < 0) {
        delete data;
        return 0;
    }
    SetItemText(at, 1, value ? value : u"");
    return 1;
}

CGridRowData* CFieldGrid::GetRowData(int row) const {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!ListView_GetItem(m_hWnd, &item)) return nullptr;
    return reinterpret_cast<CGridRowData*>(item.lParam);
}

void CFieldGrid::DeleteRow(int row) {
    CGridRowData* data = GetRowData(row);
    // The data is freed only once the row is gone, so a failed delete leaves the row with its
    // data.
    if (DeleteItem(row)) delete data;
}

void CFieldGrid::DeleteAllRows() {
    while (GetItemCount() > 0) {
        CGridRowData* data = GetRowData(0);
        if (!DeleteItem(0)) break;
        delete data;
    }
    // A list being destroyed keeps its items to the end: their data goes now.
    for (int row = 0; row < GetItemCount(); ++row) delete GetRowData(row);
}

// Column 0 is the label rectangle, widened 2 pixels to the left. Other columns add up the widths
// of the columns before them from the row's left edge: with widths 80 and 150, column 1 runs from
// left+80 to left+230.
RECT CFieldGrid::GetCellRect(int row, int column) const {
    RECT r{};
    if (column == 0) {
        ListView_GetItemRect(m_hWnd, row, &r, LVIR_LABEL);
        r.left -= 2;
        return r;
    }
    RECT bounds{};
    ListView_GetItemRect(m_hWnd, row, &bounds, LVIR_BOUNDS);
    int left = bounds.left;
    for (int c = 0; c < column; ++c) left += ListView_GetColumnWidth(m_hWnd, c);
    return RECT{left, bounds.top, left + ListView_GetColumnWidth(m_hWnd, column), bounds.bottom};
}

CString CFieldGrid::GetCellText(int row, const CGridRowData* data) const {
    if (m_build == PimBuild::Contacts && data && data->kind == kRowContactBoolean)
        return data->boolean ? u"TRUE" : u"FALSE";
    return GetItemText(row, 1);
}

int CFieldGrid::RowFromPoint(POINT pt) const {
    LVHITTESTINFO hit{};
    hit.pt = pt;
    int row = ListView_HitTest(m_hWnd, &hit);
    if (row >= 0) return row;
    // The hit test knows the label column only; the rows span the value too.
    for (int i = 0; i < GetItemCount(); ++i) {
        RECT bounds{};
        ListView_GetItemRect(m_hWnd, i, &bounds, LVIR_BOUNDS);
        if (pt.y >= bounds.top && pt.y < bounds.bottom) return i;
    }
    return -1;
}

// ---- Drawing ---------------------------------------------------------------------------------------------

void CFieldGrid::MeasureItem(LPMEASUREITEMSTRUCT mis) { mis->itemHeight = UINT(ParamsOf(m_build).gridRowHeight); }

HICON CFieldGrid::CompositeIcon(bool changed) {
    // Slot 0 holds the unchanged icon and slot 1 the changed one; each is loaded once and kept
    // until destruction.
    HICON& icon = m_icons[changed ? 1 : 0];
    if (!icon) icon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(changed ? kIconChanged : kIconUnchanged));
    return icon;
}

void CFieldGrid::DrawItem(LPDRAWITEMSTRUCT dis) {
    HDC dc = dis->hDC;
    int row = int(dis->itemID);
    auto* data = reinterpret_cast<const CGridRowData*>(dis->itemData);
    FillRect(dc, &dis->rcItem, GetSysColorBrush(COLOR_WINDOW));
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));

    RECT label = GetCellRect(row, 0);
    label.left += 2;
    label.top += 1;
    CString labelText = GetItemText(row, 0);
    HGDIOBJ oldFont = nullptr;
    // Contact labels use a 14-pixel Tahoma font made at the first draw; task labels keep the DC's
    // font.
    if (m_build == PimBuild::Contacts) {
        if (!m_labelFont) {
            LOGFONTW lf{};
            lf.lfHeight = 14;
            lf.lfWeight = FW_NORMAL;
            lstrcpyW(lf.lfFaceName, u"Tahoma");
            m_labelFont = CreateFontIndirectW(&lf);
        }
        oldFont = SelectObject(dc, m_labelFont);
    }
    // Labels are right-aligned against the value column.
    DrawTextW(dc, labelText, labelText.GetLength(), &label, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    if (oldFont) SelectObject(dc, oldFont);

    RECT cell = GetCellRect(row, 1);
    // Each value cell gets a one-pixel rule in the button-face colour along its bottom.
    HPEN face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldPen = SelectObject(dc, face);
    MoveToEx(dc, cell.left, cell.bottom - 1, nullptr);
    LineTo(dc, cell.right, cell.bottom - 1);
    SelectObject(dc, oldPen);
    DeleteObject(face);

    RECT value = cell;
    value.left += 2;
    CString text;
    bool grey = false;
    bool tasks = m_build == PimBuild::Tasks;
    int type = data ? data->displayType : 0;
    // Task and contact category rows take their text from the rules or the model, not from the
    // cell. Task text, choice and date rows use the cell's text, with choice and date greyed when
    // the rules say so. Contact composites are cut to end before their icon, and any other row
    // uses GetCellText, cut to the cell for contacts only.
    if (tasks && type == 4) {
        text = m_rules ? m_rules->CategoriesText() : CString();
    } else if (!tasks && type == 2) {
        text = m_model ? m_model->GetCopy(ContactCopy::Categories) : CString();
    } else if (tasks && (type == 2 || type == 3 || type == 5)) {
        text = GetItemText(row, 1);
        grey = type != 2 && m_rules && m_rules->IsRowGreyed(*this, row);
    } else if (!tasks && type == 6) {
        // The text ends a pixel before the row's icon.
        text = CutTextToWidth(dc, GetItemText(row, 1), ScreenWidth() - kCompositeIconInset - 1 - value.left);
        // Only rows 0, 19, 21 and 22 draw an icon, the changed one once that composite has been
        // typed into. Example: on a 240-pixel screen with value.left 82, the text gets 120 pixels
        // and the icon starts at 203.
        Composite which;
        if (CompositeOfRow(row, &which))
            DrawIcon(dc, ScreenWidth() - kCompositeIconInset, cell.top + 1, CompositeIcon(m_changed[int(which)]));
    } else {
        text = GetCellText(row, data);
        if (!tasks) text = CutTextToWidth(dc, text, value.right - value.left);
    }
    if (grey) ::SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, text, text.GetLength(), &value, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    // Task grids also draw a line along the DC's top, from x 0 to the screen width.
    if (tasks) {
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, ScreenWidth(), 0);
    }
}

// ---- Taps ------------------------------------------------------------------------------------------------

void CFieldGrid::OnClick(NMHDR* hdr, LRESULT* result) {
    // ptAction is in the grid's client coordinates, the same ones the cell rectangles use.
    POINT pt = reinterpret_cast<NMITEMACTIVATE*>(hdr)->ptAction;
    if (m_build == PimBuild::Tasks) TapTasks(pt);
    else TapContacts(pt);
    *result = 1;
}

void CFieldGrid::OnDblClk(NMHDR*, LRESULT* result) {
    // Contact grids pass a double tap to the parent as WM_USER + 1 with kGridEditId; task grids
    // ignore it.
    if (m_build == PimBuild::Contacts)
        if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, WM_USER + 1, kGridEditId, 0);
    *result = 0;
}

// The picker is asked of the grid's grandparent, with the cell's text as lParam, valid only during
// the send.
void CFieldGrid::AskForCategoryPicker(int row) {
    CString text = GetItemText(row, 1);
    HWND parent = ::GetParent(m_hWnd);
    HWND main = parent ? ::GetParent(parent) : nullptr;
    if (main)
        ::SendMessageW(main, ParamsOf(m_build).categoryPicker, 1,
                       reinterpret_cast<LPARAM>(static_cast<const char16_t*>(text)));
}

void CFieldGrid::TapTasks(POINT pt) {
    // Any open date picker is closed first, whichever row the tap hits.
    DiscardDateEditor();
    int row = RowFromPoint(pt);
    if (row < 0) return;
    RECT cell = GetCellRect(row, 1);
    // A tap on the label column does nothing.
    if (!PtInRect(&cell, pt)) return;
    CGridRowData* data = GetRowData(row);
    if (!data) return;
    // A row the rules refuse beeps instead of opening an editor.
    if (m_rules && m_rules->RefusesTap(*this, row)) {
        MessageBeep(0);
        return;
    }
    switch (data->kind) {
        case kRowTaskCategories: AskForCategoryPicker(row); break;
        case kRowTaskText: OpenTextCombo(row, cell, data); break;
        case kRowTaskChoice: OpenChoiceCombo(row, cell, data); break;
        case kRowTaskDate:
            // A date row split into date and time opens the time edit for a tap on the cell's
            // right half and the date picker for any other tap. With a cell from 80 to 230 the
            // midpoint is 155, so a tap at 160 edits the time.
            if (m_rules && m_rules->SplitsDateAndTime(row) && pt.x > cell.left + (cell.right - cell.left) / 2)
                OpenTimeEditor(row, cell);
            else OpenDateEditor(row, cell);
            break;
        default: break;
    }
}

void CFieldGrid::TapContacts(POINT pt) {
    DiscardDateEditor();
    CWnd* dialog = m_model ? m_model->CompositeDialog() : nullptr;
    // While a composite dialog is open, a tap outside its place closes the dialog with IDOK and
    // ends there: the current row's changed flag is cleared and no editor opens. The place is 180
    // wide, centred on the screen, from 50 to 155, in screen coordinates.
    if (dialog) {
        POINT screen = pt;
        ClientToScreen(&screen);
        int left = (ScreenWidth() - kDialogWidth) / 2;
        RECT place{left, kDialogTop, left + kDialogWidth, kDialogBottom};
        if (!PtInRect(&place, screen)) {
            Composite which;
            if (CompositeOfRow(m_currentRow, &which)) m_changed[int(which)] = FALSE;
            dialog->SendMessage(WM_COMMAND, IDOK);
            return;
        }
    }
    int row = RowFromPoint(pt);
    // The row is stored before the check, so a tap on no row leaves m_currentRow at -1.
    m_currentRow = row;
    if (row < 0) return;
    RECT cell = GetCellRect(row, 1);
    if (!PtInRect(&cell, pt)) return;
    CGridRowData* data = GetRowData(row);
    if (!data) return;
    switch (data->kind) {
        case kRowContactText: OpenTextEditor(row, cell); break;
        case kRowContactBoolean: {
            // A boolean row toggles in place, without an editor.
            data->boolean = !data->boolean;
            SetItemText(row, 1, data->boolean ? u"TRUE" : u"FALSE");
            break;
        }
        case kRowContactDate: OpenDateEditor(row, cell); break;
        case kRowContactComposite: {
            // An open composite dialog is closed first, and the tapped row's icon goes back to
            // unchanged.
            if (m_model && m_model->CompositeDialog()) {
                m_model->DeleteCompositeDialog();
                Composite which;
                if (CompositeOfRow(row, &which)) m_changed[int(which)] = FALSE;
            }
            CString text = GetItemText(row, 1);
            text.Trim();
            // An empty composite tapped to the left of its icon gets a plain text editor; a tap on
            // the icon, or on a composite that has text, opens the composite dialog.
            if (pt.x < ScreenWidth() - kCompositeIconInset && text.IsEmpty()) OpenTextEditor(row, cell);
            else if (m_model) m_model->OpenCompositeDialog(*this, row);
            break;
        }
        case 0: break;
        // Any other nonzero kind asks for the category picker.
        default: AskForCategoryPicker(row); break;
    }
}

// ---- Opening the editors ---------------------------------------------------------------------------------

HFONT CFieldGrid::EditorFont() const {
    HFONT font = GetFont();
    // Without a font set on the grid, the stock GUI font is used both for measuring and for the
    // editors.
    return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int CFieldGrid::LineHeight() {
    CClientDC dc(this);
    HGDIOBJ old = SelectObject(dc, EditorFont());
    RECT r{0, 0, 0, 0};
    // One line's height is measured from the letter A in the editor font.
    DrawTextW(dc, u"A", 1, &r, DT_SINGLELINE | DT_CALCRECT);
    SelectObject(dc, old);
    return r.bottom - r.top;
}

// Where a combo's list begins: below the cell, or below the combo's own
// field and the list's frame when those reach further (a field is its line
// and 6 pixels, the frame 2), so that the lines asked for all show.
int CFieldGrid::ListTop(const RECT& cell, int line) { return std::max<int>(cell.bottom, cell.top + line + 6 + 2); }

void CFieldGrid::OpenTextCombo(int row, const RECT& cell, CGridRowData* data) {
    Discard(m_textCombo);
    int line = LineHeight();
    RECT r = cell;
    r.bottom = ListTop(cell, line) + line * std::min<int>(8, int(data->choices.size()));
    auto* combo = new CGridTextCombo;
    if (!Install(m_textCombo, combo, combo->Create(this, r, row))) {
        // The input panel is raised even when the combo could not be made.
        SipShowIM(SIPF_ON);
        return;
    }
    combo->SetFont(EditorFont(), FALSE);
    CString text = GetItemText(row, 1);
    combo->SetWindowText(text);
    // Selects the first 100 characters, the whole of any shorter text, so typing replaces them.
    combo->SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(0, 100));
    for (const CString& s : data->choices) combo->AddString(s);
    int at = combo->FindStringExact(-1, text);
    // The list entry that matches the cell text exactly becomes the selection.
    if (at >= 0) combo->SetCurSel(at);
    SipShowIM(SIPF_ON);
}

void CFieldGrid::OpenChoiceCombo(int row, const RECT& cell, CGridRowData* data) {
    Discard(m_choiceCombo);
    int line = LineHeight();
    RECT r = cell;
    // Every choice gets a line one pixel taller than the text, with no cap of eight as the text
    // combo has.
    r.bottom = ListTop(cell, line) + int(data->choices.size()) * (line + 1);
    auto* combo = new CGridChoiceCombo;
    if (!Install(m_choiceCombo, combo, combo->Create(this, r, row))) {
        return;
    }
    combo->SetFont(EditorFont(), FALSE);
    CString text = GetItemText(row, 1);
    // The text from before the edit goes back with the commit as savedText.
    combo->m_savedText = text;
    // The rules may offer this row a different list than the one stored with it.
    std::vector<CString> choices = m_rules ? m_rules->ChoicesFor(*this, row, data->choices) : data->choices;
    for (const CString& s : choices) combo->AddString(s);
    int at = combo->FindStringExact(-1, text);
    if (at >= 0) combo->SetCurSel(at);
    combo->SendMessage(CB_SHOWDROPDOWN, TRUE);
}

void CFieldGrid::OpenDateEditor(int row, const RECT& cell) {
    Discard(m_dateEditor);
    RECT client;
    GetClientRect(&client);
    RECT r{cell.left, 0, cell.right, 0};
    bool tasks = m_build == PimBuild::Tasks;
    bool split = tasks && m_rules && m_rules->SplitsDateAndTime(row);
    // Contact pickers stretch to the grid's right edge, while a split task date takes the left
    // half of the cell.
    if (!tasks) r.right = client.right;
    if (split) r.right = cell.left + (cell.right - cell.left) / 2;
    if (!tasks || split) {
        // Over the row, its bottom on the cell's, but not above the grid's top.
        r.bottom = cell.bottom;
        r.top = r.bottom - kPickerHeight;
        if (r.top < client.top) {
            r.top = client.top;
            r.bottom = r.top + kPickerHeight;
        }
    } else {
        // Below the row; at the grid's top when it would reach past the bottom.
        r.top = cell.bottom;
        r.bottom = r.top + kPickerHeight;
        if (r.bottom > client.bottom) {
            r.top = client.top;
            r.bottom = r.top + kPickerHeight;
        }
    }
    auto* picker = new CGridDate(m_build);
    if (!Install(m_dateEditor, picker, picker->Create(this, r, row))) {
        return;
    }
    if (tasks) {
        if (!m_pickerFont) {
            LOGFONTW lf{};
            lf.lfHeight = 20;
            lf.lfWeight = FW_NORMAL;
            lstrcpyW(lf.lfFaceName, u"Tahoma");
            m_pickerFont = CreateFontIndirectW(&lf);
        }
        picker->SetFont(m_pickerFont);
        // A task picker starts at the rules' date for the row unless the row shows no date;
        // otherwise it keeps its own default.
        if (m_rules && !m_rules->RowShowsNoDate(*this, row)) {
            SYSTEMTIME st{};
            if (m_rules->RowDate(row).GetAsSystemTime(st)) picker->SetTime(&st);
        }
        return;
    }
    CString text = GetItemText(row, 1);
    // The cell is read as year at 0..3, month at 5..6 and day at 8..9, the layout CommitContacts
    // writes. A text with no '-' after its first character, or a date SetDate refuses, leaves the
    // picker's default.
    if (text.Find(u'-', 1) >= 1) {
        COleDateTime date;
        SYSTEMTIME st{};
        if (date.SetDate(LeadingNumber(text.Mid(0, 4)), LeadingNumber(text.Mid(5, 2)), LeadingNumber(text.Mid(8, 2))) ==
                0 &&
            date.GetAsSystemTime(st))
            picker->SetTime(&st);
    }
}

void CFieldGrid::OpenTimeEditor(int row, const RECT& cell) {
    Discard(m_timeEditor);
    int half = (cell.right - cell.left) / 2;
    // Sits 4 pixels right of the cell's midpoint and 2 pixels in from top and bottom;
    // PlaceTimeEditor repeats this on scrolling and sizing.
    RECT r{cell.left + half + 4, cell.top + 2, cell.right, cell.bottom - 2};
    auto* edit = new CTimeEdit;
    // The time is given to the edit before its window is made.
    if (m_rules) edit->SetTime(m_rules->RowDate(row));
    if (!Install(m_timeEditor, edit, edit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, r, this, row, kGridTimeEditId))) {
        return;
    }
}

void CFieldGrid::OpenTextEditor(int row, const RECT& cell) {
    Discard(m_textEditor);
    auto* edit = new CGridEdit;
    if (!Install(m_textEditor, edit, edit->Create(this, cell, row))) {
        return;
    }
    edit->SetFont(EditorFont(), FALSE);
    edit->SetWindowText(GetItemText(row, 1));
}

void CFieldGrid::DiscardDateEditor() {
    if (!m_dateEditor) return;
    Discard(m_dateEditor);
    // Focus goes back to the grid, off the picker's window, which is now gone.
    SetFocus();
}

void CFieldGrid::DiscardEditors() {
    Discard(m_textEditor);
    Discard(m_dateEditor);
    Discard(m_choiceCombo);
    Discard(m_textCombo);
    Discard(m_timeEditor);
}

void CFieldGrid::PlaceTimeEditor() {
    if (!m_timeEditor) return;
    RECT cell = GetCellRect(m_timeEditor->Row(), 1);
    int half = (cell.right - cell.left) / 2;
    m_timeEditor->MoveWindow(cell.left + half + 4, cell.top + 2, cell.right - (cell.left + half + 4),
                             cell.bottom - 2 - (cell.top + 2));
}

// ---- Commits ---------------------------------------------------------------------------------------------

LRESULT CFieldGrid::OnEditorDone(WPARAM id, LPARAM row) {
    // Task editors report with WM_USER + 22; in other builds the message gets default handling.
    if (m_build != PimBuild::Tasks) return Default();
    CommitTasks(UINT(id), int(row));
    return 0;
}

LRESULT CFieldGrid::OnOtherEditorDone(WPARAM id, LPARAM row) {
    // Contact editors report with WM_USER + 1; task builds pass it to default handling.
    if (m_build != PimBuild::Contacts) return Default();
    CommitContacts(UINT(id), int(row));
    return 0;
}

// A report from an editor that is no longer open (a picked day's second
// report, say) finds nothing and changes nothing.
void CFieldGrid::CommitTasks(UINT id, int row) {
    CGridCommit commit;
    commit.editorId = id;
    commit.row = row;
    bool taken = false;
    switch (id) {
        case kGridTextComboId:
            if (!TakeEditor(m_textCombo, &taken, [&](CGridTextCombo& combo) {
                    combo.GetWindowText(commit.text);
                    return true;
                }))
                return;
            // The input panel raised for the text combo is closed along with it.
            SipShowIM(SIPF_OFF);
            break;
        case kGridChoiceComboId:
            if (!TakeEditor(m_choiceCombo, &taken, [&](CGridChoiceCombo& combo) {
                    commit.entry = combo.GetCurSel();
                    commit.savedText = combo.m_savedText;
                    // With no entry selected nothing is taken, so the cell keeps its text.
                    if (commit.entry < 0) return false;
                    combo.GetLBText(commit.entry, commit.text);
                    return true;
                }))
                return;
            break;
        case kGridTasksDateId:
            if (!TakeEditor(m_dateEditor, &taken, [&](CGridDate& picker) {
                    if (!PickedDate(picker, &commit.date)) return false;
                    // The cell shows the picked date only, without its time.
                    commit.text = commit.date.Format(VAR_DATEVALUEONLY);
                    return true;
                }))
                return;
            break;
        case kGridTimeEditId:
            if (!TakeEditor(m_timeEditor, &taken, [&](CTimeEdit& edit) {
                    edit.GetWindowText(commit.text);
                    return true;
                }))
                return;
            break;
        default: return;
    }
    // A cancelled or empty editor, or a row out of range, changes nothing; otherwise the cell is
    // set before the rules see the commit.
    if (!taken || row < 0 || row >= GetItemCount()) return;
    SetItemText(row, 1, commit.text);
    if (m_rules) m_rules->CommitRow(*this, commit);
}

bool CFieldGrid::CompositeOfRow(int row, Composite* which) const {
    // Rows 0, 19, 21 and 22 hold the name and the work, home and other addresses; any other row is
    // not a composite.
    switch (row) {
        case 0: *which = Composite::Name; return true;
        case 19: *which = Composite::Work; return true;
        case 21: *which = Composite::Home; return true;
        case 22: *which = Composite::Other; return true;
        default: return false;
    }
}

void CFieldGrid::TypedIntoComposite(Composite which, const CString& text) {
    if (!m_model) return;
    if (which == Composite::Name) {
        // Typing into the name puts the whole text into the first name and empties the other name
        // parts.
        m_model->SetCopy(ContactCopy::FirstName, text);
        for (ContactCopy c : {ContactCopy::MiddleName, ContactCopy::LastName, ContactCopy::Suffix, ContactCopy::Title})
            m_model->SetCopy(c, CString());
        return;
    }
    // Street, city, state, zip, country of each address lie in that order.
    auto base = int(which == Composite::Work   ? ContactCopy::WorkStreet
                    : which == Composite::Home ? ContactCopy::HomeStreet
                                               : ContactCopy::OtherStreet);
    m_model->SetCopy(ContactCopy(base), text);
    m_model->SetCopy(ContactCopy(base + 1), CString());  // city
    m_model->SetCopy(ContactCopy(base + 2), CString());  // state
    m_model->SetCopy(ContactCopy(base + 4), CString());  // country; the zip stays
}

void CFieldGrid::CommitContacts(UINT id, int row) {
    if (id == kGridEditId) {
        // The editor leaves its slot first, so a second report finds none.
        CGridEdit* edit = std::exchange(m_textEditor, nullptr);
        if (!edit) return;
        if (!edit->IsCancelled() && row >= 0 && row < GetItemCount()) {
            CString text;
            edit->GetWindowText(text);
            CGridRowData* data = GetRowData(row);
            Composite which;
            // The model may take the text for a part of an open dialog; only when it does not is a
            // composite row's typing split out and marked changed.
            if (m_model && m_model->WriteDialogPart(*this, row, text)) {
            } else if (data && data->kind == kRowContactComposite && CompositeOfRow(row, &which)) {
                TypedIntoComposite(which, text);
                m_changed[int(which)] = TRUE;
            }
            // The cell gets the typed text either way.
            SetItemText(row, 1, text);
        }
        edit->Discard();
        // Focus returns to the grid only while it still has a window.
        if (m_hWnd) SetFocus();
        return;
    }
    if (id == kGridContactsDateId) {
        COleDateTime date;
        bool taken = false;
        TakeEditor(m_dateEditor, &taken, [&](CGridDate& picker) { return PickedDate(picker, &date); });
        // Written as a four-digit year, two-digit month and two-digit day, the layout
        // OpenDateEditor reads back.
        if (taken && row >= 0 && row < GetItemCount()) SetItemText(row, 1, date.Format(u"%Y-%m-%d"));
    }
}

// ---- Contacts: composites --------------------------------------------------------------------------------

CString CFieldGrid::ComposeEditName() {
    if (!m_model) return CString();
    return JoinParts({m_model->GetCopy(ContactCopy::FirstName), m_model->GetCopy(ContactCopy::MiddleName),
                      m_model->GetCopy(ContactCopy::LastName)});
}

namespace {

CString ComposeAddress(CContactGridModel* model, ContactCopy street) {
    if (!model) return CString();
    int base = int(street);
    // An address shows street, city, state and zip, base through base+3; the country at base+4 is
    // not shown.
    return JoinParts({model->GetCopy(ContactCopy(base)), model->GetCopy(ContactCopy(base + 1)),
                      model->GetCopy(ContactCopy(base + 2)), model->GetCopy(ContactCopy(base + 3))});
}

}  // namespace

CString CFieldGrid::ComposeEditWorkAddress() { return ComposeAddress(m_model, ContactCopy::WorkStreet); }
CString CFieldGrid::ComposeEditHomeAddress() { return ComposeAddress(m_model, ContactCopy::HomeStreet); }
CString CFieldGrid::ComposeEditOtherAddress() { return ComposeAddress(m_model, ContactCopy::OtherStreet); }

void CFieldGrid::RefreshCompositeRow(int row) {
    Composite which;
    if (!CompositeOfRow(row, &which)) return;
    CString text = which == Composite::Name   ? ComposeEditName()
                   : which == Composite::Work ? ComposeEditWorkAddress()
                   : which == Composite::Home ? ComposeEditHomeAddress()
                                              : ComposeEditOtherAddress();
    SetItemText(row, 1, text);
    // Refreshing also closes any open composite dialog and marks the row unchanged.
    if (m_model && m_model->CompositeDialog()) m_model->DeleteCompositeDialog();
    m_changed[int(which)] = FALSE;
}

void CFieldGrid::CloseCompositeDialog() {
    if (m_model && m_model->CompositeDialog()) m_model->DeleteCompositeDialog();
    // Every composite goes back to unchanged.
    for (BOOL& changed : m_changed) changed = FALSE;
}

void CFieldGrid::CommitPendingEdit() {
    // A pending text edit commits through its own focus-loss step, with GridClosePending set
    // first. A date picker whose ReportIfChanged returns false is discarded here; one that returns
    // true is left to its report.
    if (m_textEditor) {
        GridClosePending() = true;
        m_textEditor->RunFocusLossStep();
    } else if (m_dateEditor && !m_dateEditor->ReportIfChanged()) {
        Discard(m_dateEditor);
    }
}

BOOL CFieldGrid::OnCmdMsg(UINT id, int code, void* extra, void* info) {
    // In contact grids, an open text editor gets each command first.
    if (m_build == PimBuild::Contacts && m_textEditor && m_textEditor->OnCmdMsg(id, code, extra, info)) return TRUE;
    return CListCtrl::OnCmdMsg(id, code, extra, info);
}

// ---- Scrolling, sizing, going ----------------------------------------------------------------------------

void CFieldGrid::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (m_build == PimBuild::Tasks) {
        // Task grids redraw items 0 to 3 and commit an open choice combo at once, then scroll and
        // move the time edit along with its row.
        SendMessage(LVM_REDRAWITEMS, 0, 3);
        if (m_choiceCombo) CommitTasks(kGridChoiceComboId, m_choiceCombo->Row());
        Default();
        PlaceTimeEditor();
        return;
    }
    // Contact grids close one open thing before scrolling: the text edit through its focus-loss
    // step, otherwise the date picker without a commit, otherwise the composite dialog with IDOK.
    if (m_textEditor) m_textEditor->RunFocusLossStep();
    else if (m_dateEditor) Discard(m_dateEditor);
    else if (CWnd* dialog = m_model ? m_model->CompositeDialog() : nullptr) dialog->SendMessage(WM_COMMAND, IDOK);
    Default();
}

void CFieldGrid::OnSize(UINT type, int cx, int cy) {
    Default();
    if (m_build != PimBuild::Tasks) return;
    PlaceTimeEditor();
    if (m_choiceCombo) CommitTasks(kGridChoiceComboId, m_choiceCombo->Row());
}

void CFieldGrid::OnDestroy() {
    // Editors go first. Task grids then drop the input panel and hand row 0's value to the rules
    // as the subject, before the rows and their data are freed.
    DiscardEditors();
    if (m_build == PimBuild::Tasks) {
        SipShowIM(SIPF_OFF);
        if (m_rules && GetItemCount() > 0) m_rules->WriteSubject(GetItemText(0, 1));
    }
    DeleteAllRows();
    Default();
}
