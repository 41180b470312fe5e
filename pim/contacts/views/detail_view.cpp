/*
 * Builds the contact editor from the frame's contact and writes the edits back when the editor is
 * destroyed. OnCreate creates the field grid over the frame's edit model, fills it through
 * AddRows, hides the notes edit and adds two page tabs. OnNotify switches the pages when the tabs
 * report a change. OnCmdMsg gives every command to the grid while tab 0 is current, so the edit
 * handlers here act on the notes only on the other page. On destruction, WriteBack copies the
 * shown rows and the notes into the live fields, and does so once.
 */
#include "pim/contacts/views/detail_view.h"

#include "pim/contacts/record/contact_dates.h"
#include "pim/contacts/views/contacts_frame.h"
#include "platform/classlib/dc.h"
#include "platform/user/sip.h"

namespace addrix {
namespace {

constexpr UINT ID_EDIT_CLEAR = 57632, ID_EDIT_COPY = 57634, ID_EDIT_CUT = 57635, ID_EDIT_PASTE = 57637,
               ID_EDIT_SELECT_ALL = 57642, ID_EDIT_UNDO = 57643;

// Maps a row's kind to the grid's row constant; text rows take the text constant.
int KindOfRow(int row) {
    switch (EditorRowAt(row).kind) {
        case RowKind::Composite: return kRowContactComposite;
        case RowKind::Categories: return kRowContactCategories;
        case RowKind::Date: return kRowContactDate;
        case RowKind::Text: break;
    }
    return kRowContactText;
}

}  // namespace

IMPLEMENT_DYNCREATE(CDetailView, CView)

BEGIN_MESSAGE_MAP(CDetailView, CView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(ID_EDIT_CUT, OnEditCut)
    ON_COMMAND(ID_EDIT_CLEAR, OnEditClear)
    ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
    ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
    ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
END_MESSAGE_MAP()

CDetailView::CDetailView() = default;
CDetailView::~CDetailView() = default;

int CDetailView::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CView::OnCreate(lpcs) == -1) return -1;
    CContactsFrame* frame = ContactsFrame();
    // Without a frame there is no contact to edit, and returning -1 makes the creation fail.
    if (!frame) return -1;
    const int width = GetSystemMetrics(SM_CXSCREEN);
    // The grid is created hidden and empty, then filled, shown and sized. OnSize later stretches
    // it to the view.
    if (!m_grid.Create(WS_CHILD | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER, CRect(0, 0, 0, 0), this,
                       IDC_EDITOR_GRID))
        return -1;
    m_grid.SetContactModel(&frame->m_editModel);
    m_grid.InitColumns(u"1", 90, u"2", width - 110);
    m_grid.DeleteAllRows();
    AddRows();
    m_grid.ShowWindow(SW_SHOW);
    m_grid.MoveWindow(0, 0, 236, 252);

    m_notes.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, CRect(0, 1, 240, 250), this,
                   IDC_NOTES);
    m_notes.SetWindowText(frame->m_contact.Notes);
    m_notes.ShowWindow(SW_HIDE);

    m_pTabs = std::make_unique<CIconTabCtrl>();
    m_pTabs->Create(WS_CHILD | WS_VISIBLE, CRect(0, 253, 240, 270), this, IDC_PAGE_TABS);
    m_pTabs->AddTab(0, IDI_FIELD_PAGE);
    m_pTabs->AddTab(1, IDI_NOTES_PAGE);

    ContactFields& c = frame->m_contact;
    // Each composite part's edit copy starts from its live value, so a composite dialog edits the
    // copy while the live field stays as it was until the frame saves.
    for (const CompositePart& p : kCompositeParts) c.*p.edit = c.*p.live;
    return 0;
}

void CDetailView::AddRows() {
    ContactFields& c = ContactsFrame()->m_contact;
    // The categories row shows the saved categories, not an edit left over from earlier.
    c.EditCategories = c.Categories;
    for (int row = 0; row < kEditorRows; ++row) {
        const EditorRowInfo& info = EditorRowAt(row);
        CString label;
        label.LoadString(info.label);
        CString value;
        switch (info.kind) {
            case RowKind::Text: value = c.*TextRowField(row); break;
            case RowKind::Composite: value = info.compose(c); break;
            case RowKind::Categories: value = c.EditCategories; break;
            // Dates as yyyy-MM-dd, which is what the read-back and the date
            // editor both use: an untouched date comes back the same in any locale.
            case RowKind::Date: value = FormatEditorDate(c.*info.date); break;
        }
        m_grid.AddRow(label, value, KindOfRow(row));
    }
}

