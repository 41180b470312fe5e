// The recurrence wizard inside the task editor: the host's buttons, the
// pages and what they write into the current task, and how it ends.
#include "pim/tasks/tests/editor_support.h"
#include "platform/stores/poom.h"

namespace agendo_test {
namespace {

using namespace agendo;

// Fixture that drives the editor's recurrence wizard the way a user would: every helper sends the
// window message a real control would send, then pumps the queue until idle so that posted work
// has finished before the test looks.
class WizardTest : public EditorTest {
protected:
    // Row kRowOccurs is the row that the wizard edits. The helper returns the editor's wizard,
    // which is null when none came up, so callers assert on it.
    CEditPatternDlg* OpenWizard() {
        editor()->SendMessage(kMsgOpenWizard, kRowOccurs);
        t.PumpUntilIdle();
        return editor()->Wizard();
    }
    CEditPatternDlg* wizard() { return editor()->Wizard(); }
    CPatternPage* page(UINT id) { return editor()->WizardPage(id); }
    void Click(CWnd* dialog, UINT id) {
        // The lParam is the button's own window handle, as a real click would pass it, so handlers
        // that check the sender still match.
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(::GetDlgItem(dialog->m_hWnd, int(id))));
        t.PumpUntilIdle();
    }
    void Next() { Click(wizard(), IDC_WIZARD_NEXT); }
    void Back() { Click(wizard(), IDC_WIZARD_BACK); }
    CString Text(CWnd* dialog, UINT id) {
        CString text;
        dialog->GetDlgItemText(int(id), text);
        return text;
    }
    // A combo entry chosen as a tap in its list chooses it.
    void Choose(CWnd* dialog, UINT id, int entry) {
        HWND box = ::GetDlgItem(dialog->m_hWnd, int(id));
        ::SendMessageW(box, CB_SETCURSEL, WPARAM(entry), 0);
        // CB_SETCURSEL on its own raises no notification, so the CBN_SELCHANGE that a tap would
        // cause is sent here by hand.
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(box));
        t.PumpUntilIdle();
    }
    static COleDateTime PickerDate(CWnd* dialog, UINT id) {
        SYSTEMTIME st{};
        DateTime_GetSystemtime(::GetDlgItem(dialog->m_hWnd, int(id)), &st);
        return COleDateTime(st);
    }
    // A new task with these dates, then the wizard.
    void StartWizard(const COleDateTime& start, const COleDateTime& due) {
        Start();
        NewTask();
        // The dates are written before the wizard opens, so the dates page reads them as it comes
        // up.
        CurrentTask().StartDate = Sys(start);
        CurrentTask().DueDate = Sys(due);
        ASSERT_NE(OpenWizard(), nullptr);
    }
};

// Opening the wizard hides the grid and the editor's tabs, and finishing brings the grid back. The
// next button's label changes on the range page and changes back after Back. Finishing with every
// page left at its defaults marks both the grid and the current task as recurring, with a weekly
// pattern on today's weekday.
TEST_F(WizardTest, BackIsOffOnTheFirstPageAndTheLastPagesNextReadsFinishAndFinishes) {
    Start();
    NewTask();
    TypeSubject(u"Weekly");
    ASSERT_NE(OpenWizard(), nullptr);
    EXPECT_FALSE(grid().IsWindowVisible());
    EXPECT_FALSE(editor()->Tabs().IsWindowVisible());
    EXPECT_EQ(wizard()->GetCurrentPage(), page(IDD_PAGE_DATES));
    EXPECT_FALSE(wizard()->GetDlgItem(IDC_WIZARD_BACK)->IsWindowEnabled());
    EXPECT_EQ(Text(wizard(), IDC_WIZARD_NEXT), u"Далее");
    Next();
    EXPECT_EQ(wizard()->GetCurrentPage(), page(IDD_PAGE_TYPE));
    EXPECT_TRUE(wizard()->GetDlgItem(IDC_WIZARD_BACK)->IsWindowEnabled());
    Next();
    EXPECT_EQ(wizard()->GetCurrentPage(), page(IDD_PAGE_RANGE));
    EXPECT_EQ(Text(wizard(), IDC_WIZARD_NEXT), u"Готово");
    Back();
    EXPECT_EQ(Text(wizard(), IDC_WIZARD_NEXT), u"Далее");
    Next();
    Next();
    EXPECT_FALSE(editor()->WizardOpen());
    EXPECT_TRUE(grid().IsWindowVisible());
    EXPECT_EQ(grid().m_recurring, 1);
    EXPECT_EQ(CurrentTask().IsRecurring, 1);
    EXPECT_EQ(Row(kRowOccurs), u"Еженед. " + WeekdayName(1));  // today, a Monday
}

