/*
 * Builds the task editor over the current task: a ten-row field grid, filled from the task or, for
 * a new task, from defaults; a notes edit; and an icon tab strip that switches between the two. On
 * request it creates the recurrence wizard and its seven pages, hides the grid and tabs, and lays
 * the wizard over the whole client area. When the wizard finishes or removes the recurrence, its
 * working dates go into the current task and the grid's date, reminder and occurrence rows are
 * rewritten. A closed wizard's dialog and pages move to retired slots and are freed only when the
 * next wizard opens. Edit-menu commands go to the notes edit on the notes page, and otherwise to
 * the grid's open text combo.
 */
#include "pim/tasks/editor/entry_prop_view.h"

#include <algorithm>

#include "pim/tasks/store/task_record.h"
#include "platform/classlib/app.h"
#include "platform/user/sip.h"
#include "pim/tasks/res/ids.h"

namespace agendo {

namespace {

constexpr int kGridWidth = 240, kGridHeight = 250;
constexpr int kLabelWidth = 90;
constexpr RECT kTabsRect{0, 253, 240, 270};
constexpr DWORD kGridStyle = WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER;
constexpr DWORD kNotesStyle = WS_CHILD | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
// The strip hangs its tabs below a base line along its top edge.
constexpr DWORD kTabsStyle = WS_CHILD | WS_VISIBLE | 2;

// The edit commands of the edit-mode menu bar.
constexpr UINT ID_EDIT_CLEAR = 57632, ID_EDIT_COPY = 57634, ID_EDIT_CUT = 57635, ID_EDIT_PASTE = 57637,
               ID_EDIT_SELECT_ALL = 57642;

// Loads ids first..last inclusive, so IDS_PRIORITY + 1 .. + 3 gives three texts. If first > last,
// the result is empty.
std::vector<CString> TextsFrom(UINT first, UINT last) {
    std::vector<CString> out;
    for (UINT id = first; id <= last; ++id) out.push_back(LoadText(id));
    return out;
}

}  // namespace

BEGIN_MESSAGE_MAP(CEntryPropView, CView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_NOTIFY(TCN_SELCHANGE, kEditorTabsId, OnTabChanged)
    ON_MESSAGE(kMsgOpenWizard, OnOpenWizard)
    ON_MESSAGE(kMsgWizardCancelled, OnWizardCancelled)
    ON_MESSAGE(kMsgWizardDone, OnWizardDone)
    ON_MESSAGE(WM_USER + 4, OnIgnored)
    ON_COMMAND_RANGE(ID_EDIT_CLEAR, ID_EDIT_SELECT_ALL, OnEditCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_CLEAR, ID_EDIT_SELECT_ALL, OnUpdateEditCommand)
END_MESSAGE_MAP()

CEntryPropView::CEntryPropView(bool existing, DWORD options) : m_existing(existing), m_rows(options) {}

CEntryPropView::~CEntryPropView() = default;

int CEntryPropView::OnCreate(LPCREATESTRUCTW cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    m_grid.SetTaskRules(&m_rows);
    // Without the grid the view has nothing to show, so creation fails.
    if (!m_grid.Create(kGridStyle, CRect(0, 0, kGridWidth, kGridHeight), this, kEditorGridId)) return -1;
    ::SetWindowPos(m_grid.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The second column takes what is left of 240 pixels after the vertical scroll bar and 91
    // more. With a 13-pixel scroll bar, for example, that is 136.
    m_grid.InitColumns(u"Task", kLabelWidth, u"Start-Due", kGridWidth - GetSystemMetrics(SM_CXVSCROLL) - 91);
    AddRows();
    // A new task opens the subject row's text combo at once, placed in that row's value cell.
    if (!m_existing) {
        CGridRowData* subject = m_grid.GetRowData(kRowSubject);
        if (subject) m_grid.OpenTextCombo(kRowSubject, m_grid.GetCellRect(kRowSubject, 1), subject);
    }
    // The notes edit is created without WS_VISIBLE, so it stays hidden until the notes page is
    // shown. Tab 0, the grid, starts selected.
    if (!m_notes.Create(kNotesStyle, CRect(0, 0, kGridWidth, kGridHeight), this, kEditorNotesId)) return -1;
    m_notes.SetWindowText(CString(CurrentTask().Body));
    if (!m_tabs.Create(kTabsStyle, kTabsRect, this, kEditorTabsId)) return -1;
    m_tabs.AddTab(0, IDI_TAB_GRID);
    m_tabs.AddTab(1, IDI_TAB_NOTES);
    m_tabs.SetCurSel(0);
    return 0;
}

void CEntryPropView::AddRows() {
    const CTaskRecord& task = CurrentTask();
    // The choice lists live in m_choices because the grid rows below keep pointers to them.
    // Reassigning or resizing m_choices after AddRow would leave those pointers dangling.
    m_choices = {
        TextsFrom(IDS_SUBJECT + 1, IDS_SUBJECT + 6),
        TextsFrom(IDS_PRIORITY + 1, IDS_PRIORITY + 3),
        TextsFrom(IDS_STATUS + 1, IDS_STATUS + 2),
        {LoadText(IDS_ONCE), LoadText(IDS_EVERY_WEEKDAY), LoadText(IDS_DAY_EVERY_MONTH), LoadText(IDS_EVERY_MONTH_DAY),
         LoadText(IDS_EDIT_PATTERN)},
        TextsFrom(IDS_REMINDER + 1, IDS_REMINDER + 2),
        TextsFrom(IDS_SENSITIVITY + 1, IDS_SENSITIVITY + 2),
    };
    const std::vector<CString>& subjects = m_choices[0];
    const std::vector<CString>& priorities = m_choices[1];
    const std::vector<CString>& statuses = m_choices[2];
    const std::vector<CString>& occurs = m_choices[3];
    const std::vector<CString>& reminders = m_choices[4];
    const std::vector<CString>& sensitivities = m_choices[5];
    CString subject, priority, status, start, due, occurrence, reminder, reminderTime, category, sensitivity;
    if (m_existing) {
        subject = CString(task.Subject);
        // Importance 0 maps to entry 0, 2 to entry 2, and any other value to entry 1. Sensitivity
        // 2 maps to entry 1 and everything else to entry 0.
        priority = priorities[task.Importance == 0 ? 0 : task.Importance == 2 ? 2 : 1];
        status = statuses[task.Complete ? 1 : 0];
        start = DateText(task.StartDate);
        due = DateText(task.DueDate);
        occurrence = OccurrenceText(task);
        reminder = reminders[task.ReminderSet ? 1 : 0];
        reminderTime = ReminderText(task);
        category = CString(task.Categories);
        sensitivity = sensitivities[task.Sensitivity == 2 ? 1 : 0];
    } else {
        // A new task leaves the category empty. All other rows get default texts or the first
        // choice, except priority, which takes its middle entry.
        subject = LoadText(IDS_EMPTY_VALUE);
        priority = priorities[1];
        status = statuses[0];
        start = LoadText(IDS_START_NONE);
        due = LoadText(IDS_DUE_NONE);
        occurrence = LoadText(IDS_ONCE);
        reminder = reminders[0];
        reminderTime = LoadText(IDS_EMPTY_VALUE);
        sensitivity = sensitivities[0];
    }
    // The order of these calls is the grid's row order.
    m_grid.AddRow(LoadText(IDS_SUBJECT), subject, kRowTaskText, &subjects);
    m_grid.AddRow(LoadText(IDS_PRIORITY), priority, kRowTaskChoice, &priorities);
    m_grid.AddRow(LoadText(IDS_STATUS), status, kRowTaskChoice, &statuses);
    m_grid.AddRow(LoadText(IDS_START), start, kRowTaskDate);
    m_grid.AddRow(LoadText(IDS_DUE), due, kRowTaskDate);
    m_grid.AddRow(LoadText(IDS_OCCURS), occurrence, kRowTaskChoice, &occurs);
    m_grid.AddRow(LoadText(IDS_REMINDER), reminder, kRowTaskChoice, &reminders);
    m_grid.AddRow(LoadText(IDS_REMINDER_ROW), reminderTime, kRowTaskDate);
    m_grid.AddRow(LoadText(IDS_CATEGORY), category, kRowTaskCategories);
    m_grid.AddRow(LoadText(IDS_SENSITIVITY), sensitivity, kRowTaskChoice, &sensitivities);
}

void CEntryPropView::OnSize(UINT, int cx, int cy) {
    // The tabs sit along the bottom, kEditorTabHeight tall. Notes and grid share the rest less one
    // pixel, clamped at 0. For example, cy = 268 puts the tabs at y 251 and gives a height of 250.
    if (m_tabs.m_hWnd) m_tabs.MoveWindow(0, cy - kEditorTabHeight, cx, kEditorTabHeight);
    const int height = std::max(0, cy - kEditorTabHeight - 1);
    if (m_notes.m_hWnd) m_notes.MoveWindow(0, 0, cx, height);
    if (m_grid.m_hWnd) m_grid.MoveWindow(0, 0, cx, height);
    PlaceWizard();
}

// The wizard covers the whole client area, tab strip included.
void CEntryPropView::PlaceWizard() {
    if (!m_wizard || !m_wizard->m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    m_wizard->MoveWindow(&client);
}

void CEntryPropView::OnDestroy() {
    // The wizard goes first, before the windows it was laid over.
    DestroyWizard();
    if (m_tabs.m_hWnd) m_tabs.DestroyWindow();
    if (m_notes.m_hWnd) m_notes.DestroyWindow();
    // The grid writes the subject and takes the input panel down as it goes.
    if (m_grid.m_hWnd) m_grid.DestroyWindow();
    CView::OnDestroy();
}

// ---- Pages -------------------------------------------------------------------------------------------------

void CEntryPropView::OnTabChanged(NMHDR*, LRESULT* result) {
    if (m_tabs.GetCurSel() == 1) ShowNotesPage();
    else ShowGridPage();
    *result = 0;
}

// The grid page takes the input panel down. The notes page raises it only after the edit has
// focus.
void CEntryPropView::ShowGridPage() {
    if (m_tabs.GetCurSel() != 0) m_tabs.SetCurSel(0);
    SipShowIM(SIPF_OFF);
    m_grid.ShowWindow(SW_SHOW);
    m_notes.ShowWindow(SW_HIDE);
}

void CEntryPropView::ShowNotesPage() {
    if (m_tabs.GetCurSel() != 1) m_tabs.SetCurSel(1);
    m_grid.ShowWindow(SW_HIDE);
    m_notes.ShowWindow(SW_SHOW);
    m_notes.SetFocus();
    SipShowIM(SIPF_ON);
}

CString CEntryPropView::NotesText() const {
    CString text;
    if (m_notes.m_hWnd) m_notes.GetWindowText(text);
    return text;
}

// Returns false when no wizard is open, and only after the pending subject and date edits have
// been committed.
bool CEntryPropView::CloseWizardOrCommit() {
    if (CGridTextCombo* subject = m_grid.TextCombo())
        m_grid.SendMessage(WM_USER + 22, kGridTextComboId, LPARAM(subject->Row()));
    // A date typed into the picker counts as much as one picked.
    if (CGridDate* date = m_grid.DateEditor()) date->ReportIfChanged();
    if (!m_wizard) return false;
    DestroyWizard();
    m_grid.ShowWindow(SW_SHOW);
    m_tabs.ShowWindow(SW_SHOW);
    return true;
}

// ---- Edit commands -----------------------------------------------------------------------------------------

void CEntryPropView::OnEditCommand(UINT id) {
    CWnd* target = nullptr;
    // Cut, copy and paste need a live target. On the grid page that is only an open text combo.
    if (OnNotesPage()) target = &m_notes;
    else target = m_grid.TextCombo();
    if (!target || !target->m_hWnd) return;
    switch (id) {
        case ID_EDIT_CUT: target->SendMessage(WM_CUT); break;
        case ID_EDIT_COPY: target->SendMessage(WM_COPY); break;
        case ID_EDIT_CLEAR: target->SendMessage(WM_CLEAR); break;
        case ID_EDIT_PASTE: target->SendMessage(WM_PASTE); break;
        case ID_EDIT_SELECT_ALL:
            if (target == &m_notes) {
                m_notes.SetSel(0, -1);
                m_notes.SendMessage(EM_SCROLLCARET);
            } else {
                // In a combo box, the select-all range 0..-1 covers the text in its edit part.
                target->SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
            }
            break;
        default: break;
    }
}

// Enabled under the same conditions that OnEditCommand uses to pick a target.
void CEntryPropView::OnUpdateEditCommand(CCmdUI* ui) { ui->Enable(OnNotesPage() || m_grid.TextCombo() != nullptr); }

// ---- The recurrence wizard ---------------------------------------------------------------------------------

CPatternPage* CEntryPropView::WizardPage(UINT templateId) const {
    // A page matches by its page id, or by its sub-page id when it has none. The first match wins.
    for (const auto& page : m_pages)
        if (UINT(page->m_pageId ? page->m_pageId : page->m_subPageId) == templateId) return page.get();
    return nullptr;
}

LRESULT CEntryPropView::OnOpenWizard(WPARAM, LPARAM) {
    // Only one wizard can be open. The retired one is safe to free now because it closed from
    // inside its own handlers.
    if (m_wizard) return 0;
    m_retiredWizard.reset();
    m_retiredPages.clear();
    auto dates = std::make_unique<CDatesPage>();
    auto type = std::make_unique<CTypePage>();
    auto range = std::make_unique<CRangePage>();
    auto daily = std::make_unique<CDailyPage>();
    auto weekly = std::make_unique<CWeeklyPage>();
    auto monthly = std::make_unique<CMonthlyPage>();
    auto yearly = std::make_unique<CYearlyPage>();
    m_wizard = std::make_unique<CEditPatternDlg>();
    m_wizard->AddPage(dates.get(), IDD_PAGE_DATES);
    m_wizard->AddPage(type.get(), IDD_PAGE_TYPE);
    m_wizard->AddPage(range.get(), IDD_PAGE_RANGE);
    type->AddSubPage(daily.get(), IDD_PAGE_DAILY);
    type->AddSubPage(weekly.get(), IDD_PAGE_WEEKLY);
    type->AddSubPage(monthly.get(), IDD_PAGE_MONTHLY);
    type->AddSubPage(yearly.get(), IDD_PAGE_YEARLY);
    // Moving a unique_ptr keeps the object's address, so the raw pointers given to AddPage and
    // AddSubPage stay valid.
    m_pages.push_back(std::move(dates));
    m_pages.push_back(std::move(type));
    m_pages.push_back(std::move(range));
    m_pages.push_back(std::move(daily));
    m_pages.push_back(std::move(weekly));
    m_pages.push_back(std::move(monthly));
    m_pages.push_back(std::move(yearly));
    // On failure DestroyWizard retires the dialog and pages, and the grid and tabs stay visible.
    if (!m_wizard->Create(IDD_EDIT_PATTERN, this)) {
        DestroyWizard();
        return 0;
    }
    m_grid.ShowWindow(SW_HIDE);
    m_tabs.ShowWindow(SW_HIDE);
    PlaceWizard();
    m_wizard->ShowWindow(SW_SHOW);
    return 0;
}

void CEntryPropView::DestroyWizard() {
    if (!m_wizard) return;
    if (m_wizard->m_hWnd) m_wizard->DestroyWindow();
    m_retiredWizard = std::move(m_wizard);
    // A moved-from vector is only left in a valid state, so the clear makes m_pages empty for
    // certain.
    m_retiredPages = std::move(m_pages);
    m_pages.clear();
}

LRESULT CEntryPropView::OnWizardCancelled(WPARAM, LPARAM) {
    DestroyWizard();
    m_grid.ShowWindow(SW_SHOW);
    m_tabs.ShowWindow(SW_SHOW);
    return 0;
}

// finished is non-zero from the wizard's finish, and 0 from the remove-recurrence button. Both
// cases write the working dates into the task.
LRESULT CEntryPropView::OnWizardDone(WPARAM finished, LPARAM) {
    CTaskRecord& task = CurrentTask();
    task.StartDate = ToSystem(WizardStart());
    task.DueDate = ToSystem(WizardDue());
    m_removeRecurrence = finished ? 0 : 1;
    if (finished) {
        // The store works the first occurrence out on a copy of the task last
        // opened; for a new task that is another task, whose reminder flag
        // must not become this one's.
        const int32_t reminderSet = task.ReminderSet;
        // SendMessage returns only after the frame has handled the message, so the saved flag is
        // restored after that handling.
        if (CWnd* frame = GetParent()) frame->SendMessage(WM_USER + 20);
        if (!m_existing) task.ReminderSet = reminderSet;
    }
    m_grid.SetItemText(kRowStart, 1, DateText(task.StartDate));
    m_grid.SetItemText(kRowDue, 1, DateText(task.DueDate));
    m_grid.SetItemText(kRowReminderTime, 1, ReminderText(task));
    // The occurs row shows the pattern only after a finish; a removal shows once.
    m_grid.SetItemText(kRowOccurs, 1, finished ? OccurrenceText(task) : LoadText(IDS_ONCE));
    DestroyWizard();
    m_grid.ShowWindow(SW_SHOW);
    // Set after a finish and after a removal alike; RecurrenceEdited reports it.
    m_grid.m_recurring = 1;
    m_tabs.ShowWindow(SW_SHOW);
    return 0;
}

}  // namespace agendo