void CDetailView::OnSize(UINT, int, int cy) {
    Default();
    const int width = GetSystemMetrics(SM_CXSCREEN);
    // The grid and the notes share the area between the top rule and a 20-pixel tab strip. With cy
    // 270, the pages are 249 pixels tall from y 1 and the tabs start at y 250.
    if (m_notes.m_hWnd) m_notes.MoveWindow(0, 1, width, cy - 21);
    if (m_grid.m_hWnd) m_grid.MoveWindow(0, 1, width, cy - 21);
    if (m_pTabs && m_pTabs->m_hWnd) m_pTabs->MoveWindow(0, cy - 20, width, 20);
}

void CDetailView::OnDraw(CDC* pDC) {
    // This is the rule at y 0 that the child windows start just below.
    pDC->MoveTo(0, 0);
    pDC->LineTo(GetSystemMetrics(SM_CXSCREEN), 0);
}

BOOL CDetailView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == IDC_PAGE_TABS) {
        // The tab strip's notification passes the page index in wParam.
        m_page = int(wParam);
        if (m_page == 0) {
            m_grid.ShowWindow(SW_SHOW);
            m_notes.ShowWindow(SW_HIDE);
        } else if (m_page == 1) {
            // Leaving the field page closes any open composite dialog with OK, so its edits land
            // before the grid is hidden.
            ContactsFrame()->m_editModel.CloseDialogWithOk();
            m_grid.ShowWindow(SW_HIDE);
            m_notes.ShowWindow(SW_SHOW);
            SipShowIM(SIPF_ON);
            m_notes.SetFocus();
        }
    }
    return CView::OnNotify(wParam, lParam, pResult);
}

// On the field page every command belongs to the grid (and its open editor).
BOOL CDetailView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    if (m_pTabs && m_pTabs->GetCurSel() == 0 && m_grid.m_hWnd) {
        // TRUE is returned whether or not the grid handled the command, so the view's own edit
        // handlers never run on the field page.
        m_grid.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        return TRUE;
    }
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDetailView::OnEditCopy() { m_notes.SendMessage(WM_COPY); }
void CDetailView::OnEditCut() { m_notes.SendMessage(WM_CUT); }
void CDetailView::OnEditClear() { m_notes.SendMessage(WM_CLEAR); }
void CDetailView::OnEditPaste() { m_notes.SendMessage(WM_PASTE); }
void CDetailView::OnEditUndo() { m_notes.SendMessage(EM_UNDO); }
void CDetailView::OnEditSelectAll() {
    m_notes.SendMessage(EM_SETSEL, 0, -1);
    m_notes.SendMessage(EM_SCROLLCARET);
}

EditorValues CDetailView::Values() const {
    EditorValues values;
    // Only rows the grid actually has are read; any others stay empty in the result.
    for (int row = 0; row < kEditorRows && row < m_grid.GetItemCount(); ++row)
        values.rows[size_t(row)] = m_grid.GetItemText(row, 1);
    if (m_notes.m_hWnd) m_notes.GetWindowText(values.notes);
    return values;
}

// The rows into the live fields while the grid and the notes still exist;
// composite rows stay in the edit copies until the frame saves.
void CDetailView::WriteBack() {
    if (m_written || !m_grid.m_hWnd) return;
    m_written = true;
    CContactsFrame* frame = ContactsFrame();
    if (!frame) return;
    ContactFields& c = frame->m_contact;
    const EditorValues values = Values();
    for (int row = 0; row < kEditorRows; ++row) {
        const EditorRowInfo& info = EditorRowAt(row);
        const CString& shown = values.rows[size_t(row)];
        switch (info.kind) {
            case RowKind::Text: c.*TextRowField(row) = shown; break;
            case RowKind::Composite: break;
            case RowKind::Categories: c.Categories = shown; break;
            // An emptied date becomes the no-date value; any other text is parsed as a date.
            case RowKind::Date: c.*info.date = shown.IsEmpty() ? NoDateFileTime() : ParseDate(shown); break;
        }
    }
    c.Notes = values.notes;
}

void CDetailView::OnDestroy() {
    // The writing happens before the default handling, while the child windows still hold their
    // contents.
    WriteBack();
    Default();
}

}  // namespace addrix
