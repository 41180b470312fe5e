// Page 162: where the pattern starts and how it ends.
#include "pim/tasks/editor/pattern_pages.h"
#include "pim/tasks/editor/row_texts.h"
#include "pim/tasks/store/task_record.h"

namespace agendo {

namespace {

// Used when the task has no occurrence count yet (below 1) or is not yet recurring.
constexpr int kDefaultOccurrences = 10;

// A non-recurring task whose working start falls outside 1900 to 3000, both years included, starts
// at the current time instead.
bool InRangeYears(const COleDateTime& date) { return date.GetYear() >= 1900 && date.GetYear() <= 3000; }

COleDateTime AfterOccurrences(const COleDateTime& start, int count) {
    return start + COleDateTimeSpan(double(OccurrenceSpanDays(count)));
}

}  // namespace

BEGIN_MESSAGE_MAP(CRangePage, CPatternPage)
    ON_BN_CLICKED(IDC_RANGE_NO_END, OnNoEnd)
    ON_BN_CLICKED(IDC_RANGE_ENDS_ON, OnEndsOn)
    ON_BN_CLICKED(IDC_RANGE_END_AFTER, OnEndAfter)
    ON_NOTIFY(DTN_CLOSEUP, IDC_RANGE_START, OnStartClosed)
    ON_NOTIFY(DTN_CLOSEUP, IDC_RANGE_END, OnEndClosed)
    ON_CBN_EDITCHANGE(IDC_RANGE_COUNT, OnCountChanged)
    ON_CBN_SELCHANGE(IDC_RANGE_COUNT, OnCountPicked)
    ON_CBN_SELENDOK(IDC_RANGE_COUNT, OnCountPicked)
    ON_CONTROL(CBN_KILLFOCUS, IDC_RANGE_COUNT, OnCountChanged)
END_MESSAGE_MAP()

BOOL CRangePage::OnCreatePage() {
    m_topLine = true;
    CTaskRecord& task = CurrentTask();
    CWnd* count = GetDlgItem(IDC_RANGE_COUNT);
    CWnd* start = GetDlgItem(IDC_RANGE_START);
    CWnd* end = GetDlgItem(IDC_RANGE_END);
    if (!count || !start || !end) return FALSE;
    // A recurring task shows its stored range; any other task is given defaults: no end date, a
    // start at the working start and an end 10 occurrences later.
    if (task.IsRecurring) {
        ShowBoxNumber(count, task.Occurrences < 1 ? kDefaultOccurrences : task.Occurrences);
        SetPickerDate(start, ToOle(task.PatternStartDate));
        SetPickerDate(end, ToOle(task.PatternEndDate));
    } else {
        task.NoEndDate = 1;
        if (!InRangeYears(WizardStart())) WizardStart() = COleDateTime::GetCurrentTime();
        ShowBoxNumber(count, kDefaultOccurrences);
        SetPickerDate(start, WizardStart());
        task.PatternStartDate = ToSystem(WizardStart());
        const COleDateTime last = AfterOccurrences(WizardStart(), kDefaultOccurrences);
        task.PatternEndDate = ToSystem(last);
        SetPickerDate(end, last);
    }
    // The end-after radio is never chosen on creation; NoEndDate alone picks between the other
    // two.
    Choose(task.NoEndDate ? IDC_RANGE_NO_END : IDC_RANGE_ENDS_ON);
    return TRUE;
}

void CRangePage::OnShowAgain() {
    CTaskRecord& task = CurrentTask();
    // Only a non-recurring task follows the working start, which the yearly page may have moved on
    // its commit; the end is worked out again from the count box.
    if (task.IsRecurring) return;
    SetPickerDate(GetDlgItem(IDC_RANGE_START), WizardStart());
    task.PatternStartDate = ToSystem(WizardStart());
    const COleDateTime last = AfterOccurrences(WizardStart(), BoxNumber(GetDlgItem(IDC_RANGE_COUNT)));
    task.PatternEndDate = ToSystem(last);
    SetPickerDate(GetDlgItem(IDC_RANGE_END), last);
}

BOOL CRangePage::OnWizardFinish() {
    CTaskRecord& task = CurrentTask();
    task.PatternStartDate = ToSystem(PickerDate(GetDlgItem(IDC_RANGE_START)));
    task.PatternEndDate = ToSystem(PickerDate(GetDlgItem(IDC_RANGE_END)));
    task.NoEndDate = IsDlgButtonChecked(IDC_RANGE_NO_END) ? 1 : 0;
    // -1 means no occurrence count unless the end-after radio is checked.
    task.Occurrences = IsDlgButtonChecked(IDC_RANGE_END_AFTER) ? BoxNumber(GetDlgItem(IDC_RANGE_COUNT)) : -1;
    task.IsRecurring = 1;
    return TRUE;
}

void CRangePage::Choose(UINT radio) {
    // The three radios are checked by hand, so exactly one of them is set.
    for (UINT id : {IDC_RANGE_NO_END, IDC_RANGE_ENDS_ON, IDC_RANGE_END_AFTER})
        CheckDlgButton(int(id), id == radio ? BST_CHECKED : BST_UNCHECKED);
}

void CRangePage::OnStartClosed(NMHDR*, LRESULT* result) {
    CurrentTask().PatternStartDate = ToSystem(PickerDate(GetDlgItem(IDC_RANGE_START)));
    *result = 0;
}

void CRangePage::OnEndClosed(NMHDR*, LRESULT* result) {
    CurrentTask().PatternEndDate = ToSystem(PickerDate(GetDlgItem(IDC_RANGE_END)));
    *result = 0;
}

// The end picker shows where that many occurrences end; the pattern's end
// date itself follows only a close-up or the finish.
void CRangePage::ShowEndFor(int count) {
    // The end comes from the start picker, not from the task's stored start.
    CurrentTask().Occurrences = count;
    SetPickerDate(GetDlgItem(IDC_RANGE_END), AfterOccurrences(PickerDate(GetDlgItem(IDC_RANGE_START)), count));
}

void CRangePage::OnCountChanged() { ShowEndFor(BoxNumber(GetDlgItem(IDC_RANGE_COUNT))); }

// A picked entry counts before the box's edit part shows it.
void CRangePage::OnCountPicked() {
    CWnd* box = GetDlgItem(IDC_RANGE_COUNT);
    const int entry = SelectedEntry(box);
    // On a selection change the edit part still holds the old text, so the entry's text is copied
    // in first for BoxNumber to read; with no entry (-1) the typed text is read.
    if (entry >= 0) box->SetWindowText(EntryText(box, entry));
    ShowEndFor(BoxNumber(box));
}

}  // namespace agendo