// A dates page that will not be left.
class StubbornPage : public CDatesPage {
public:
    // Returning FALSE from OnKillActive vetoes the page change.
    BOOL OnKillActive() override { return FALSE; }
};

// Builds its own host with the stubborn page in place of the editor's dates page, keeping the same
// three pages in the same order. The Next click must be refused, and the type page must not become
// current.
TEST_F(WizardTest, APageWhoseKillActiveSaysNoKeepsTheWizardThere) {
    Start();
    NewTask();
    StubbornPage dates;
    CTypePage type;
    CRangePage range;
    CEditPatternDlg host;
    host.AddPage(&dates, IDD_PAGE_DATES);
    host.AddPage(&type, IDD_PAGE_TYPE);
    host.AddPage(&range, IDD_PAGE_RANGE);
    ASSERT_TRUE(host.Create(IDD_EDIT_PATTERN, editor()));
    t.PumpUntilIdle();
    Click(&host, IDC_WIZARD_NEXT);
    EXPECT_EQ(host.GetCurrentPage(), &dates);
    EXPECT_FALSE(type.m_created && type.m_current);
    // The host is a modeless window over stack pages, so it is destroyed here while those page
    // objects are still alive.
    host.DestroyWindow();
}

// Instance 2 selects ordinal entry 1 because the entries count from zero. Mask 65 (bits 0 and 6)
// selects weekday entry 2, the same entry that the test at 222 chooses in order to store 65.
// Choosing daily, then going back and forward again, keeps daily, and the monthly page stays
// hidden.
TEST_F(WizardTest, AMonthlyNthWeekdayTaskArrivesAtTheMonthlyPageAndLaterArrivalsKeepTheLastChoice) {
    Start();
    NewTask();
    CurrentTask().RecurrenceType = olRecursMonthNth;
    CurrentTask().Instance = 2;
    CurrentTask().DayOfWeekMask = 65;
    ASSERT_NE(OpenWizard(), nullptr);
    Next();
    CPatternPage* type = page(IDD_PAGE_TYPE);
    EXPECT_EQ(type->m_chosenSubPage, kChoiceMonthly);
    CPatternPage* monthly = page(IDD_PAGE_MONTHLY);
    ASSERT_TRUE(monthly->m_hWnd);
    EXPECT_TRUE(monthly->IsWindowVisible());
    EXPECT_TRUE(monthly->IsDlgButtonChecked(IDC_MONTHLY_THE));
    EXPECT_EQ(SelectedEntry(monthly->GetDlgItem(IDC_MONTHLY_ORDINAL)), 1);
    EXPECT_EQ(SelectedEntry(monthly->GetDlgItem(IDC_MONTHLY_WEEKDAY)), 2);
    Click(type, IDC_TYPE_DAILY);
    Back();
    Next();
    EXPECT_EQ(type->m_chosenSubPage, kChoiceDaily);
    EXPECT_TRUE(page(IDD_PAGE_DAILY)->IsWindowVisible());
    EXPECT_FALSE(monthly->IsWindowVisible());
}

