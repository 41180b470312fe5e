/*
 * Drives the task, contact and appointment object model through its COM interfaces, starting each
 * test from the logged-on application the fixture builds. Items are created with CreateItem or
 * fetched through a default folder's collection, then read back through the same getters after a
 * save. The tests cover registration, task defaults and range checks, the oid-only Find, indexing
 * after deletes, body and ink text, and how a save moves dates to a pattern's first occurrence.
 * They also cover completing recurring tasks, stored contact field ids, appointments, uids and
 * injected faults. A fault armed with fault::Arm stays in force across several calls until
 * fault::Clear, so the order of calls in those tests matters.
 */
#include <cmath>

#include "platform/base/codepage.h"
#include "platform/base/text.h"
#include "platform/kernel/module.h"
#include "platform/stores/pim_values.h"
#include "platform/stores/tests/poom_support.h"

namespace {

using namespace stores_test;

class Poom : public PoomTest {};

TEST_F(Poom, StoreLibraryRegistersByName) {
    HMODULE lib = LoadLibraryW(u"pimstore.dll");
    ASSERT_NE(lib, nullptr);
    // Resolved by name rather than ordinal; the call must succeed and the library must unload
    // afterwards.
    auto reg = ProcAs<HRESULT (*)()>(GetProcAddress(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg(), S_OK);
    EXPECT_TRUE(FreeLibrary(lib));
}

TEST_F(Poom, NewTaskDefaultsAndRangeChecks) {
    Ptr<ITask> t;
    NewTask(&t);
    DATE d = 0;
    EXPECT_EQ(t->get_StartDate(&d), S_OK);
    // A new task's start is the no-date value, the same instant as 1 January 4501 built through
    // Date.
    EXPECT_EQ(d, poom::NoDate());
    EXPECT_EQ(d, Date(4501, 1, 1));
    long v = 0;
    t->get_Importance(&v);
    EXPECT_EQ(v, 1);
    VARIANT_BOOL f = 1;
    t->get_Complete(&f);
    EXPECT_EQ(f, VARIANT_FALSE);
    // Importance 3 is refused and leaves the old value, while 2 is accepted.
    EXPECT_EQ(t->put_Importance(3), E_INVALIDARG);
    t->get_Importance(&v);
    EXPECT_EQ(v, 1);  // kept
    EXPECT_EQ(t->put_Importance(2), S_OK);
    EXPECT_EQ(t->put_Complete(1), S_OK);
    t->get_Complete(&f);
    EXPECT_EQ(f, VARIANT_TRUE);
    Ptr<IRecurrencePattern> p;
    ASSERT_EQ(t->GetRecurrencePattern(p.out()), S_OK);
    // Each of these is outside its setter's accepted range, so each is refused with E_INVALIDARG.
    EXPECT_EQ(p->put_Instance(6), E_INVALIDARG);
    EXPECT_EQ(p->put_Instance(0), E_INVALIDARG);
    EXPECT_EQ(p->put_RecurrenceType(4), E_INVALIDARG);
    EXPECT_EQ(p->put_DayOfWeekMask(128), E_INVALIDARG);
    EXPECT_EQ(p->put_MonthOfYear(13), E_INVALIDARG);
    EXPECT_EQ(t->put_DueDate(NAN), E_INVALIDARG);
    // Only refused puts reached the pattern, yet the task already reads as recurring: fetching the
    // pattern is enough.
    t->get_IsRecurring(&f);
    EXPECT_EQ(f, VARIANT_TRUE);
    EXPECT_EQ(t->ClearRecurrencePattern(), S_OK);
    t->get_IsRecurring(&f);
    EXPECT_EQ(f, VARIANT_FALSE);
}

TEST_F(Poom, FindTakesOnlyAnOidRestriction) {
    Ptr<IPOutlookItemCollection> items;
    Items(olFolderTasks, &items);
    long oid = 0;
    // Saves tasks until one gets oid 7, giving up after ten; the assert below fails if the store
    // numbers them otherwise.
    for (int i = 0; i < 10 && oid < 7; ++i) {
        Ptr<ITask> t;
        NewTask(&t);
        Bstr subject(u"Отчёт " + std::u16string(1, char16_t(u'0' + i)));
        t->put_Subject(subject);
        t->put_DueDate(poom::NoDate());
        ASSERT_EQ(t->Save(), S_OK);
        t->get_Oid(&oid);
    }
    ASSERT_EQ(oid, 7);
    Ptr<IDispatch> found;
    ASSERT_EQ(items->Find(Bstr(u"[Oid] = 7"), found.out()), S_OK);
    ASSERT_TRUE(found);
    Ptr<ITask> task;
    ASSERT_EQ(As(found.get(), IID_ITask, &task), S_OK);
    long got = 0;
    task->get_Oid(&got);
    EXPECT_EQ(got, 7);
    DATE due = 0;
    task->get_DueDate(&due);
    EXPECT_EQ(due, Date(4501, 1, 1));  // the no-date value round-trips
    // Rejected, with out left null: an extra clause, trailing text, another property, a missing
    // number, a number past long, a negative, a doubled operator and an empty query.
    for (const char16_t* bad : {u"[Oid] = 7 OR 1", u"[Oid] = 7; DROP", u"[Subject] = 7", u"[Oid] = ",
                                u"[Oid] = 99999999999", u"[Oid] = -7", u"[Oid] == 7", u""}) {
        Ptr<IDispatch> none;
        EXPECT_EQ(items->Find(Bstr(bad), none.out()), E_INVALIDARG) << Utf16ToUtf8(bad);
        EXPECT_FALSE(none);
    }
    ASSERT_EQ(task->Delete(), S_OK);
    Ptr<IDispatch> gone;
    // A miss is not an error: S_OK with a null item.
    EXPECT_EQ(items->Find(Bstr(u"[Oid] = 7"), gone.out()), S_OK);
    EXPECT_FALSE(gone);
    // Not in the tasks folder: the database itself.
    EXPECT_EQ(items->Find(Bstr(u"[Oid] = 1"), gone.out()), S_OK);
    EXPECT_FALSE(gone);
}

TEST_F(Poom, ItemsWalkInSaveOrder) {
    Ptr<IPOutlookItemCollection> items;
    Items(olFolderTasks, &items);
    std::vector<long> saved;
    for (int i = 0; i < 5; ++i) {
        Ptr<ITask> t;
        NewTask(&t);
        ASSERT_EQ(t->Save(), S_OK);
        long oid = 0;
        t->get_Oid(&oid);
        saved.push_back(oid);
    }
    int count = 0;
    ASSERT_EQ(items->get_Count(&count), S_OK);
    // Five saves give a count of five, walked with 1-based indexes in save order.
    EXPECT_EQ(count, 5);
    std::vector<long> walked;
    for (int i = 1; i <= count; ++i) {
        Ptr<IDispatch> item;
        ASSERT_EQ(items->Item(i, item.out()), S_OK);
        Ptr<ITask> t;
        As(item.get(), IID_ITask, &t);
        long oid = 0;
        t->get_Oid(&oid);
        walked.push_back(oid);
    }
    EXPECT_EQ(walked, saved);
    Ptr<IDispatch> item;
    // Index 6 is one past the count and 0 is below the first, so both are refused.
    EXPECT_EQ(items->Item(6, item.out()), E_INVALIDARG);
    EXPECT_EQ(items->Item(0, item.out()), E_INVALIDARG);
    ASSERT_EQ(items->Item(3, item.out()), S_OK);  // out of walk order
    Ptr<ITask> third;
    As(item.get(), IID_ITask, &third);
    long oid = 0;
    third->get_Oid(&oid);
    EXPECT_EQ(oid, saved[2]);
    // A change in the middle of a walk: the next index counts afresh.
    ASSERT_EQ(items->Item(1, item.out()), S_OK);
    ASSERT_EQ(items->Item(2, item.out()), S_OK);
    ASSERT_EQ(third->Delete(), S_OK);
    // With the third task deleted, index 3 now yields what was saved fourth, so indexes follow the
    // current contents, not the earlier walk.
    ASSERT_EQ(items->Item(3, item.out()), S_OK);
    Ptr<ITask> now;
    As(item.get(), IID_ITask, &now);
    now->get_Oid(&oid);
    EXPECT_EQ(oid, saved[3]);
}

TEST_F(Poom, BodyIsLosslessAndInkGivesTheCodePageText) {
    Ptr<ITask> t;
    NewTask(&t);
    // CRLF, Cyrillic and a surrogate pair must come back unchanged.
    const std::u16string body = u"Привет\r\nmundo 😀";
    ASSERT_EQ(t->put_Body(Bstr(body)), S_OK);
    ASSERT_EQ(t->Save(), S_OK);
    long oid = 0;
    t->get_Oid(&oid);
    Ptr<IPOutlookItemCollection> items;
    Items(olFolderTasks, &items);
    Ptr<IDispatch> item;
    ASSERT_EQ(items->Find(Bstr(u"[Oid] = " + Utf8ToUtf16(std::to_string(oid))), item.out()), S_OK);
    Ptr<ITask> back;
    As(item.get(), IID_ITask, &back);
    Bstr got;
    back->get_Body(got.out());
    EXPECT_EQ(got.str(), body);
    CEBLOB ink{};
    ASSERT_EQ(back->get_BodyInk(&ink), S_OK);
    const std::string expected = EncodeCodePage(GetACP(), body);
    // The ink copy holds the body in the active code page, with a zero byte just past dwCount.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ink.lpb), ink.dwCount), expected);
    EXPECT_EQ(ink.lpb[ink.dwCount], 0);
}

// The first occurrence a save computes, from the pattern and the dates.
struct FirstCase {
    const char* name;
    long type, mask, dayOfMonth, instance, month, interval;
    DATE patternStart, start, due;
    DATE wantStart, wantDue;
};

TEST_F(Poom, SaveMovesDatesToTheFirstOccurrence) {
    const DATE none = poom::NoDate();
    // Worked example, first row: Monday 18 March keeps the 9:30 time, and the due date keeps its
    // distance of two days and 7.5 hours, becoming 20 March 17:00. Day 31 in April clamps to 30
    // April, and 29 February clamps to 28 February in 2025.
    const FirstCase cases[] = {
        // 13 March 2024 is a Wednesday; mask 2 is Monday.
        {"weekly Monday from a Wednesday", olRecursWeekly, 2, 1, 1, 1, 1, Date(2024, 3, 13), Date(2024, 3, 13, 9, 30),
         Date(2024, 3, 15, 17), Date(2024, 3, 18, 9, 30), Date(2024, 3, 20, 17)},
        {"weekly, mask 0: the start's weekday", olRecursWeekly, 0, 1, 1, 1, 1, Date(2024, 3, 14), Date(2024, 3, 13),
         Date(2024, 3, 13), Date(2024, 3, 20), Date(2024, 3, 20)},
        {"monthly day 31 from 10 April", olRecursMonthly, 0, 31, 1, 1, 1, Date(2024, 4, 10), Date(2024, 4, 10), none,
         Date(2024, 4, 30), none},
        {"last weekday of March 2024", olRecursMonthNth, 62, 1, 5, 1, 1, Date(2024, 3, 1), Date(2024, 3, 1),
         Date(2024, 3, 2), Date(2024, 3, 29), Date(2024, 3, 30)},
        {"second weekend day", olRecursMonthNth, 65, 1, 2, 1, 1, Date(2024, 3, 1), Date(2024, 3, 1), none,
         Date(2024, 3, 3), none},
        {"yearly 29 February from 1 March 2024", olRecursYearly, 0, 29, 1, 2, 1, Date(2024, 3, 1), Date(2024, 3, 1),
         none, Date(2025, 2, 28), none},
        {"yearly first Monday of May", olRecursYearNth, 2, 1, 1, 5, 1, Date(2024, 6, 1), Date(2024, 6, 1), none,
         Date(2025, 5, 5), none},
        {"daily every 3 days", olRecursDaily, 0, 1, 1, 1, 3, Date(2024, 3, 5), Date(2024, 3, 1, 8), none,
         Date(2024, 3, 5, 8), none},
        {"daily, weekdays", olRecursDaily, 62, 1, 1, 1, 0, Date(2024, 3, 16), Date(2024, 3, 16), none,
         Date(2024, 3, 18), none},
        {"no start: the due date becomes the day", olRecursMonthly, 0, 15, 1, 1, 1, Date(2024, 3, 20), none,
         Date(2024, 3, 1, 12), none, Date(2024, 4, 15, 12)},
        {"a mask with no day: the dates stay", olRecursMonthNth, 0, 1, 1, 1, 1, Date(2024, 3, 1), Date(2024, 3, 1),
         none, Date(2024, 3, 1), none},
    };
    // With mask 2 as Monday, 62 sets Monday to Friday: instance 5 gives Friday 29 March, and the
    // due date a day later becomes 30 March. Mask 65 sets Saturday and Sunday, so the second from
    // Friday 1 March is 3 March.
    for (const FirstCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<ITask> t;
        NewTask(&t);
        t->put_StartDate(c.start);
        t->put_DueDate(c.due);
        Ptr<IRecurrencePattern> p;
        ASSERT_EQ(t->GetRecurrencePattern(p.out()), S_OK);
        ASSERT_EQ(p->put_RecurrenceType(c.type), S_OK);
        ASSERT_EQ(p->put_DayOfWeekMask(c.mask), S_OK);
        ASSERT_EQ(p->put_DayOfMonth(c.dayOfMonth), S_OK);
        ASSERT_EQ(p->put_Instance(c.instance), S_OK);
        ASSERT_EQ(p->put_MonthOfYear(c.month), S_OK);
        ASSERT_EQ(p->put_Interval(c.interval), S_OK);
        ASSERT_EQ(p->put_PatternStartDate(c.patternStart), S_OK);
        ASSERT_EQ(p->put_NoEndDate(VARIANT_TRUE), S_OK);
        ASSERT_EQ(t->Save(), S_OK);
        DATE start = 0, due = 0;
        t->get_StartDate(&start);
        t->get_DueDate(&due);
        EXPECT_NEAR(start, c.wantStart, 1e-6);
        // Dates of none stay none; with no start, the due date alone moves to the occurrence, as
        // from 1 March 12:00 to 15 April 12:00.
        EXPECT_NEAR(due, c.wantDue, 1e-6);
    }
}

TEST_F(Poom, PatternEndBoundsTheOccurrenceAndCountsThem) {
    Ptr<ITask> t;
    NewTask(&t);
    t->put_StartDate(Date(2024, 3, 13));
    Ptr<IRecurrencePattern> p;
    t->GetRecurrencePattern(p.out());
    p->put_RecurrenceType(olRecursWeekly);
    p->put_DayOfWeekMask(2);
    p->put_PatternStartDate(Date(2024, 3, 13));
    p->put_NoEndDate(VARIANT_FALSE);
    p->put_PatternEndDate(Date(2024, 4, 15));
    long n = 0;
    p->get_Occurrences(&n);
    // The pattern end is inclusive, so 15 April counts.
    EXPECT_EQ(n, 5);  // 18, 25 March; 1, 8, 15 April
    DATE first = 0;
    p->get_StartTime(&first);
    EXPECT_EQ(first, Date(2024, 3, 18));
    p->put_PatternEndDate(Date(2024, 3, 17));  // before the first Monday
    ASSERT_EQ(t->Save(), S_OK);
    DATE start = 0;
    t->get_StartDate(&start);
    // When no occurrence falls before the end, the save still succeeds and the start stays where
    // it was.
    EXPECT_EQ(start, Date(2024, 3, 13));
    p->put_NoEndDate(VARIANT_TRUE);
    p->get_Occurrences(&n);
    // An open-ended pattern reports 0 rather than a count.
    EXPECT_EQ(n, 0);
}

// Completing a recurring task completes its current occurrence: that stays
// as a completed copy without the pattern or a reminder, and the task moves
// on to its next occurrence; with none left, the task itself is completed.
TEST_F(Poom, CompletingARecurringTaskMovesItToItsNextOccurrence) {
    Ptr<IPOutlookItemCollection> items;
    Items(olFolderTasks, &items);
    Ptr<ITask> t;
    NewTask(&t);
    t->put_Subject(Bstr(u"Отчёт"));
    // 13 March 2024 is a Wednesday; every Monday, until 8 April.
    t->put_StartDate(Date(2024, 3, 13, 9, 30));
    t->put_DueDate(Date(2024, 3, 15, 17));
    t->put_ReminderSet(VARIANT_TRUE);
    t->put_ReminderTime(Date(2024, 3, 13, 8));
    Ptr<IRecurrencePattern> p;
    ASSERT_EQ(t->GetRecurrencePattern(p.out()), S_OK);
    p->put_RecurrenceType(olRecursWeekly);
    p->put_DayOfWeekMask(2);
    p->put_Interval(1);
    p->put_PatternStartDate(Date(2024, 3, 13));
    p->put_NoEndDate(VARIANT_FALSE);
    p->put_PatternEndDate(Date(2024, 4, 8));
    ASSERT_EQ(t->Save(), S_OK);
    long oid = 0;
    t->get_Oid(&oid);
    auto count = [&] {
        int n = -1;
        items->get_Count(&n);
        return n;
    };
    auto dates = [&](ITask* task) {
        DATE start = 0, due = 0, reminder = 0;
        task->get_StartDate(&start);
        task->get_DueDate(&due);
        task->get_ReminderTime(&reminder);
        return std::vector<DATE>{start, due, reminder};
    };
    auto flag = [](ITask* task, HRESULT (ITask::*get)(VARIANT_BOOL*)) {
        VARIANT_BOOL v = 0;
        (task->*get)(&v);
        return v != 0;
    };
    // The reminder moves with the start: 8:00 on 13 March becomes 8:00 on 18 March, 1.5 hours
    // before the 9:30 start.
    EXPECT_EQ(dates(t.get()),
              (std::vector<DATE>{Date(2024, 3, 18, 9, 30), Date(2024, 3, 20, 17), Date(2024, 3, 18, 8)}));

    ASSERT_EQ(t->put_Complete(VARIANT_TRUE), S_OK);
    ASSERT_EQ(t->Save(), S_OK);
    EXPECT_EQ(count(), 2);
    long moved = 0;
    t->get_Oid(&moved);
    // The live task keeps its oid and moves a week on; the completed occurrence is a new item,
    // found second in save order.
    EXPECT_EQ(moved, oid);
    EXPECT_FALSE(flag(t.get(), &ITask::get_Complete));
    EXPECT_TRUE(flag(t.get(), &ITask::get_IsRecurring));
    EXPECT_EQ(dates(t.get()),
              (std::vector<DATE>{Date(2024, 3, 25, 9, 30), Date(2024, 3, 27, 17), Date(2024, 3, 25, 8)}));
    Ptr<IDispatch> item;
    ASSERT_EQ(items->Item(2, item.out()), S_OK);
    Ptr<ITask> done;
    ASSERT_EQ(As(item.get(), IID_ITask, &done), S_OK);
    Bstr subject;
    done->get_Subject(subject.out());
    EXPECT_EQ(subject.str(), u"Отчёт");
    EXPECT_TRUE(flag(done.get(), &ITask::get_Complete));
    EXPECT_FALSE(flag(done.get(), &ITask::get_IsRecurring));
    EXPECT_FALSE(flag(done.get(), &ITask::get_ReminderSet));
    EXPECT_EQ(dates(done.get())[0], Date(2024, 3, 18, 9, 30));
    EXPECT_EQ(dates(done.get())[1], Date(2024, 3, 20, 17));
    // Saved again unchanged, nothing more is completed.
    ASSERT_EQ(t->Save(), S_OK);
    EXPECT_EQ(count(), 2);

    // A failed write keeps neither the copy nor the move.
    t->put_Complete(VARIANT_TRUE);
    fault::Arm("write", 2);
    // The armed write fault makes this save fail, so the count, the in-memory Complete flag and
    // the 25 March start all stay.
    EXPECT_LT(t->Save(), 0);
    fault::Clear();
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(flag(t.get(), &ITask::get_Complete));
    EXPECT_EQ(dates(t.get())[0], Date(2024, 3, 25, 9, 30));

    // 25 March, 1 April, then 8 April is the last occurrence: completing it
    // completes the task itself.
    for (int i = 0; i < 3; ++i) {
        t->put_Complete(VARIANT_TRUE);
        ASSERT_EQ(t->Save(), S_OK);
    }
    // Completing 25 March and 1 April adds two copies; 8 April is the last occurrence, so no copy
    // is made and the count stays at 4.
    EXPECT_EQ(count(), 4);
    EXPECT_TRUE(flag(t.get(), &ITask::get_Complete));
    EXPECT_EQ(dates(t.get())[0], Date(2024, 4, 8, 9, 30));
}

// The task program's way to learn the first occurrence: copy, save, read,
// clear, delete.
TEST_F(Poom, CopySaveDeleteLeavesNoExtraTask) {
    Ptr<ITask> t;
    NewTask(&t);
    t->put_Subject(Bstr(u"Original"));
    ASSERT_EQ(t->Save(), S_OK);
    Ptr<ITask> copy;
    ASSERT_EQ(t->Copy(copy.out()), S_OK);
    long oid = 1;
    copy->get_Oid(&oid);
    // A copy has oid 0 until it is saved.
    EXPECT_EQ(oid, 0);
    copy->put_StartDate(Date(2024, 4, 10, 10));
    copy->put_DueDate(Date(2024, 4, 11, 10));
    Ptr<IRecurrencePattern> p;
    copy->GetRecurrencePattern(p.out());
    p->put_RecurrenceType(olRecursMonthly);
    p->put_Interval(1);
    p->put_DayOfMonth(31);
    p->put_PatternStartDate(Date(2024, 4, 10));
    p->put_NoEndDate(VARIANT_TRUE);
    ASSERT_EQ(copy->Save(), S_OK);
    DATE start = 0, due = 0;
    copy->get_StartDate(&start);
    copy->get_DueDate(&due);
    // Day 31 clamps to 30 April at 10:00, and the due date stays a day after the start.
    EXPECT_EQ(start, Date(2024, 4, 30, 10));
    EXPECT_EQ(due, Date(2024, 5, 1, 10));
    ASSERT_EQ(copy->ClearRecurrencePattern(), S_OK);
    ASSERT_EQ(copy->Delete(), S_OK);
    Ptr<IPOutlookItemCollection> items;
    Items(olFolderTasks, &items);
    int count = 0;
    items->get_Count(&count);
    // Only the original remains, so the copy's save and delete leave nothing behind.
    EXPECT_EQ(count, 1);
}

TEST_F(Poom, ContactKeepsEveryProperty) {
    Ptr<IDispatch> item;
    ASSERT_EQ(app->CreateItem(olContactItem, item.out()), S_OK);
    Ptr<IContact> c;
    ASSERT_EQ(As(item.get(), IID_IContact, &c), S_OK);
    DATE none = 0;
    c->get_Birthday(&none);
    EXPECT_EQ(none, poom::NoDate());
// Sets every listed text property to its own name, so each value read back tells which field it
// came from.
#define PUT(Name, id) c->put_##Name(Bstr(u"" #Name));
    POOM_CONTACT_TEXTS(PUT)
#undef PUT
    c->put_Birthday(Date(1890, 1, 1));
    c->put_Anniversary(Date(2050, 12, 31));
    c->put_Body(Bstr(u"notes"));
    ASSERT_EQ(c->Save(), S_OK);
    long oid = 0;
    c->get_Oid(&oid);
    Ptr<IPOutlookItemCollection> items;
    Items(olFolderContacts, &items);
    Ptr<IDispatch> found;
    ASSERT_EQ(items->Find(Bstr(u"[Oid] = " + Utf8ToUtf16(std::to_string(oid))), found.out()), S_OK);
    Ptr<IContact> back;
    ASSERT_EQ(As(found.get(), IID_IContact, &back), S_OK);
#define CHECK(Name, id)                \
    {                                  \
        Bstr v;                        \
        back->get_##Name(v.out());     \
        EXPECT_EQ(v.str(), u"" #Name); \
    }
    POOM_CONTACT_TEXTS(CHECK)
#undef CHECK
    DATE d = 0;
    back->get_Birthday(&d);
    EXPECT_EQ(d, Date(1890, 1, 1));
    back->get_Anniversary(&d);
    EXPECT_EQ(d, Date(2050, 12, 31));
    // The tasks folder does not hold it.
    Ptr<IPOutlookItemCollection> tasks;
    Items(olFolderTasks, &tasks);
    Ptr<IDispatch> notTask;
    tasks->Find(Bstr(u"[Oid] = " + Utf8ToUtf16(std::to_string(oid))), notTask.out());
    // Find in the tasks folder does not return the contact's oid, so Find is bounded to its
    // folder's kind.
    EXPECT_FALSE(notTask);
}

// Every contact text's id in the stored records, written out: a record
// saved by any earlier build reads back field for field, and a text added
// to the list cannot move the others.
TEST_F(Poom, ContactTextsKeepTheirStoredIds) {
    struct Stored {
        WORD id;
        HRESULT (IContact::*get)(BSTR*);
        const char16_t* value;
    };
    const Stored stored[] = {
        // clang-format off
        {100, &IContact::get_Title, u"Title"}, {101, &IContact::get_FirstName, u"FirstName"},
        {102, &IContact::get_MiddleName, u"MiddleName"}, {103, &IContact::get_LastName, u"LastName"},
        {104, &IContact::get_Suffix, u"Suffix"}, {105, &IContact::get_JobTitle, u"JobTitle"},
        {106, &IContact::get_Department, u"Department"}, {107, &IContact::get_Company, u"Company"},
        {108, &IContact::get_WorkTel1, u"WorkTel1"}, {109, &IContact::get_WorkTel2, u"WorkTel2"},
        {110, &IContact::get_HomeTel1, u"HomeTel1"}, {111, &IContact::get_HomeTel2, u"HomeTel2"},
        {112, &IContact::get_MobileTel, u"MobileTel"}, {113, &IContact::get_PagerTel, u"PagerTel"},
        {114, &IContact::get_CarTel, u"CarTel"}, {115, &IContact::get_WorkFax, u"WorkFax"},
        {116, &IContact::get_HomeFax, u"HomeFax"}, {117, &IContact::get_AssistantTel, u"AssistantTel"},
        {118, &IContact::get_RadioTel, u"RadioTel"}, {119, &IContact::get_Email1, u"Email1"},
        {120, &IContact::get_Email2, u"Email2"}, {121, &IContact::get_Email3, u"Email3"},
        {122, &IContact::get_WebPage, u"WebPage"}, {123, &IContact::get_WorkStreet, u"WorkStreet"},
        {124, &IContact::get_WorkCity, u"WorkCity"}, {125, &IContact::get_WorkState, u"WorkState"},
        {126, &IContact::get_WorkZip, u"WorkZip"}, {127, &IContact::get_WorkCountry, u"WorkCountry"},
        {128, &IContact::get_OfficeLocation, u"OfficeLocation"}, {129, &IContact::get_HomeStreet, u"HomeStreet"},
        {130, &IContact::get_HomeCity, u"HomeCity"}, {131, &IContact::get_HomeState, u"HomeState"},
        {132, &IContact::get_HomeZip, u"HomeZip"}, {133, &IContact::get_HomeCountry, u"HomeCountry"},
        {134, &IContact::get_OtherStreet, u"OtherStreet"}, {135, &IContact::get_OtherCity, u"OtherCity"},
        {136, &IContact::get_OtherState, u"OtherState"}, {137, &IContact::get_OtherZip, u"OtherZip"},
        {138, &IContact::get_OtherCountry, u"OtherCountry"}, {139, &IContact::get_Categories, u"Categories"},
        {140, &IContact::get_Assistant, u"Assistant"}, {141, &IContact::get_Spouse, u"Spouse"},
        // clang-format on
        {142, &IContact::get_Children, u"Children"},
    };
    // The macro list and this table must have the same length, so a text added to the list without
    // a fixed id here fails the test.
    int texts = 0;
#define COUNT(Name, id) ++texts;
    POOM_CONTACT_TEXTS(COUNT)
#undef COUNT
    ASSERT_EQ(texts, int(std::size(stored)));
    // The object model makes the database on first use.
    Ptr<IPOutlookItemCollection> items;
    Items(olFolderContacts, &items);
    int count = -1;
    ASSERT_EQ(items->get_Count(&count), S_OK);
    ASSERT_EQ(count, 0);
    CEOID dbOid = 0;
    // Records are written straight into the database with raw ids, bypassing the object model, to
    // prove the getters map each id.
    HANDLE db = CeOpenDatabaseEx(&objectStore, &dbOid, u"Contacts Database", 0, 0, nullptr);
    ASSERT_NE(db, INVALID_HANDLE_VALUE);
    std::vector<CEPROPVAL> props;
    for (const Stored& s : stored) props.push_back(Text(s.id, s.value));
    ASSERT_NE(CeWriteRecordProps(db, 0, WORD(props.size()), props.data()), 0u);
    CloseHandle(db);

    // The collection is fetched again after the raw write, which releases the earlier one.
    Items(olFolderContacts, &items);
    Ptr<IDispatch> item;
    ASSERT_EQ(items->Item(1, item.out()), S_OK);
    Ptr<IContact> c;
    ASSERT_EQ(As(item.get(), IID_IContact, &c), S_OK);
    for (const Stored& s : stored) {
        Bstr v;
        EXPECT_EQ((c.get()->*s.get)(v.out()), S_OK);
        EXPECT_EQ(v.str(), s.value) << "stored id " << s.id;
    }
}

TEST_F(Poom, InjectedFailuresAreNegativeAndChangeNothing) {
    Ptr<IPOutlookItemCollection> items;
    Items(olFolderTasks, &items);
    Ptr<ITask> t;
    NewTask(&t);
    fault::Arm("poom");
    // While the poom fault is armed, a save, a put, item creation and object creation all return
    // negative results.
    EXPECT_LT(t->Save(), 0);
    EXPECT_LT(t->put_Subject(Bstr(u"x")), 0);
    Ptr<IDispatch> item;
    EXPECT_LT(app->CreateItem(olTaskItem, item.out()), 0);
    void* other = nullptr;
    EXPECT_LT(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, &other), 0);
    fault::Clear();
    fault::Arm("write");
    EXPECT_LT(t->Save(), 0);
    fault::Clear();
    int count = -1;
    items->get_Count(&count);
    // Neither failed save stored the task.
    EXPECT_EQ(count, 0);
    fault::Arm("module-load");
    // The module-load fault is not cleared here before the test ends.
    EXPECT_EQ(LoadLibraryW(u"pimstore.dll"), nullptr);
}

TEST_F(Poom, AppointmentsAndTheInfraredFolder) {
    Ptr<IDispatch> item;
    ASSERT_EQ(app->CreateItem(olAppointmentItem, item.out()), S_OK);
    Ptr<IAppointment> a;
    ASSERT_EQ(As(item.get(), IID_IAppointment, &a), S_OK);
    a->put_Start(Date(2024, 3, 1, 23, 59));
    a->put_Subject(Bstr(u"Meeting"));
    ASSERT_EQ(a->Save(), S_OK);
    Ptr<IPOutlookItemCollection> cal;
    Items(olFolderCalendar, &cal);
    int count = 0;
    cal->get_Count(&count);
    // The saved appointment appears as the calendar folder's only item.
    EXPECT_EQ(count, 1);
    Ptr<IFolder> infrared;
    ASSERT_EQ(app->GetDefaultFolder(olFolderInfrared, infrared.out()), S_OK);
    Ptr<IDispatch> c;
    app->CreateItem(olContactItem, c.out());
    EXPECT_EQ(infrared->AddItemToInfraredFolder(olFolderContacts, c.get()), S_OK);
    // No way to beam is set: the send fails rather than report a success.
    EXPECT_EQ(infrared->SendToInfrared(), HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED));
    // The refused send still leaves one entry in the infrared log.
    EXPECT_EQ(poom::TakeInfraredLog().size(), 1u);
    // Folder 11 is not a default folder the application accepts.
    EXPECT_EQ(app->GetDefaultFolder(11, infrared.out()), E_INVALIDARG);
}

// An appointment holds its end, place, notes, categories, all-day flag,
// reminder and pattern through a save; a moved start takes the end with it,
// and an end before the start is refused.
TEST_F(Poom, AnAppointmentHoldsEveryFieldAndItsEndMovesWithItsStart) {
    pim::AppointmentValues v;
    v.subject = u"Planning";
    v.location = u"Room 4";
    v.body = u"Figures";
    v.categories = u"Work";
    v.start = Date(2025, 6, 2, 9, 30);
    v.end = Date(2025, 6, 2, 11);
    v.reminderSet = true;
    v.reminderMinutes = 45;
    pim::RecurrenceValues r;
    r.type = olRecursWeekly;
    r.dayOfWeekMask = 2;
    r.patternEndDate = poom::NoDate();
    v.recurrence = r;
    {
        Ptr<IDispatch> item;
        ASSERT_EQ(app->CreateItem(olAppointmentItem, item.out()), S_OK);
        Ptr<IAppointment> a;
        ASSERT_EQ(As(item.get(), IID_IAppointment, &a), S_OK);
        ASSERT_EQ(pim::PutAppointment(v, a.get()), S_OK);
        ASSERT_EQ(a->Save(), S_OK);
    }
    Ptr<IPOutlookItemCollection> cal;
    Items(olFolderCalendar, &cal);
    Ptr<IDispatch> item;
    ASSERT_EQ(cal->Item(1, item.out()), S_OK);
    Ptr<IAppointment> a;
    ASSERT_EQ(As(item.get(), IID_IAppointment, &a), S_OK);
    pim::AppointmentValues back;
    ASSERT_EQ(pim::GetAppointment(a.get(), &back), S_OK);
    // The uid comes from the save, so it is copied before comparing every other field.
    v.uid = back.uid;
    EXPECT_TRUE(back == v);
    Ptr<IRecurrencePattern> pattern;
    ASSERT_EQ(a->GetRecurrencePattern(pattern.out()), S_OK);
    long minutes = 0;
    pattern->get_Duration(&minutes);
    // 90 minutes is the gap from 9:30 to 11:00.
    EXPECT_EQ(minutes, 90);
    ASSERT_EQ(a->put_Start(Date(2025, 6, 9, 14)), S_OK);
    DATE end = 0;
    a->get_End(&end);
    // Moving the start to 14:00 keeps the 90-minute length, so the end becomes 15:30.
    EXPECT_EQ(end, Date(2025, 6, 9, 15, 30));
    EXPECT_EQ(a->put_End(Date(2025, 6, 9, 13)), E_INVALIDARG);
    // An end before the start and a negative reminder are both refused.
    EXPECT_EQ(a->put_ReminderMinutesBeforeStart(-1), E_INVALIDARG);
    ASSERT_EQ(a->ClearRecurrencePattern(), S_OK);
    VARIANT_BOOL recurring = -1;
    a->get_IsRecurring(&recurring);
    EXPECT_EQ(recurring, 0);
}

}  // namespace

