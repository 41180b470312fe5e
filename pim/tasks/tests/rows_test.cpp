// The task rows' rules: refusals and greyed rows, the Occurs choices, and
// what each row's commit writes into the current task.
#include "pim/tasks/store/task_settings.h"
#include "pim/tasks/tests/editor_support.h"
#include "platform/stores/poom.h"

namespace agendo_test {
namespace {

using namespace agendo;

// Each text goes to all three readers, so a case also fixes their answer for a text not their own:
// in this table only "Not Completed" and "нет" give complete 0, and only "Normal" and "обычный"
// give sensitivity 0.
TEST(RowTexts, EachStateTestTakesEitherLanguage) {
    struct Case {
        const char16_t* text;
        int importance, complete, sensitivity;
    };
    const Case cases[] = {
        {u"Low", 0, 1, 2},  {u"низкий", 0, 1, 2},    {u"Normal", 1, 1, 0},  {u"обычный", 1, 1, 0},
        {u"High", 2, 1, 2}, {u"высокий", 2, 1, 2},   {u"Private", 0, 1, 2}, {u"Not Completed", 0, 0, 2},
        {u"нет", 0, 0, 2},  {u"Completed", 0, 1, 2},
    };
    for (const Case& c : cases) {
        // The length is streamed only when a check fails, to tell which case it was.
        EXPECT_EQ(ImportanceOf(c.text), c.importance) << CString(c.text).Str().size();
        EXPECT_EQ(CompleteOf(c.text), c.complete);
        EXPECT_EQ(SensitivityOf(c.text), c.sensitivity);
    }
    // The word for none in either language reads as no date and as no reminder; a reminder text or
    // a date does not.
    for (const char16_t* none : {u"Нет", u"None"}) {
        EXPECT_TRUE(ShowsNoDate(none));
        EXPECT_TRUE(ShowsNoReminder(none));
    }
    EXPECT_FALSE(ShowsNoReminder(u"Reminder me"));
    EXPECT_FALSE(ShowsNoDate(u"1/5/2024"));
    EXPECT_TRUE(ShowsOnce(u"Один"));
    EXPECT_TRUE(ShowsOnce(u"Once"));
    EXPECT_FALSE(ShowsOnce(u"Every Monday"));
}

// With no due date and no recurrence, the reminder row is the one among these that is refused and
// greyed, while status, start and due open.
TEST_F(EditorTest, AOneOffTaskWithoutDueBeepsOnReminderAndOpensStatusStartAndDue) {
    Start();
    NewTask();
    Commit(kRowSubject, u"Call", -1, kGridTextComboId);
    EXPECT_TRUE(rows().RefusesTap(grid(), kRowReminder));
    EXPECT_TRUE(rows().IsRowGreyed(grid(), kRowReminder));
    for (int row : {kRowStatus, kRowStart, kRowDue}) {
        EXPECT_FALSE(rows().RefusesTap(grid(), row)) << row;
        EXPECT_FALSE(rows().IsRowGreyed(grid(), row)) << row;
    }
    // Beeps are counted first, so a refused tap gives exactly one beep and opens no choice list; a
    // tap on the status row then does open one.
    const int before = Beeps();
    TapRow(kRowReminder);
    EXPECT_EQ(Beeps(), before + 1);
    EXPECT_EQ(grid().ChoiceCombo(), nullptr);
    TapRow(kRowStatus);
    EXPECT_NE(grid().ChoiceCombo(), nullptr);
}

// Choosing the weekly entry (index 1) makes the task recurring; then status, start and due are
// refused and greyed, while the reminder row still takes taps.
TEST_F(EditorTest, ARecurringTaskRefusesStatusStartAndDueAndDrawsThemGrey) {
    Start();
    NewTask();
    Commit(kRowOccurs, u"Every Monday", 1);
    for (int row : {kRowStatus, kRowStart, kRowDue}) {
        EXPECT_TRUE(rows().RefusesTap(grid(), row)) << row;
        EXPECT_TRUE(rows().IsRowGreyed(grid(), row)) << row;
    }
    EXPECT_FALSE(rows().RefusesTap(grid(), kRowReminder));
}

TEST_F(EditorTest, TheWeeklyChoiceOnATaskWithoutDatesSetsBothToNowAndMondaysMask) {
    Start();
    NewTask();
    // The editor here speaks Russian: its Occurs list has five entries, the second being weekly on
    // weekday 1, whose text is the abbreviation followed by that day's name.
    const std::vector<CString> choices = rows().OccursChoices(grid());
    ASSERT_EQ(choices.size(), 5u);
    EXPECT_EQ(choices[1], u"Еженед. " + WeekdayName(1));
    Commit(kRowOccurs, choices[1], 1);
    const CTaskRecord& task = CurrentTask();
    const COleDateTime now = COleDateTime::GetCurrentTime();
    EXPECT_EQ(now.GetDayOfWeek(), 2);  // the harness's clock stands on a Monday
    EXPECT_EQ(Ole(task.StartDate), now);
    EXPECT_EQ(Ole(task.DueDate), now);
    EXPECT_EQ(task.RecurrenceType, olRecursWeekly);
    EXPECT_EQ(task.Interval, 1);
    // Mask 2 is Monday's bit, the same day as GetDayOfWeek's 2 above; the task repeats every week
    // and has no end date.
    EXPECT_EQ(task.DayOfWeekMask, 2);
    EXPECT_EQ(task.IsRecurring, 1);
    EXPECT_EQ(task.NoEndDate, 1);
    EXPECT_EQ(grid().m_recurring, 1);
    EXPECT_EQ(Row(kRowStart), DateText(task.StartDate));
    EXPECT_EQ(Row(kRowOccurs), choices[1]);
}

// A start of 20 March past a due of 10 March moves the due to 20 March, and the due row is
// rewritten to match.
TEST_F(EditorTest, AStartAfterTheDueMovesTheDueToIt) {
    Start();
    NewTask();
    CommitDate(kRowDue, Day(2024, 3, 10));
    CommitDate(kRowStart, Day(2024, 3, 20));
    EXPECT_EQ(Ole(CurrentTask().DueDate), Day(2024, 3, 20));
    EXPECT_EQ(Row(kRowDue), DateText(CurrentTask().DueDate));
}

// With no due, a start of 20 March gives a due of 21 March.
TEST_F(EditorTest, AStartOnATaskWithoutDueGivesTheDueTheNextDay) {
    Start();
    NewTask();
    CommitDate(kRowStart, Day(2024, 3, 20));
    EXPECT_EQ(Ole(CurrentTask().DueDate), Day(2024, 3, 21));
}

// A task with a start, a due date and a reminder, as the rows show it.
class ReminderTest : public EditorTest {
protected:
    // Dates and the reminder go through the rows' commits, then the reminder time is written
    // straight into the task and its row redrawn, so a test can start from a reminder the rows
    // would not have chosen.
    void SetUpTask(const COleDateTime& start, const COleDateTime& due, const COleDateTime& reminder) {
        Start();
        NewTask();
        CommitDate(kRowStart, start);
        CommitDate(kRowDue, due);
        Commit(kRowReminder, u"Reminder me", 1);
        CurrentTask().ReminderTime = Sys(reminder);
        grid().SetItemText(kRowReminderTime, 1, ReminderText(CurrentTask()));
    }
};

// The start is 1 June, so the typed date is 2 April; the box names a 45-day limit, and the
// reminder is held at 18 April, 44 days before the start, keeping its time 07:15.
TEST_F(ReminderTest, AReminderDate60DaysBeforeTheStartIsHeld44DaysBeforeAtItsTime) {
    SetUpTask(Day(2024, 6, 1), Day(2024, 6, 5), Day(2024, 5, 31, 7, 15));
    CommitDate(kRowReminderTime, Day(2024, 6, 1) - COleDateTimeSpan(60.0));
    ASSERT_EQ(Boxes(), std::vector<std::u16string>{u"Напоминание не может быть установлено раньше чем за 45 дней"});
    EXPECT_EQ(Ole(CurrentTask().ReminderTime), Day(2024, 6, 1, 7, 15) - COleDateTimeSpan(44.0));
    EXPECT_EQ(Row(kRowReminderTime), ReminderText(CurrentTask()));
}

// 23:30 on 5 June is past the due of 5 June 00:00, so the reminder takes the due's hour and minute
// and the row shows them.
TEST_F(ReminderTest, ATimePastTheDueTakesTheDuesHourAndMinute) {
    SetUpTask(Day(2024, 6, 1), Day(2024, 6, 5), Day(2024, 6, 5, 8, 0));
    Commit(kRowReminderTime, u"23:30", -1, kGridTimeEditId);
    ASSERT_EQ(Boxes(), std::vector<std::u16string>{u"Напоминание не может быть позже даты о"});
    EXPECT_EQ(Ole(CurrentTask().ReminderTime), Day(2024, 6, 5, 0, 0));
    EXPECT_EQ(Row(kRowReminderTime), u"2024-6-5      00:00");
}

// Out-of-range hours, a mask not filled in and an empty text each beep once and leave both the
// reminder and its row; a valid 09:45 then changes only the time, still on 3 June.
TEST_F(ReminderTest, AnImpossibleOrUnfinishedTimeBeepsAndKeepsTheReminder) {
    SetUpTask(Day(2024, 6, 1), Day(2024, 6, 5), Day(2024, 6, 3, 8, 0));
    for (const char16_t* typed : {u"25:10", u"24:00", u"1_:__", u"12:7_", u""}) {
        const int before = Beeps();
        Commit(kRowReminderTime, typed, -1, kGridTimeEditId);
        EXPECT_EQ(Beeps(), before + 1) << CString(typed).GetLength();
        EXPECT_EQ(Ole(CurrentTask().ReminderTime), Day(2024, 6, 3, 8, 0));
        EXPECT_EQ(Row(kRowReminderTime), ReminderText(CurrentTask()));
    }
    Commit(kRowReminderTime, u"09:45", -1, kGridTimeEditId);
    EXPECT_EQ(Ole(CurrentTask().ReminderTime), Day(2024, 6, 3, 9, 45));
}

// With a due of 5 June and no start, turning the reminder on places it on 4 June at 08:00.
TEST_F(EditorTest, ReminderMeWithADueAndNoStartHangsOnTheDue) {
    Start();
    NewTask();
    CommitDate(kRowDue, Day(2024, 6, 5));
    // The due date alone gave the start too; take it away again, as a
    // stored task without a start has it.
    CurrentTask().StartDate = NoDate();
    grid().SetItemText(kRowStart, 1, kNoDateText);
    Commit(kRowReminder, u"Reminder me", 1);
    EXPECT_EQ(CurrentTask().ReminderSet, 1);
    EXPECT_EQ(Ole(CurrentTask().ReminderTime), Day(2024, 6, 4, 8, 0));
}

// A choice's index is not always its stored value: "Private" is entry 1 but stores sensitivity 2,
// while priority and status store their index here.
TEST_F(EditorTest, PriorityStatusAndSensitivityStoreTheirValues) {
    Start();
    NewTask();
    Commit(kRowPriority, u"High", 2);
    Commit(kRowStatus, u"Not Completed", 0);
    Commit(kRowSensitivity, u"Private", 1);
    EXPECT_EQ(CurrentTask().Importance, 2);
    EXPECT_EQ(CurrentTask().Complete, 0);
    EXPECT_EQ(CurrentTask().Sensitivity, 2);
    Commit(kRowPriority, u"Low", 0);
    Commit(kRowStatus, u"Completed", 1);
    EXPECT_EQ(CurrentTask().Importance, 0);
    EXPECT_EQ(CurrentTask().Complete, 1);
}

TEST_F(EditorTest, EscapeInThePriorityListKeepsTheImportance) {
    Start("task Subject=Kept Importance=2\n");
    EditRow(0);
    ASSERT_EQ(CurrentTask().Importance, 2);
    TapRow(kRowPriority);
    CGridChoiceCombo* combo = grid().ChoiceCombo();
    ASSERT_NE(combo, nullptr);
    combo->SetCurSel(0);
    // The first entry is selected, then Escape is handed to the combo's PreTranslateMessage; after
    // the pump the list is closed, and the stored importance and the row still say high.
    MSG escape{combo->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    combo->PreTranslateMessage(&escape);
    t.PumpUntilIdle();
    EXPECT_EQ(grid().ChoiceCombo(), nullptr);
    EXPECT_EQ(CurrentTask().Importance, 2);
    EXPECT_EQ(Row(kRowPriority), u"Высокий");
}

}  // namespace
}  // namespace agendo_test
