// Page 159: the dates of the first occurrence and its duration.
#include "pim/tasks/editor/pattern_pages.h"
#include "pim/tasks/editor/row_texts.h"
#include "pim/tasks/store/task_record.h"
#include "pim/tasks/store/texts.h"
#include "pim/tasks/res/ids.h"

namespace agendo {

namespace {

// Worked example for OnDurationChosen: entry 3 means 3 days, entry 7 means 7 days, entry 9 means
// (9 - 6) * 7 = 21 days.
constexpr int kLastDayEntry = 6;  // entries 0..6 are days, 7..9 weeks

// A task date whose year lies outside 1900..2999 counts as no date, so the page starts from
// today's date instead.
bool InWizardYears(const SYSTEMTIME& st) { return st.wYear >= 1900 && st.wYear <= 2999; }

}  // namespace

BEGIN_MESSAGE_MAP(CDatesPage, CPatternPage)
    ON_NOTIFY(DTN_DATETIMECHANGE, IDC_FIRST_START, OnStartChanged)
    ON_NOTIFY(DTN_DATETIMECHANGE, IDC_FIRST_DUE, OnDueChanged)
    ON_CBN_SELCHANGE(IDC_DURATION, OnDurationChosen)
    ON_BN_CLICKED(IDC_REMOVE_RECURRENCE, OnRemoveRecurrence)
END_MESSAGE_MAP()

BOOL CDatesPage::OnCreatePage() {
    m_topLine = true;
    const CTaskRecord& task = CurrentTask();
    CWnd* start = GetDlgItem(IDC_FIRST_START);
    CWnd* due = GetDlgItem(IDC_FIRST_DUE);
    CWnd* duration = GetDlgItem(IDC_DURATION);
    // Fails before any working date is touched when a control is missing.
    if (!start || !due || !duration) return FALSE;
    // Entry 0 is selected first. When the task has no start, the else branch then replaces the
    // box's text with the no-date text and disables the box.
    SelectEntry(duration, 0);
    const bool hasStart = InWizardYears(task.StartDate);
    const bool hasDue = InWizardYears(task.DueDate);
    if (hasStart) {
        WizardStart() = ToOle(task.StartDate);
        DateTime_SetFormat(start->m_hWnd, kFirstDateFormat);
    } else {
        // With no start, the picker uses the no-date format until the first change. OnStartChanged
        // then restores kFirstDateFormat and re-enables the duration box.
        WizardStart() = COleDateTime::GetCurrentTime();
        DateTime_SetFormat(start->m_hWnd, Text(IDS_NO_DATE_FORMAT).c_str());
        duration->SetWindowText(Text(IDS_NO_DATE).c_str());
        duration->EnableWindow(FALSE);
    }
    // The due date falls back to today on its own, whatever the start has.
    WizardDue() = hasDue ? ToOle(task.DueDate) : COleDateTime::GetCurrentTime();
    DateTime_SetFormat(due->m_hWnd, kFirstDateFormat);
    SetPickerDate(start, WizardStart());
    SetPickerDate(due, WizardDue());
    // A span is shown only when both dates are real. It counts whole days between the working
    // dates.
    if (hasStart && hasDue) duration->SetWindowText(DurationText((WizardDue() - WizardStart()).GetDays()));
    return TRUE;
}

// The duration box shows the span between the pickers, in weeks only when
// `weeksOnSameWeekday` allows and both fall on one weekday.
void CDatesPage::ShowSpan(bool weeksOnSameWeekday) {
    const COleDateTime start = PickerDate(GetDlgItem(IDC_FIRST_START));
    const COleDateTime due = PickerDate(GetDlgItem(IDC_FIRST_DUE));
    const int days = (due - start).GetDays();
    CString text;
    // The week wording applies only when both dates fall on the same weekday. For example, Monday
    // to the Monday two weeks on is 14 days and goes through DurationText, while Monday to the
    // next Tuesday, 8 days, uses the days format.
    if (weeksOnSameWeekday && start.GetDayOfWeek() == due.GetDayOfWeek()) text = DurationText(days);
    else text.Format(Text(IDS_DAYS).c_str(), days);
    if (CWnd* duration = GetDlgItem(IDC_DURATION)) duration->SetWindowText(text);
}

// Every change handler ends here, so the wizard's working dates always match what the pickers
// show.
void CDatesPage::TakeWorkingDates() {
    WizardStart() = PickerDate(GetDlgItem(IDC_FIRST_START));
    WizardDue() = PickerDate(GetDlgItem(IDC_FIRST_DUE));
}

void CDatesPage::OnStartChanged(NMHDR*, LRESULT* result) {
    CWnd* start = GetDlgItem(IDC_FIRST_START);
    CWnd* due = GetDlgItem(IDC_FIRST_DUE);
    if (CWnd* duration = GetDlgItem(IDC_DURATION)) duration->EnableWindow(TRUE);
    // Due is never left before start: a start moved past due drags due along.
    if (PickerDate(due) < PickerDate(start)) SetPickerDate(due, PickerDate(start));
    if (start) DateTime_SetFormat(start->m_hWnd, kFirstDateFormat);
    ShowSpan(true);
    TakeWorkingDates();
    *result = 0;
}

void CDatesPage::OnDueChanged(NMHDR*, LRESULT* result) {
    CWnd* start = GetDlgItem(IDC_FIRST_START);
    CWnd* due = GetDlgItem(IDC_FIRST_DUE);
    // The mirror case: a due moved before start pulls start back to it.
    if (PickerDate(due) < PickerDate(start)) SetPickerDate(start, PickerDate(due));
    ShowSpan(true);
    TakeWorkingDates();
    *result = 0;
}

void CDatesPage::OnDurationChosen() {
    const int entry = SelectedEntry(GetDlgItem(IDC_DURATION));
    if (entry < 0) return;
    const int days = entry <= kLastDayEntry ? entry : (entry - kLastDayEntry) * 7;
    const COleDateTime start = PickerDate(GetDlgItem(IDC_FIRST_START));
    // Only due moves; the start stays where it is.
    SetPickerDate(GetDlgItem(IDC_FIRST_DUE), start + COleDateTimeSpan(double(days)));
    TakeWorkingDates();
}

void CDatesPage::OnRemoveRecurrence() {
    // Sends kMsgWizardDone with finished = 0. When the host is the editor view, its handler then
    // flags the recurrence removed and shows the occurs row as once.
    CWnd* host = m_owner ? m_owner->GetParent() : nullptr;
    if (host) host->SendMessage(kMsgWizardDone, 0, 0);
}

}  // namespace agendo