// Instance 9 lies beyond the five ordinals, so both lists select nothing and read -1.
TEST_F(WizardTest, PatternValuesOutsideTheListsSelectNothing) {
    Start();
    NewTask();
    CurrentTask().RecurrenceType = olRecursMonthNth;
    CurrentTask().Instance = 9;
    CurrentTask().DayOfWeekMask = 6;  // Monday and Tuesday: no entry names it
    ASSERT_NE(OpenWizard(), nullptr);
    Next();
    CPatternPage* monthly = page(IDD_PAGE_MONTHLY);
    EXPECT_EQ(SelectedEntry(monthly->GetDlgItem(IDC_MONTHLY_ORDINAL)), -1);
    EXPECT_EQ(SelectedEntry(monthly->GetDlgItem(IDC_MONTHLY_WEEKDAY)), -1);
}

// With no start date, the duration box reads "none" and is disabled, and the wizard's start falls
// on the current time.
TEST_F(WizardTest, WithoutAStartTheDatesPageShowsNoneAndStartsToday) {
    Start();
    NewTask();
    ASSERT_NE(OpenWizard(), nullptr);
    CPatternPage* dates = page(IDD_PAGE_DATES);
    EXPECT_EQ(Text(dates, IDC_DURATION), u"Нет");
    EXPECT_FALSE(dates->GetDlgItem(IDC_DURATION)->IsWindowEnabled());
    EXPECT_EQ(WizardStart(), COleDateTime::GetCurrentTime());
}

TEST_F(WizardTest, OneWeekPutsTheDueSevenDaysAfterTheStart) {
    StartWizard(Day(2024, 3, 3), Day(2024, 3, 4));
    CPatternPage* dates = page(IDD_PAGE_DATES);
    Choose(dates, IDC_DURATION, 7);  // "1 недел"
    // 2024-03-03 plus seven days puts the first due on 2024-03-10.
    EXPECT_EQ(WizardDue() - WizardStart(), COleDateTimeSpan(7.0));
    EXPECT_EQ(PickerDate(dates, IDC_FIRST_DUE), Day(2024, 3, 10));
}

// From the 3rd to the 17th is 14 days, which shows as 2 weeks. The 18th gives 15 days, which is
// not a whole number of weeks, so it shows in days. The 3rd gives 0 days, so a zero span is shown
// in days, not weeks.
TEST_F(WizardTest, TheDurationOpensInWeeksOnlyForWholeWeeks) {
    struct Case {
        int dueDay;
        const char16_t* shown;
    };
    for (const Case& c : {Case{17, u"2 недел"}, Case{18, u"15 дней"}, Case{3, u"0 дней"}}) {
        StartWizard(Day(2024, 3, 3), Day(2024, 3, c.dueDay));
        EXPECT_EQ(Text(page(IDD_PAGE_DATES), IDC_DURATION), c.shown) << c.dueDay;
        // The frame is destroyed between cases, so each StartWizard begins on a new frame.
        frame()->DestroyWindow();
        t.PumpUntilIdle();
    }
}

TEST_F(WizardTest, AChangedSpanIsShownInDays) {
    StartWizard(Day(2024, 3, 3), Day(2024, 3, 4));
    CPatternPage* dates = page(IDD_PAGE_DATES);
    SYSTEMTIME due = Sys(Day(2024, 3, 8));
    // Setting the picker by message raises no DTN_DATETIMECHANGE, so that notification is built
    // and sent by hand. From the 3rd to the 8th the span reads 5 days, and the wizard's due
    // follows the picker.
    DateTime_SetSystemtime(::GetDlgItem(dates->m_hWnd, IDC_FIRST_DUE), GDT_VALID, &due);
    NMDATETIMECHANGE change{};
    change.nmhdr.hwndFrom = ::GetDlgItem(dates->m_hWnd, IDC_FIRST_DUE);
    change.nmhdr.idFrom = IDC_FIRST_DUE;
    change.nmhdr.code = DTN_DATETIMECHANGE;
    dates->SendMessage(WM_NOTIFY, IDC_FIRST_DUE, reinterpret_cast<LPARAM>(&change));
    EXPECT_EQ(Text(dates, IDC_DURATION), u"5 дней");
    EXPECT_EQ(WizardDue(), Day(2024, 3, 8));
}