namespace {

// Every kind gets its uid at its first save and keeps it through edits; a
// copy gets one of its own; a put uid is taken only when it can name a file's item.
TEST_F(Poom, EveryItemKeepsTheUidItsFirstSaveGave) {
    const int types[] = {olTaskItem, olContactItem, olAppointmentItem};
    for (int type : types) {
        Ptr<IDispatch> d;
        ASSERT_EQ(app->CreateItem(type, d.out()), S_OK);
        Ptr<ITask> task;
        Ptr<IContact> contact;
        Ptr<IAppointment> appt;
        auto uid = [&] {
            Bstr s;
            if (task) task->get_Uid(s.out());
            if (contact) contact->get_Uid(s.out());
            if (appt) appt->get_Uid(s.out());
            return s.str();
        };
        // Only one of the three pointers is set for each kind, so save and uid act on that one.
        auto save = [&] { return task ? task->Save() : contact ? contact->Save() : appt->Save(); };
        if (type == olTaskItem) {
            ASSERT_EQ(As(d.get(), IID_ITask, &task), S_OK);
        }
        if (type == olContactItem) {
            ASSERT_EQ(As(d.get(), IID_IContact, &contact), S_OK);
        }
        if (type == olAppointmentItem) {
            ASSERT_EQ(As(d.get(), IID_IAppointment, &appt), S_OK);
        }
        EXPECT_EQ(uid(), u"") << type;
        ASSERT_EQ(save(), S_OK);
        const std::u16string first = uid();
        // Before the first save the uid is empty; after it, the uid is 36 characters and a second
        // save keeps it.
        ASSERT_EQ(first.size(), 36u) << type;
        ASSERT_EQ(save(), S_OK);
        EXPECT_EQ(uid(), first);
        if (task) {
            Ptr<ITask> copy;
            ASSERT_EQ(task->Copy(copy.out()), S_OK);
            Bstr none;
            copy->get_Uid(none.out());
            EXPECT_EQ(none.str(), u"");
            ASSERT_EQ(copy->Save(), S_OK);
            Bstr own;
            copy->get_Uid(own.out());
            // A copy starts with no uid and gets its own on its first save, different from the
            // original's.
            EXPECT_EQ(own.str().size(), 36u);
            EXPECT_NE(own.str(), first);
        }
    }
    // Read back from the store, a contact holds its uid.
    Ptr<IDispatch> d;
    ASSERT_EQ(app->CreateItem(olContactItem, d.out()), S_OK);
    Ptr<IContact> c;
    ASSERT_EQ(As(d.get(), IID_IContact, &c), S_OK);
    const struct {
        std::u16string uid;
        HRESULT hr;
    } puts[] = {{u"", E_INVALIDARG},
                {std::u16string(kMaxUid + 1, u'x'), E_INVALIDARG},
                {u"a\nb", E_INVALIDARG},
                {std::u16string(kMaxUid, u'x'), S_OK},
                {u"urn:uuid:Ä/ 1", S_OK}};
    // Refused: empty, one past kMaxUid, or containing a newline. Accepted: exactly kMaxUid, or
    // non-ASCII text with a slash and a space. The last accepted put is the one that is stored.
    for (const auto& p : puts) EXPECT_EQ(c->put_Uid(Bstr(p.uid)), p.hr);
    ASSERT_EQ(c->Save(), S_OK);
    long oid = 0;
    c->get_Oid(&oid);
    Ptr<IPOutlookItemCollection> items;
    Items(olFolderContacts, &items);
    Ptr<IDispatch> again;
    const std::u16string find = u"[Oid] = " + Utf8ToUtf16(std::to_string(oid));
    ASSERT_EQ(items->Find(Bstr(find), again.out()), S_OK);
    Ptr<IContact> c2;
    ASSERT_EQ(As(again.get(), IID_IContact, &c2), S_OK);
    Bstr uid;
    c2->get_Uid(uid.out());
    // The stored uid is the last one put, not the kMaxUid string accepted before it.
    EXPECT_EQ(uid.str(), u"urn:uuid:Ä/ 1");
}

}  // namespace
