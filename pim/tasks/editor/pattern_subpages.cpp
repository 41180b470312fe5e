// The pattern sub-pages of page 160: daily (151), weekly (152), monthly
// (155) and yearly (154). Each reads the task's pattern when it is made
// and writes its choices into the task on the commit message.
#include "pim/tasks/editor/pattern_pages.h"
#include "pim/tasks/store/task_record.h"
#include "platform/classlib/app.h"
#include "pim/tasks/store/texts.h"
#include "pim/tasks/res/ids.h"

namespace agendo {

namespace {

// Sets bits 1 through 5 of a day mask; the daily page shows its weekdays choice only for a mask
// exactly equal to this.
constexpr int kWeekdaysMask = 62;
// Entry index of the first single day in a weekday box: Sunday (GetDayOfWeek 1) sits at entry 3
// and Saturday at entry 9.
constexpr int kFirstSingleDayEntry = 3;
// A chosen weekly day button stands this much taller than the others.
constexpr int kChosenDayRise = 13;

// Zero-based week of the month: days 1 to 7 give 0, day 15 gives 2, and days 29 to 31 give 4.
int WeekOfMonth(int day) { return (day - 1) / 7; }
// A Wednesday (GetDayOfWeek 4) gives entry 3 + 4 - 1 = 6.
int WeekdayEntryOf(const COleDateTime& date) { return kFirstSingleDayEntry + date.GetDayOfWeek() - 1; }

// The "nth weekday" boxes of the monthly and yearly pages: the week and the
// weekday of the working start, or of the task's pattern where it names them.
void ShowNthWeekday(CWnd* page, UINT ordinal, UINT weekday, const COleDateTime& start) {
    SelectEntry(page->GetDlgItem(int(ordinal)), WeekOfMonth(start.GetDay()));
    SelectEntry(page->GetDlgItem(int(weekday)), WeekdayEntryOf(start));
}

void ShowPatternsNthWeekday(CWnd* page, UINT ordinal, UINT weekday, const CTaskRecord& task) {
    // Instance is 1-based in the task while box entries are 0-based; a zero field leaves the box
    // as ShowNthWeekday set it from the start date, so that runs first.
    if (task.Instance != 0) SelectEntry(page->GetDlgItem(int(ordinal)), task.Instance - 1);
    if (task.DayOfWeekMask != 0) SelectEntry(page->GetDlgItem(int(weekday)), WeekdayEntryOfMask(task.DayOfWeekMask));
}

void TakeNthWeekday(CWnd* page, UINT ordinal, UINT weekday, CTaskRecord& task) {
    // Entry 0 is stored as Instance 1, and the chosen weekday entry is turned back into a mask.
    task.Instance = SelectedEntry(page->GetDlgItem(int(ordinal))) + 1;
    task.DayOfWeekMask = MaskOfWeekdayEntry(SelectedEntry(page->GetDlgItem(int(weekday))));
}

}  // namespace

// ---- Daily ---------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDailyPage, CPatternPage)
    ON_BN_CLICKED(IDC_DAILY_EVERY, OnEvery)
    ON_BN_CLICKED(IDC_DAILY_WEEKDAYS, OnEveryWeekday)
    ON_MESSAGE(kMsgCommitPattern, OnCommit)
END_MESSAGE_MAP()

BOOL CDailyPage::OnCreatePage() {
    CTaskRecord& task = CurrentTask();
    // A daily task with any other mask, or a task of another type, opens on the every-n-days
    // choice.
    CheckRadioButton(IDC_DAILY_EVERY, IDC_DAILY_WEEKDAYS,
                     task.DayOfWeekMask == kWeekdaysMask ? IDC_DAILY_WEEKDAYS : IDC_DAILY_EVERY);
    CWnd* box = GetDlgItem(IDC_DAILY_INTERVAL);
    if (task.RecurrenceType == 0) {
        // A daily task with no interval gets 1 written into the task itself; other types leave the
        // task untouched and show the box's first entry.
        if (task.Interval == 0) task.Interval = 1;
        ShowBoxNumber(box, task.Interval);
    } else {
        SelectEntry(box, 0);
    }
    return TRUE;
}

void CDailyPage::OnEvery() {
    // The box's number goes into the task at once; OnCommit reads the box again, so the commit
    // still decides what is stored.
    CurrentTask().Interval = BoxNumber(GetDlgItem(IDC_DAILY_INTERVAL));
    CheckRadioButton(IDC_DAILY_EVERY, IDC_DAILY_WEEKDAYS, IDC_DAILY_EVERY);
}

void CDailyPage::OnEveryWeekday() {
    CTaskRecord& task = CurrentTask();
    // The weekdays choice is stored as soon as it is clicked, with the interval cleared and the
    // box reset to its first entry.
    task.RecurrenceType = 0;
    task.DayOfWeekMask = kWeekdaysMask;
    task.Interval = 0;
    SelectEntry(GetDlgItem(IDC_DAILY_INTERVAL), 0);
    CheckRadioButton(IDC_DAILY_EVERY, IDC_DAILY_WEEKDAYS, IDC_DAILY_WEEKDAYS);
}

LRESULT CDailyPage::OnCommit(WPARAM, LPARAM) {
    CTaskRecord& task = CurrentTask();
    // Type, mask and interval are rewritten from the controls whatever earlier clicks stored:
    // weekdays gives mask 62 with interval 0, every-n-days gives mask 0 with the box's number.
    task.RecurrenceType = 0;
    if (IsDlgButtonChecked(IDC_DAILY_WEEKDAYS)) {
        task.DayOfWeekMask = kWeekdaysMask;
        task.Interval = 0;
    } else {
        task.DayOfWeekMask = 0;
        task.Interval = BoxNumber(GetDlgItem(IDC_DAILY_INTERVAL));
    }
    return 0;
}

// ---- Weekly --------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWeeklyPage, CPatternPage)
    ON_COMMAND_RANGE(IDC_WEEKLY_SUNDAY, IDC_WEEKLY_SATURDAY, OnDay)
    ON_MESSAGE(kMsgCommitPattern, OnCommit)
    ON_WM_DRAWITEM()
END_MESSAGE_MAP()

BOOL CWeeklyPage::OnCreatePage() {
    const CTaskRecord& task = CurrentTask();
    // Only the seven day bits are kept; with none set today is chosen, so a Wednesday
    // (GetDayOfWeek 4) gives bit 3, value 8, and the page never starts without a day.
    m_mask = task.DayOfWeekMask & 0x7F;
    if (m_mask == 0) m_mask = 1 << (COleDateTime::GetCurrentTime().GetDayOfWeek() - 1);
    CWnd* box = GetDlgItem(IDC_WEEKLY_INTERVAL);
    if (task.RecurrenceType == 1 && task.Interval != 0) ShowBoxNumber(box, task.Interval);
    else SelectEntry(box, 0);
    // The template gives every day the height of a day not chosen.
    if (CWnd* sunday = GetDlgItem(IDC_WEEKLY_SUNDAY)) {
        CRect r;
        sunday->GetWindowRect(&r);
        // Measured before LayOutDays resizes anything, so the base height is the template's.
        m_shortHeight = r.Height();
    }
    LayOutDays();
    return TRUE;
}

// Each day keeps its left, right and bottom edges; a chosen day stands taller.
void CWeeklyPage::LayOutDays() {
    for (UINT id = IDC_WEEKLY_SUNDAY; id <= IDC_WEEKLY_SATURDAY; ++id) {
        CWnd* button = GetDlgItem(int(id));
        if (!button) continue;
        CRect r;
        button->GetWindowRect(&r);
        ScreenToClient(&r);
        // Bit n belongs to the n-th button from IDC_WEEKLY_SUNDAY, so the ids must run in day
        // order; a base height of 20 gives a chosen button 33 high.
        const int height = m_mask & (1 << (id - IDC_WEEKLY_SUNDAY)) ? m_shortHeight + kChosenDayRise : m_shortHeight;
        // The top edge moves and the bottom stays, so all buttons share a baseline; Invalidate
        // makes the owner draw repaint the new fill.
        button->MoveWindow(r.left, r.bottom - height, r.Width(), height);
        button->Invalidate();
    }
}

void CWeeklyPage::OnDay(UINT id) {
    const int bit = 1 << (id - IDC_WEEKLY_SUNDAY);
    // Turning off the last chosen day is undone and the user warned, so m_mask never reaches 0 and
    // OnCommit always stores a day; the mask is unchanged then, so no relayout runs.
    m_mask ^= bit;
    if (m_mask == 0) {
        m_mask = bit;
        AfxMessageBox(Text(IDS_PICK_DAY).c_str(), MB_OK);
        return;
    }
    LayOutDays();
}

LRESULT CWeeklyPage::OnCommit(WPARAM, LPARAM) {
    CTaskRecord& task = CurrentTask();
    task.RecurrenceType = 1;
    task.Interval = BoxNumber(GetDlgItem(IDC_WEEKLY_INTERVAL));
    task.DayOfWeekMask = m_mask;
    return 0;
}

// The day buttons: a raised frame, the day's letter in red.
void CWeeklyPage::OnDrawItem(int, LPDRAWITEMSTRUCT dis) {
    HDC dc = dis->hDC;
    RECT r = dis->rcItem;
    // The same bit test as LayOutDays: a chosen day gets the window color, the others the button
    // face.
    const bool chosen = m_mask & (1 << (dis->CtlID - IDC_WEEKLY_SUNDAY));
    FillRect(dc, &r, GetSysColorBrush(chosen ? COLOR_WINDOW : COLOR_BTNFACE));
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (dis->itemState & ODS_SELECTED) InvertRect(dc, &r);
    // Room for seven characters and the terminator; GetWindowTextW cuts off anything longer.
    char16_t text[8] = {};
    ::GetWindowTextW(dis->hwndItem, text, int(std::size(text)));
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(255, 0, 0));
    DrawTextW(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (dis->itemState & ODS_FOCUS) {
        RECT focus{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        DrawFocusRect(dc, &focus);
    }
}

// ---- Monthly -------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMonthlyPage, CPatternPage)
    ON_BN_CLICKED(IDC_MONTHLY_DAY, OnDay)
    ON_BN_CLICKED(IDC_MONTHLY_THE, OnThe)
    ON_MESSAGE(kMsgCommitPattern, OnCommit)
END_MESSAGE_MAP()

BOOL CMonthlyPage::OnCreatePage() {
    const CTaskRecord& task = CurrentTask();
    // Both choices are first filled from the working start date, so the unused radio still shows
    // values; the task's pattern then overrides them by type.
    const COleDateTime start = WizardStart();
    CheckRadioButton(IDC_MONTHLY_DAY, IDC_MONTHLY_THE, IDC_MONTHLY_DAY);
    ShowBoxNumber(GetDlgItem(IDC_MONTHLY_DAYBOX), start.GetDay());
    SelectEntry(GetDlgItem(IDC_MONTHLY_INTERVAL), 0);
    SelectEntry(GetDlgItem(IDC_MONTHLY_NTH_INTERVAL), 0);
    ShowNthWeekday(this, IDC_MONTHLY_ORDINAL, IDC_MONTHLY_WEEKDAY, start);
    // Type 2 is a day of the month and type 3 an nth weekday; fields that are 0 keep the start's
    // values, and any other type leaves the Day choice with the start's day.
    if (task.RecurrenceType == 2) {
        if (task.DayOfMonth != 0) ShowBoxNumber(GetDlgItem(IDC_MONTHLY_DAYBOX), task.DayOfMonth);
        if (task.Interval != 0) ShowBoxNumber(GetDlgItem(IDC_MONTHLY_INTERVAL), task.Interval);
    } else if (task.RecurrenceType == 3) {
        CheckRadioButton(IDC_MONTHLY_DAY, IDC_MONTHLY_THE, IDC_MONTHLY_THE);
        ShowPatternsNthWeekday(this, IDC_MONTHLY_ORDINAL, IDC_MONTHLY_WEEKDAY, task);
        if (task.Interval != 0) ShowBoxNumber(GetDlgItem(IDC_MONTHLY_NTH_INTERVAL), task.Interval);
    }
    return TRUE;
}

// The "Day" choice leaves the working dates alone: the store places the
// first occurrence on the chosen day when the wizard finishes.
LRESULT CMonthlyPage::OnCommit(WPARAM, LPARAM) {
    CTaskRecord& task = CurrentTask();
    // Type 3 leaves DayOfMonth as it was and type 2 leaves Instance and DayOfWeekMask as they
    // were; each choice reads its own interval box.
    if (IsDlgButtonChecked(IDC_MONTHLY_THE)) {
        task.RecurrenceType = 3;
        TakeNthWeekday(this, IDC_MONTHLY_ORDINAL, IDC_MONTHLY_WEEKDAY, task);
        task.Interval = BoxNumber(GetDlgItem(IDC_MONTHLY_NTH_INTERVAL));
    } else {
        task.RecurrenceType = 2;
        task.DayOfMonth = BoxNumber(GetDlgItem(IDC_MONTHLY_DAYBOX));
        task.Interval = BoxNumber(GetDlgItem(IDC_MONTHLY_INTERVAL));
    }
    return 0;
}

// ---- Yearly --------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CYearlyPage, CPatternPage)
    ON_BN_CLICKED(IDC_YEARLY_EVERY, OnEvery)
    ON_BN_CLICKED(IDC_YEARLY_THE, OnThe)
    ON_MESSAGE(kMsgCommitPattern, OnCommit)
END_MESSAGE_MAP()

BOOL CYearlyPage::OnCreatePage() {
    const CTaskRecord& task = CurrentTask();
    const COleDateTime start = WizardStart();
    // Both month boxes first take the start's month, so March (3) selects entry 2.
    CheckRadioButton(IDC_YEARLY_EVERY, IDC_YEARLY_THE, IDC_YEARLY_EVERY);
    SelectEntry(GetDlgItem(IDC_YEARLY_MONTH), start.GetMonth() - 1);
    SelectEntry(GetDlgItem(IDC_YEARLY_NTH_MONTH), start.GetMonth() - 1);
    ShowBoxNumber(GetDlgItem(IDC_YEARLY_DAYBOX), start.GetDay());
    ShowNthWeekday(this, IDC_YEARLY_ORDINAL, IDC_YEARLY_WEEKDAY, start);
    // Type 5 restores month and day without checking them, while type 6 replaces only fields that
    // are nonzero.
    if (task.RecurrenceType == 5) {
        SelectEntry(GetDlgItem(IDC_YEARLY_MONTH), task.MonthOfYear - 1);
        ShowBoxNumber(GetDlgItem(IDC_YEARLY_DAYBOX), task.DayOfMonth);
    } else if (task.RecurrenceType == 6) {
        CheckRadioButton(IDC_YEARLY_EVERY, IDC_YEARLY_THE, IDC_YEARLY_THE);
        ShowPatternsNthWeekday(this, IDC_YEARLY_ORDINAL, IDC_YEARLY_WEEKDAY, task);
        if (task.MonthOfYear != 0) SelectEntry(GetDlgItem(IDC_YEARLY_NTH_MONTH), task.MonthOfYear - 1);
    }
    return TRUE;
}

LRESULT CYearlyPage::OnCommit(WPARAM, LPARAM) {
    CTaskRecord& task = CurrentTask();
    if (IsDlgButtonChecked(IDC_YEARLY_THE)) {
        // The nth-weekday choice leaves the working start alone and sets no interval.
        task.RecurrenceType = 6;
        task.MonthOfYear = SelectedEntry(GetDlgItem(IDC_YEARLY_NTH_MONTH)) + 1;
        TakeNthWeekday(this, IDC_YEARLY_ORDINAL, IDC_YEARLY_WEEKDAY, task);
        return 0;
    }
    task.RecurrenceType = 5;
    task.DayOfMonth = BoxNumber(GetDlgItem(IDC_YEARLY_DAYBOX));
    task.MonthOfYear = SelectedEntry(GetDlgItem(IDC_YEARLY_MONTH)) + 1;
    // The first occurrence moves to that day and month, when the date exists.
    COleDateTime moved(WizardStart().GetYear(), task.MonthOfYear, task.DayOfMonth, WizardStart().GetHour(),
                       WizardStart().GetMinute(), WizardStart().GetSecond());
    // A day the month lacks, such as 30 for February, makes the date invalid and the start stays;
    // otherwise the start keeps its year and time of day, and the range page copies it into its
    // pickers when a non-recurring task comes back to that page.
    if (moved.GetStatus() == COleDateTime::valid) WizardStart() = moved;
    return 0;
}

}  // namespace agendo