class WeeklyPageTest : public WizardTest {
protected:
    // After Next the type page is current, and the weekly page is the sub-page that it shows for a
    // weekly task. The return is null when no wizard opened.
    CWeeklyPage* OpenWeekly(int mask) {
        Start();
        NewTask();
        CurrentTask().RecurrenceType = olRecursWeekly;
        CurrentTask().DayOfWeekMask = mask;
        if (!OpenWizard()) return nullptr;
        Next();
        return static_cast<CWeeklyPage*>(page(IDD_PAGE_WEEKLY));
    }
};

// Mask 8 is bit 3, and the day boxes have consecutive ids from Sunday, so SUNDAY + 3 is the only
// ticked box. Unticking it is refused with one message and the mask stays 8. Ticking Monday adds
// bit 1, giving 8 | 2 = 10.
TEST_F(WeeklyPageTest, UntickingTheOnlyDayIsRefusedWithItsMessage) {
    CWeeklyPage* weekly = OpenWeekly(8);  // Wednesday
    ASSERT_TRUE(weekly && weekly->m_hWnd);
    Click(weekly, IDC_WEEKLY_SUNDAY + 3);
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Выберите хотя бы один день."});
    EXPECT_EQ(weekly->Mask(), 8);
    Click(weekly, IDC_WEEKLY_SUNDAY + 1);
    EXPECT_EQ(weekly->Mask(), 8 | 2);
    // A chosen day stands taller than one that is not.
    CRect monday, tuesday;
    weekly->GetDlgItem(IDC_WEEKLY_SUNDAY + 1)->GetWindowRect(&monday);
    weekly->GetDlgItem(IDC_WEEKLY_SUNDAY + 2)->GetWindowRect(&tuesday);
    EXPECT_EQ(monday.bottom, tuesday.bottom);
    EXPECT_LT(monday.top, tuesday.top);
}

TEST_F(WeeklyPageTest, AZeroMaskRaisesTodaysWeekday) {
    CWeeklyPage* weekly = OpenWeekly(0);
    ASSERT_TRUE(weekly && weekly->m_hWnd);
    // GetDayOfWeek counts Sunday as 1, so minus one gives the mask bit: on a Monday the value is 1
    // << 1 = 2.
    EXPECT_EQ(weekly->Mask(), 1 << (COleDateTime::GetCurrentTime().GetDayOfWeek() - 1));
}

// The pattern is stored when the type page is left, which is why the fields are checked only after
// Next.
TEST_F(WizardTest, MonthlyTheWithAWeekendDayStoresMask65) {
    Start();
    NewTask();
    ASSERT_NE(OpenWizard(), nullptr);
    Next();
    CPatternPage* type = page(IDD_PAGE_TYPE);
    Click(type, IDC_TYPE_MONTHLY);
    CPatternPage* monthly = page(IDD_PAGE_MONTHLY);
    Click(monthly, IDC_MONTHLY_THE);
    Choose(monthly, IDC_MONTHLY_WEEKDAY, 2);  // "выходной"
    Next();
    EXPECT_EQ(CurrentTask().RecurrenceType, olRecursMonthNth);
    EXPECT_EQ(CurrentTask().DayOfWeekMask, 65);
}

// Daily on weekdays stores mask 62, bits 1 to 5, with interval 0. Yearly opens on the start's
// month, zero-based entry 2 = March. Choosing entry 6 stores month 7, and the wizard's start moves
// to the chosen day and month.
TEST_F(WizardTest, DailyAndYearlyPagesWriteTheirPatterns) {
    StartWizard(Day(2024, 3, 4), Day(2024, 3, 4));
    Next();
    CPatternPage* type = page(IDD_PAGE_TYPE);
    Click(type, IDC_TYPE_DAILY);
    Click(page(IDD_PAGE_DAILY), IDC_DAILY_WEEKDAYS);
    Next();
    EXPECT_EQ(CurrentTask().RecurrenceType, olRecursDaily);
    EXPECT_EQ(CurrentTask().DayOfWeekMask, 62);
    EXPECT_EQ(CurrentTask().Interval, 0);
    Back();
    Click(type, IDC_TYPE_YEARLY);
    CPatternPage* yearly = page(IDD_PAGE_YEARLY);
    EXPECT_EQ(SelectedEntry(yearly->GetDlgItem(IDC_YEARLY_MONTH)), 2);  // March, the start's month
    Choose(yearly, IDC_YEARLY_MONTH, 6);                                // July
    yearly->SetDlgItemText(IDC_YEARLY_DAYBOX, u"14");
    Next();
    EXPECT_EQ(CurrentTask().RecurrenceType, olRecursYearly);
    EXPECT_EQ(CurrentTask().MonthOfYear, 7);
    EXPECT_EQ(CurrentTask().DayOfMonth, 14);
    EXPECT_EQ(WizardStart(), Day(2024, 7, 14));
}

