/*
 * Applies the editor grid's rules to the task rows. Each committed value is written into
 * CurrentTask() and mirrored into the row texts, because the tap, grey and choice rules read state
 * back from those texts rather than from the record. CommitRow dispatches by row. Start and due
 * commits keep the start no later than the due date and pull the reminder back inside its allowed
 * range, and then AutomaticReminder may add a reminder. ShowReminder redraws the reminder row from
 * the record.
 */
#include "pim/tasks/editor/task_rows.h"

#include "pim/tasks/store/task_settings.h"
#include "platform/classlib/app.h"
#include "pim/tasks/store/texts.h"
#include "pim/tasks/res/ids.h"

namespace agendo {

namespace {

constexpr int kReminderHour = 8;  // the automatic reminder's time of day

CString RowText(CFieldGrid& grid, int row) { return grid.GetItemText(row, 1); }

void SetRow(CFieldGrid& grid, int row, const CString& text) { grid.SetItemText(row, 1, text); }

COleDateTime Now() { return COleDateTime::GetCurrentTime(); }

const COleDateTimeSpan kOneDay(1.0);

// Two digits at `at`, or -1.
int TwoDigits(const CString& text, int at) {
    // Example: in "09:30", position 0 gives 9 and position 3 gives 30; a position whose second
    // digit falls past the end gives -1.
    if (at + 1 >= text.GetLength()) return -1;
    const char16_t a = text[at], b = text[at + 1];
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9') return -1;
    return (a - u'0') * 10 + (b - u'0');
}

}  // namespace

bool CTaskRows::Recurs(CFieldGrid& grid) { return !ShowsOnce(RowText(grid, kRowOccurs)); }

bool CTaskRows::NoDate(CFieldGrid& grid, int row) { return ShowsNoDate(RowText(grid, row)); }

// ---- Taps and drawing ----------------------------------------------------------------------------------

bool CTaskRows::RefusesTap(CFieldGrid& grid, int row) {
    switch (row) {
        case kRowStatus:
        case kRowStart:
        // Status and both dates refuse taps while the Occurs row shows a recurrence. The reminder
        // choice refuses a one-time task that has no due date, and its date-and-time row refuses
        // while the Reminder row says none.
        case kRowDue: return Recurs(grid);
        case kRowReminder: return !Recurs(grid) && NoDate(grid, kRowDue);
        case kRowReminderTime: return ShowsNoReminder(RowText(grid, kRowReminder));
        default: return false;
    }
}

// A row that refuses taps is drawn grey, but for the reminder's own date and
// time, which shows nothing while there is no reminder.
bool CTaskRows::IsRowGreyed(CFieldGrid& grid, int row) { return row != kRowReminderTime && RefusesTap(grid, row); }

CString CTaskRows::CategoriesText() { return CString(CurrentTask().Categories); }

bool CTaskRows::RowShowsNoDate(CFieldGrid& grid, int row) { return NoDate(grid, row); }

COleDateTime CTaskRows::RowDate(int row) {
    const CTaskRecord& task = CurrentTask();
    switch (row) {
        case kRowStart: return ToOle(task.StartDate);
        case kRowDue: return ToOle(task.DueDate);
        default: return ToOle(task.ReminderTime);
    }
}

void CTaskRows::WriteSubject(const CString& subject) { CurrentTask().Subject = subject.Str(); }

// ---- The Occurs row's own list --------------------------------------------------------------------------

std::vector<CString> CTaskRows::ChoicesFor(CFieldGrid& grid, int row, const std::vector<CString>& own) {
    // Only the Occurs row's list is built from the task; every other row keeps the list it was
    // given.
    return row == kRowOccurs ? OccursChoices(grid) : own;
}

std::vector<CString> CTaskRows::OccursChoices(CFieldGrid& grid) {
    const CTaskRecord& task = CurrentTask();
    // The base day is the shown start, else the shown due date, else today.
    COleDateTime base = Now();
    if (!NoDate(grid, kRowStart)) base = ToOle(task.StartDate);
    else if (!NoDate(grid, kRowDue)) base = ToOle(task.DueDate);
    // GetDayOfWeek counts Sunday as 1, so subtracting one gives the Sunday-is-0 weekday that
    // WeekdayName expects.
    int weekday = base.GetDayOfWeek() - 1;
    int month = base.GetMonth();
    int day = base.GetDay();
    if (Recurs(grid)) {
        // A recurring task names its pattern's weekday, month and day.
        const COleDateTime start = ToOle(task.StartTime);
        if (start.GetStatus() == COleDateTime::valid) {
            weekday = start.GetDayOfWeek() - 1;
            // A stored start time whose month is 0 names the twelfth month.
            month = task.StartTime.wMonth == 0 ? 12 : start.GetMonth();
        }
        if (task.DayOfMonth != 0) day = task.DayOfMonth;
    }
    CString weekly, monthly, yearly;
    weekly.Format(LoadText(IDS_EVERY_WEEKDAY), WeekdayName(weekday));
    monthly.Format(LoadText(IDS_DAY_EVERY_MONTH), day);
    yearly.Format(LoadText(IDS_EVERY_MONTH_DAY), MonthName(month), day);
    // The order is the entry index that CommitOccurs reads: 0 once, 1 weekly, 2 monthly, 3 yearly,
    // 4 the pattern wizard.
    return {LoadText(IDS_ONCE), weekly, monthly, yearly, LoadText(IDS_EDIT_PATTERN)};
}

// ---- Commits ---------------------------------------------------------------------------------------------

void CTaskRows::CommitRow(CFieldGrid& grid, const CGridCommit& commit) {
    CTaskRecord& task = CurrentTask();
    switch (commit.row) {
        case kRowSubject: task.Subject = commit.text.Str(); break;
        case kRowPriority: task.Importance = ImportanceOf(commit.text); break;
        case kRowStatus: task.Complete = CompleteOf(commit.text); break;
        case kRowSensitivity: task.Sensitivity = SensitivityOf(commit.text); break;
        case kRowReminder: CommitReminderChoice(grid, commit.entry); break;
        case kRowOccurs: CommitOccurs(grid, commit); break;
        case kRowStart:
            // The picked date is cut to midnight, so later comparisons treat the chosen day as its
            // first instant.
            CommitStart(grid, DayOf(commit.date));
            AutomaticReminder(grid);
            break;
        case kRowDue:
            CommitDue(grid, DayOf(commit.date));
            AutomaticReminder(grid);
            break;
        case kRowReminderTime:
            // The time editor's commit carries text, while the date picker's commit carries a
            // date.
            if (commit.editorId == kGridTimeEditId) CommitReminderTime(grid, commit.text);
            else CommitReminderDate(grid, commit.date);
            break;
        default: break;
    }
}

void CTaskRows::ShowReminder(CFieldGrid& grid) { SetRow(grid, kRowReminderTime, ReminderText(CurrentTask())); }

void CTaskRows::CommitReminderChoice(CFieldGrid& grid, int entry) {
    CTaskRecord& task = CurrentTask();
    // Entry 0 switches the reminder off and blanks the date-and-time row. Entry 1 sets a reminder
    // only when none is set, so an existing reminder time is kept.
    if (entry == 0) {
        task.ReminderSet = 0;
        SetRow(grid, kRowReminderTime, u" ");
        return;
    }
    if (entry != 1 || task.ReminderSet) return;
    task.ReminderSet = 1;
    // Without a start the reminder hangs on the due date (the row is only
    // open when there is one).
    const SYSTEMTIME& anchor = IsShownDate(task.StartDate) ? task.StartDate : task.DueDate;
    COleDateTime reminder = AtTime(ToOle(anchor), kReminderHour, 0);
    // Example: with no start the anchor is the due day, and its midnight precedes 8:00, so the
    // reminder lands at 8:00 the day before due. With the start on the 5th and the due date on the
    // 10th, it stays at 8:00 on the 5th.
    if (!(reminder < ToOle(task.DueDate))) reminder = AtTime(ToOle(anchor) - kOneDay, kReminderHour, 0);
    task.ReminderTime = ToSystem(reminder);
    ShowReminder(grid);
}

void CTaskRows::CommitOccurs(CFieldGrid& grid, const CGridCommit& commit) {
    CTaskRecord& task = CurrentTask();
    if (commit.entry == 4) {
        // Entry 4 asks the parent for the wizard and then puts back the row's saved text, so the
        // row does not keep showing the wizard entry. The recurrence fields are left as they were,
        // and the grid window is checked again after the send.
        if (HWND parent = ::GetParent(grid.m_hWnd)) ::SendMessageW(parent, kMsgOpenWizard, kRowOccurs, 0);
        if (grid.m_hWnd) SetRow(grid, kRowOccurs, commit.savedText);
        return;
    }
    if (commit.entry >= 1 && commit.entry <= 3) {
        grid.m_recurring = 1;
        COleDateTime pattern;
        // With no dates at all, both dates are set to now and shown. If reminders are enabled in
        // the options and none is shown, a reminder is also set one day earlier.
        if (NoDate(grid, kRowStart) && NoDate(grid, kRowDue)) {
            const COleDateTime now = Now();
            task.StartDate = task.DueDate = ToSystem(now);
            SetRow(grid, kRowStart, DateText(task.StartDate));
            SetRow(grid, kRowDue, DateText(task.DueDate));
            if (ShowsNoReminder(RowText(grid, kRowReminder)) && (m_options & kOptionReminders)) {
                task.ReminderSet = 1;
                task.ReminderTime = ToSystem(now - kOneDay);
                SetRow(grid, kRowReminder, LoadText(IDS_REMINDER_ME));
                ShowReminder(grid);
            }
            pattern = now;
        } else if (NoDate(grid, kRowStart)) {
            pattern = ToOle(task.DueDate);
        } else {
            pattern = ToOle(task.StartDate);
        }
        switch (commit.entry) {
            case 1:
                task.RecurrenceType = 1;
                task.Interval = 1;
                // Bit 0 is Sunday: a Wednesday gives GetDayOfWeek 4 and mask 8, which
                // OccurrenceText reads back as weekday 3.
                task.DayOfWeekMask = 1 << (pattern.GetDayOfWeek() - 1);
                break;
            case 2:
                task.RecurrenceType = 2;
                task.Interval = 1;
                task.DayOfMonth = pattern.GetDay();
                break;
            default:
                task.RecurrenceType = 5;
                task.MonthOfYear = pattern.GetMonth();
                task.DayOfMonth = pattern.GetDay();
                break;
        }
        task.PatternStartDate = ToSystem(pattern);
        task.NoEndDate = 1;
    }
    // Entry 0 clears the flag but leaves the pattern fields untouched. The rows from status to
    // reminder are then redrawn, since their greying follows Recurs.
    task.IsRecurring = commit.entry >= 1 && commit.entry <= 3 ? 1 : 0;
    ::SendMessageW(grid.m_hWnd, LVM_REDRAWITEMS, kRowStatus, kRowReminder);
}

void CTaskRows::CommitStart(CFieldGrid& grid, const COleDateTime& picked) {
    CTaskRecord& task = CurrentTask();
    task.StartDate = ToSystem(picked);
    // A missing due date becomes the day after the start, and a due date before the start is moved
    // up to it.
    if (NoDate(grid, kRowDue)) {
        task.DueDate = ToSystem(picked + kOneDay);
        SetRow(grid, kRowDue, DateText(task.DueDate));
    } else if (ToOle(task.DueDate) < picked) {
        task.DueDate = task.StartDate;
        SetRow(grid, kRowDue, DateText(task.DueDate));
    }
    if (!task.ReminderSet) return;
    COleDateTime reminder = ToOle(task.ReminderTime);
    // A reminder after the due date drops to the start's midnight. One more than kReminderLeadDays
    // before the start moves to kReminderLeadDays - 1 days before it and keeps its time of day.
    // Example: with the start on day 100 and the reminder on day 40 at 9:00, 60 days exceed 45, so
    // the reminder moves to day 56 at 9:00.
    if (ToOle(task.DueDate) < reminder) reminder = picked;
    if ((picked - reminder).GetDays() > kReminderLeadDays) {
        const COleDateTime early = picked - COleDateTimeSpan(double(kReminderLeadDays - 1));
        reminder = AtTime(early, reminder.GetHour(), reminder.GetMinute(), reminder.GetSecond());
    }
    task.ReminderTime = ToSystem(reminder);
    ShowReminder(grid);
}

void CTaskRows::CommitDue(CFieldGrid& grid, const COleDateTime& picked) {
    CTaskRecord& task = CurrentTask();
    task.DueDate = ToSystem(picked);
    if (ToOle(task.StartDate) > picked) {
        task.StartDate = task.DueDate;
        SetRow(grid, kRowStart, DateText(task.StartDate));
    }
    const COleDateTime reminder = ToOle(task.ReminderTime);
    // A reminder later than the new due date moves to the day before due and keeps its time of
    // day.
    if (task.ReminderSet && picked < reminder) {
        task.ReminderTime =
            ToSystem(AtTime(picked - kOneDay, reminder.GetHour(), reminder.GetMinute(), reminder.GetSecond()));
        ShowReminder(grid);
    }
}

// A start or due date given to a task without a reminder brings one when
// the options ask for reminders on new tasks.
void CTaskRows::AutomaticReminder(CFieldGrid& grid) {
    // Runs only while the Reminder row shows none and the reminder bit is set in the options.
    if (!ShowsNoReminder(RowText(grid, kRowReminder)) || !(m_options & kOptionReminders)) return;
    CTaskRecord& task = CurrentTask();
    const COleDateTime start = ToOle(task.StartDate);
    // With start and due on the same day the reminder goes to 8:00 the day before; otherwise it
    // goes to 8:00 on the start day.
    const COleDateTime day = start == ToOle(task.DueDate) ? start - kOneDay : start;
    task.ReminderSet = 1;
    task.ReminderTime = ToSystem(AtTime(day, kReminderHour, 0));
    SetRow(grid, kRowReminder, LoadText(IDS_REMINDER_ME));
    ShowReminder(grid);
}

void CTaskRows::CommitReminderDate(CFieldGrid& grid, const COleDateTime& picked) {
    CTaskRecord& task = CurrentTask();
    const COleDateTime was = ToOle(task.ReminderTime);
    const int hour = was.GetHour(), minute = was.GetMinute(), second = was.GetSecond();
    COleDateTime reminder = AtTime(picked, hour, minute, second);
    // The old reminder's time of day is kept on the picked day. A result after the due date goes
    // to the day before due, and one too far before the start is reported and pulled to
    // kReminderLeadDays - 1 days before it.
    if (ToOle(task.DueDate) < reminder) reminder = AtTime(ToOle(task.DueDate) - kOneDay, hour, minute, second);
    const COleDateTime start = ToOle(task.StartDate);
    if ((start - reminder).GetDays() > kReminderLeadDays) {
        AfxMessageBox(Text(IDS_REMINDER_TOO_EARLY).c_str(), MB_OK);
        reminder = AtTime(start - COleDateTimeSpan(double(kReminderLeadDays - 1)), hour, minute, second);
    }
    task.ReminderTime = ToSystem(reminder);
    ShowReminder(grid);
}

// The time edit lets hours up to 47 and unfinished times through; such a
// time is refused here, so the store never gets an impossible reminder.
void CTaskRows::CommitReminderTime(CFieldGrid& grid, const CString& text) {
    CTaskRecord& task = CurrentTask();
    const int hour = TwoDigits(text, 0);
    // Only exactly five characters pass: the hour comes from the first two, the minute from the
    // last two, and the middle character is not tested. Example: "7:30" has length 4 and "24:00"
    // has an hour above 23, so both beep and the row goes back to the stored reminder.
    const int minute = TwoDigits(text, text.GetLength() - 2);
    if (text.GetLength() != 5 || hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        MessageBeep(0);
        ShowReminder(grid);
        return;
    }
    COleDateTime reminder = AtTime(ToOle(task.ReminderTime), hour, minute);
    const COleDateTime due = ToOle(task.DueDate);
    // A reminder after the due date keeps its day but takes the due date's own hour and minute.
    if (due < reminder) {
        AfxMessageBox(Text(IDS_REMINDER_TOO_LATE).c_str(), MB_OK);
        reminder = AtTime(reminder, due.GetHour(), due.GetMinute());
    }
    task.ReminderTime = ToSystem(reminder);
    CString shown;
    // The row is written here as year-month-day with unpadded numbers, not with ShowReminder's
    // locale date.
    shown.Format(u"%d-%d-%d", reminder.GetYear(), reminder.GetMonth(), reminder.GetDay());
    SetRow(grid, kRowReminderTime, shown + reminder.Format(u"      %H:%M"));
}

}  // namespace agendo