// The weekly type is the default for a task with no pattern. Count entry 4 is the fifth entry, so
// it stores 5 occurrences, and the end picker then stands 35 days after the start picker.
TEST_F(WizardTest, FiveWeeklyOccurrencesEnd35DaysAfterThePatternStart) {
    StartWizard(Day(2024, 3, 4), Day(2024, 3, 4));
    Next();
    Next();
    CPatternPage* range = page(IDD_PAGE_RANGE);
    ASSERT_EQ(CurrentTask().RecurrenceType, olRecursWeekly);
    Choose(range, IDC_RANGE_COUNT, 4);  // "5"
    EXPECT_EQ(CurrentTask().Occurrences, 5);
    EXPECT_EQ(PickerDate(range, IDC_RANGE_END) - PickerDate(range, IDC_RANGE_START), COleDateTimeSpan(35.0));
}

// The three Nexts finish from the range page with its end-after box unticked. That stores -1
// occurrences and the no-end flag.
TEST_F(WizardTest, EndAfterUntickedStoresNoOccurrenceCount) {
    StartWizard(Day(2024, 3, 4), Day(2024, 3, 4));
    Next();
    Next();
    Next();
    EXPECT_EQ(CurrentTask().Occurrences, -1);
    EXPECT_EQ(CurrentTask().NoEndDate, 1);
}

// Interval text that is not a number stores 0, and a null box reads as zero as well.
TEST_F(WizardTest, NumbersThatAreNoNumbersReadAsZero) {
    StartWizard(Day(2024, 3, 4), Day(2024, 3, 4));
    Next();
    CPatternPage* weekly = page(IDD_PAGE_WEEKLY);
    weekly->SetDlgItemText(IDC_WEEKLY_INTERVAL, u"every");
    Next();
    EXPECT_EQ(CurrentTask().Interval, 0);
    EXPECT_EQ(BoxNumber(nullptr), 0);
}

// The wizard offers today's Monday rather than the task's Wednesday. On finishing, the store moves
// the start to the first Monday after 2024-01-03, which is 2024-01-08, and both the start row and
// the due row show that date.
TEST_F(WizardTest, AfterFinishTheRowsShowTheFirstOccurrenceTheStoreWorkedOut) {
    Start("task Subject=Gym Start=2024-01-03 Due=2024-01-03\n");  // a Wednesday
    EditRow(0);
    ASSERT_NE(OpenWizard(), nullptr);
    Next();
    CWeeklyPage* weekly = static_cast<CWeeklyPage*>(page(IDD_PAGE_WEEKLY));
    ASSERT_EQ(weekly->Mask(), 2);  // today's Monday
    Next();
    Next();
    EXPECT_EQ(Ole(CurrentTask().StartDate).GetDay(), 8);
    EXPECT_EQ(Row(kRowStart), DateText(Sys(Day(2024, 1, 8))));
    EXPECT_EQ(Row(kRowDue), DateText(Sys(Day(2024, 1, 8))));
    EXPECT_EQ(editor()->RemoveRecurrence(), 0);
}

// Editing a task that has a reminder and then closing it must not carry the reminder flag into the
// next new task. Finishing that task's wizard leaves it without a reminder.
TEST_F(WizardTest, ANewTasksFinishKeepsItsOwnReminderFlag) {
    Start("task Subject=Alarm Start=2024-01-03 Due=2024-01-04 Reminder=2024-01-02T08:00 ReminderSet=1\n");
    EditRow(0);
    CloseEditor();
    NewTask();
    TypeSubject(u"Quiet");
    ASSERT_NE(OpenWizard(), nullptr);
    Next();
    Next();
    Next();
    EXPECT_FALSE(editor()->WizardOpen());
    EXPECT_EQ(CurrentTask().ReminderSet, 0);
    EXPECT_EQ(Row(kRowReminder), u"Нет");
}

// After the reload the stored flag for a recurring task reads -1. The remove button closes the
// wizard at once and the row shows the string for a one-time task. Closing the editor clears the
// store context's removal request, and the reloaded task is not recurring.
TEST_F(WizardTest, RemoveRecurrenceShowsOnceAndTheSavedTaskHasNoPattern) {
    Start("task Subject=Gym Start=2024-01-03 Due=2024-01-03\n");
    EditRow(0);
    Commit(kRowOccurs, u"Every Wednesday", 1);
    CloseEditor();
    ASSERT_TRUE(frame()->m_store->LoadTask(frame()->m_visible[0]->oid));
    ASSERT_EQ(CurrentTask().IsRecurring, -1);
    EditRow(0);
    ASSERT_NE(OpenWizard(), nullptr);
    Click(page(IDD_PAGE_DATES), IDC_REMOVE_RECURRENCE);
    EXPECT_FALSE(editor()->WizardOpen());
    EXPECT_EQ(Row(kRowOccurs), u"Один раз");  // the string table's, as every other row
    CloseEditor();
    EXPECT_FALSE(frame()->m_storeContext.removeRecurrence);
    ASSERT_TRUE(frame()->m_store->LoadTask(frame()->m_visible[0]->oid));
    EXPECT_EQ(CurrentTask().IsRecurring, 0);
}

// The duration is changed and the wizard moved on a page before the cancel, yet every row must
// read as it did before the wizard opened.
TEST_F(WizardTest, CancelLeavesTheRowsUnchanged) {
    Start("task Subject=Gym Start=2024-01-03 Due=2024-01-05\n");
    EditRow(0);
    std::vector<CString> before;
    for (int row = 0; row < kTaskRowCount; ++row) before.push_back(Row(row));
    ASSERT_NE(OpenWizard(), nullptr);
    Choose(page(IDD_PAGE_DATES), IDC_DURATION, 9);
    Next();
    Click(wizard(), IDCANCEL);
    EXPECT_FALSE(editor()->WizardOpen());
    EXPECT_TRUE(grid().IsWindowVisible());
    for (int row = 0; row < kTaskRowCount; ++row) EXPECT_EQ(Row(row), before[size_t(row)]) << row;
}

// WM_CLOSE takes only the top view over the editor: the wizard, then the
// editor; the picker, then the editor; the editor reached from a card leaves
// no card behind.
TEST_F(WizardTest, EachCloseTakesOnlyTheTopViewOverTheEditor) {
    Start("task Subject=Alpha\n");
    ASSERT_NE(EditRow(0), nullptr);
    // The editor was reached straight from the row, so no card view exists.
    EXPECT_EQ(frame()->m_cardView, nullptr);
    ASSERT_NE(OpenWizard(), nullptr);
    frame()->PostMessage(WM_CLOSE);
    t.PumpUntilIdle();
    ASSERT_NE(frame(), nullptr);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(wizard(), nullptr);
    // Opens the category picker over the editor, so that the next close has a second kind of top
    // view to take.
    frame()->SendMessage(agendo::kMsgPickCategories, 1, 0);
    ASSERT_NE(frame()->m_categoryPicker, nullptr);
    frame()->PostMessage(WM_CLOSE);
    t.PumpUntilIdle();
    EXPECT_EQ(frame()->m_categoryPicker, nullptr);
    ASSERT_NE(editor(), nullptr);
    frame()->PostMessage(WM_CLOSE);
    t.PumpUntilIdle();
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->m_editorView, nullptr);
    frame()->PostMessage(WM_CLOSE);
    t.PumpUntilIdle();
    EXPECT_EQ(frame(), nullptr);
}

}  // namespace
}  // namespace agendo_test
