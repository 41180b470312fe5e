// The task store on a throw-away device: each failure shows its own text and
// only that one, values survive a save and a load, reminders need a due date,
// unknown ids do nothing, and the store's first-occurrence probe leaves no
// task behind.
#include <gtest/gtest.h>

#include "pim/common/item_find.h"
#include "pim/tasks/store/task_store.h"
#include "platform/kernel/fault.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/user/testhooks.h"
#include "tools/store-seed/seed.h"

namespace {

using agendo::CTaskStore;
using agendo::CurrentTask;

// SetUp sets the user interface language so message boxes carry the Russian texts the cases
// compare against. It also clears armed faults, installs the hooks that record message boxes, and
// resets the shared current task. Each test runs on its own temporary device.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests read the Russian texts, whatever language a fresh device has.
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1049), ERROR_SUCCESS);
        fault::Clear();
        user::testhooks::Install();
        agendo::ResetCurrentTask();
    }
    void TearDown() override {
        // The store is destroyed first, while the hooks are still installed, and faults are
        // cleared last so the next test starts with none armed.
        store.reset();
        user::testhooks::Uninstall();
        fault::Clear();
    }
    void Open() {
        // The store works on this fixture's context and cache; the callback only counts reloads so
        // tests can check how often the store reloaded.
        store = std::make_unique<CTaskStore>(nullptr, &context, &cache, [this] { ++reloads; });
    }
    // Parses and applies a fixture, returning the object ids the apply step reports, in the order
    // it reports them.
    std::vector<long> Seed(const std::string& fixture) {
        std::vector<seed::Line> lines;
        std::string error;
        EXPECT_TRUE(seed::ParseFixture(fixture, &lines, &error)) << error;
        std::vector<long> oids;
        EXPECT_TRUE(seed::Apply(lines, &error, [&](long oid) { oids.push_back(oid); })) << error;
        return oids;
    }
    // Texts of the message boxes recorded since the last ClearCalls.
    std::vector<std::u16string> Boxes() { return user::testhooks::CallTexts("messagebox"); }
    // Reloads first so the count reflects the store and not a cache left stale by the last call.
    size_t Count() {
        store->ReloadAll();
        return cache.size();
    }
    // Resets the current task so only the subject is set, creates it, then finds its id by subject
    // in the cache. Returns 0 when no cached item has that subject, so subjects must be unique
    // within a test.
    CEOID NewTask(const std::u16string& subject) {
        agendo::ResetCurrentTask();
        CurrentTask().Subject = subject;
        EXPECT_TRUE(store->CreateTask());
        for (const auto& item : cache)
            if (item->record.Subject == subject) return item->oid;
        return 0;
    }

    device::ScopedTempDevice dev;
    agendo::StoreContext context{u"\\Windows\\Alarm2.wav"};
    agendo::TaskCache cache;
    int reloads = 0;
    std::unique_ptr<CTaskStore> store;
};

// For each failure point the fault is armed before Open and cleared right after it. Exactly one
// message box with that step's own text must appear, and the store must stay closed. The later
// calls run with no fault armed and must still find the store unusable.
TEST_F(StoreTest, EachOpeningFailureShowsItsTextOnly) {
    struct Case {
        const char* point;
        int nth;
        std::u16string text;
    };
    // The object model counts its calls: 1 makes the application, 2 logs
    // on, 3 takes the tasks folder.
    const Case cases[] = {
        {"module-load", 0, u"Ошибка регистрации библиотек"}, {"com-init", 0, u"Ошибка вызова CoInitializeEx"},
        {"poom", 1, u"Ошибка вызова CoCreateInstance"},      {"poom", 2, u"Ошибка открытия объекта приложения."},
        {"poom", 3, u"Ошибка получения папки Дел."},
    };
    for (const Case& c : cases) {
        fault::Clear();
        fault::Arm(c.point, c.nth);
        user::testhooks::ClearCalls();
        Open();
        fault::Clear();
        EXPECT_FALSE(store->IsOpen()) << c.point << c.nth;
        EXPECT_EQ(Boxes(), std::vector<std::u16string>{c.text}) << c.point << c.nth;
        // An unusable store touches nothing.
        EXPECT_FALSE(store->SaveTask(1));
        // A closed store reports success on reload but fills nothing.
        EXPECT_TRUE(store->ReloadAll());
        EXPECT_TRUE(cache.empty());
        store.reset();
    }
}

TEST_F(StoreTest, EachWriteFailureShowsItsTextOnly) {
    Open();
    ASSERT_TRUE(store->IsOpen());
    // One task exists before the faults, so each failing save or delete has a real id to act on.
    const CEOID oid = NewTask(u"Kept");
    ASSERT_NE(oid, 0u);
    struct Case {
        const char* point;
        int nth;
        std::function<BOOL()> run;
        std::u16string text;
    };
    const Case cases[] = {
        {"poom", 1, [&] { return store->CreateTask(); }, u"Невозможно создать дело!"},
        {"write", 0, [&] { return store->CreateTask(); }, u"Невозможно сохранить дел"},
        {"write", 0, [&] { return store->SaveTask(oid); }, u"Невозможно сохранить де"},
        {"write", 0, [&] { return store->DeleteTask(oid); }, u"Невозможно удалить дело"},
    };
    // Each case arms a fault for one call only and expects a false result and exactly one box.
    // After all cases the single task is still there and found, so no failure left a partial
    // change behind.
    for (const Case& c : cases) {
        user::testhooks::ClearCalls();
        fault::Arm(c.point, c.nth);
        EXPECT_FALSE(c.run()) << c.point;
        fault::Clear();
        EXPECT_EQ(Boxes(), std::vector<std::u16string>{c.text}) << c.point;
    }
    EXPECT_EQ(Count(), 1u);
    EXPECT_TRUE(store->FindTask(oid));
}

TEST_F(StoreTest, ValuesSurviveASaveAndALoad) {
    Open();
    agendo::ResetCurrentTask();
    auto& t = CurrentTask();
    t.Subject = u"Отчёт ✓";
    t.Categories = u"Деловые, Личные";
    t.Body = u"Line one\r\nЛиния ✓";
    t.Importance = 2;
    t.Sensitivity = 2;
    t.Complete = -1;
    t.DueDate = timeconv::MakeSystemTime(2026, 3, 17, 12);
    // CreateTask reloads the cache once through the callback, so the new task is cache entry 0.
    ASSERT_TRUE(store->CreateTask());
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(reloads, 1);
    const CEOID oid = cache[0]->oid;
    agendo::ResetCurrentTask();
    ASSERT_TRUE(store->LoadTask(oid));
    EXPECT_EQ(t.Subject, u"Отчёт ✓");
    EXPECT_EQ(t.Categories, u"Деловые, Личные");
    EXPECT_EQ(t.Body, u"Line one\r\nЛиния ✓");
    EXPECT_EQ(t.Importance, 2);
    EXPECT_EQ(t.Sensitivity, 2);
    // A completed value of -1 is only required to come back non-zero.
    EXPECT_NE(t.Complete, 0);
    EXPECT_EQ(t.DueDate.wYear, 2026);
    EXPECT_EQ(t.DueDate.wDay, 17);
    // No start date was given: the no-date value survives.
    EXPECT_EQ(t.StartDate.wYear, 4501);
    EXPECT_FALSE(agendo::IsShownDate(t.StartDate));
    // The cache holds the same values, without the notes.
    EXPECT_EQ(cache[0]->record.Subject, u"Отчёт ✓");
    EXPECT_TRUE(cache[0]->record.Body.empty());
}

TEST_F(StoreTest, AReminderWithoutADueDateIsSavedWithoutTimeSoundAndOptions) {
    Open();
    struct Case {
        SYSTEMTIME due;
        bool reminderWritten;
    };
    // Month 13 makes the due date invalid. The reminder fields are set in both cases; only the
    // task with the valid due date may keep them.
    SYSTEMTIME bad = timeconv::MakeSystemTime(2026, 1, 1);
    bad.wMonth = 13;
    const Case cases[] = {{bad, false}, {timeconv::MakeSystemTime(2026, 5, 1, 9), true}};
    for (const Case& c : cases) {
        agendo::ResetCurrentTask();
        CurrentTask().Subject = c.reminderWritten ? u"with" : u"without";
        CurrentTask().ReminderSet = 1;
        CurrentTask().DueDate = c.due;
        CurrentTask().ReminderTime = timeconv::MakeSystemTime(2026, 4, 30, 8);
        // Each create reloads the cache, so after the loop the cache holds both tasks, told apart
        // by subject.
        ASSERT_TRUE(store->CreateTask());
    }
    // Read back through the object model itself.
    pim::PoomSession session;
    const pim::FolderRequest tasks[] = {{olFolderTasks, true, true}};
    ASSERT_TRUE(session.Open(nullptr, {}, tasks));
    // With no due date, the reminder time must be the object model's no-date value, the options
    // must not be 28, and the sound must be empty. The task with a due date must have all three.
    for (const auto& item : cache) {
        ITask* task = pim::FindItemAs<ITask>(session.Items(0), item->oid, IID_ITask);
        ASSERT_NE(task, nullptr);
        const bool with = item->record.Subject == u"with";
        DATE reminder = 0;
        task->get_ReminderTime(&reminder);
        long options = 0;
        task->get_ReminderOptions(&options);
        BSTR sound = nullptr;
        task->get_ReminderSoundFile(&sound);
        EXPECT_EQ(reminder == poom::NoDate(), !with) << with;
        EXPECT_EQ(options == 28, with) << with;
        EXPECT_EQ(sound && SysStringLen(sound) > 0, with) << with;
        // The BSTR and the task interface from the lookup are released on every pass.
        SysFreeString(sound);
        task->Release();
    }
}

// An id 1000 past the only task's id matches no task. All four calls must return false with no
// message box, and the store must still hold its task. Deleting the real id then empties it.
TEST_F(StoreTest, UnknownIdsSaveAndDeleteNothingSilently) {
    Open();
    const CEOID oid = NewTask(u"Only");
    user::testhooks::ClearCalls();
    EXPECT_FALSE(store->SaveTask(oid + 1000));
    EXPECT_FALSE(store->DeleteTask(oid + 1000));
    EXPECT_FALSE(store->LoadTask(oid + 1000));
    EXPECT_FALSE(store->FindTask(oid + 1000));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Count(), 1u);
    EXPECT_TRUE(store->DeleteTask(oid));
    EXPECT_EQ(Count(), 0u);
}

TEST_F(StoreTest, TheFirstOccurrenceProbeLeavesTheCountUnchanged) {
    Open();
    const CEOID oid = NewTask(u"Weekly");
    const size_t before = Count();
    auto& t = CurrentTask();
    // The pattern is set on the current task in memory only: weekly on Monday, with start, due and
    // pattern start on a Wednesday.
    t.IsRecurring = 1;
    t.RecurrenceType = olRecursWeekly;
    t.Interval = 1;
    t.DayOfWeekMask = 2;  // Monday
    t.NoEndDate = 1;
    t.StartDate = timeconv::MakeSystemTime(2026, 3, 4);  // a Wednesday
    t.DueDate = timeconv::MakeSystemTime(2026, 3, 4);
    t.PatternStartDate = timeconv::MakeSystemTime(2026, 3, 4);
    // Computing the dates must fill in a shown start date without adding a task to the store or
    // removing the original one.
    store->ComputeRecurrenceDates(oid);
    EXPECT_EQ(Count(), before);
    EXPECT_TRUE(store->FindTask(oid));
    EXPECT_TRUE(agendo::IsShownDate(t.StartDate));
    store->ComputeRecurrenceDates(oid + 1000);  // gone: nothing
    EXPECT_EQ(Count(), before);
}

TEST_F(StoreTest, AnEditedPatternIsWrittenAndReadBack) {
    Open();
    const CEOID oid = NewTask(u"Monthly");
    ASSERT_TRUE(store->LoadTask(oid));
    auto& t = CurrentTask();
    t.IsRecurring = 1;
    t.RecurrenceType = olRecursMonthly;
    t.Interval = 2;
    t.DayOfMonth = 15;
    t.NoEndDate = 1;
    t.StartDate = timeconv::MakeSystemTime(2026, 3, 15);
    t.PatternStartDate = timeconv::MakeSystemTime(2026, 3, 15);
    // The flag makes SaveTask write the edited pattern. It is cleared right after, so the later
    // save writes the pattern only because of removeRecurrence.
    context.recurrenceEdited = true;
    ASSERT_TRUE(store->SaveTask(oid));
    context.recurrenceEdited = false;
    agendo::ResetCurrentTask();
    ASSERT_TRUE(store->LoadTask(oid));
    EXPECT_NE(t.IsRecurring, 0);
    EXPECT_EQ(t.RecurrenceType, olRecursMonthly);
    EXPECT_EQ(t.Interval, 2);
    EXPECT_EQ(t.DayOfMonth, 15);

    // With removeRecurrence set, the save drops the pattern, and the reload shows the task as not
    // recurring.
    context.removeRecurrence = true;
    ASSERT_TRUE(store->SaveTask(oid));
    context.removeRecurrence = false;
    ASSERT_TRUE(store->LoadTask(oid));
    EXPECT_EQ(t.IsRecurring, 0);
}

TEST_F(StoreTest, NotesComeFromInkRunsOrWholeFromThePlainBody) {
    // The first task carries ink data and no body; its notes must come out as the expected text
    // with tab and line breaks. The second has a plain body, which must come back whole. The ids
    // are in fixture order.
    const std::vector<long> oids = Seed(
        "task Subject=Inked Ink=414270776900ffff01e60a00416263c40444c400e60a00e5070045c4004200\n"
        "task Subject=Plain Body=\"Ёж ✓\"\n");
    Open();
    ASSERT_TRUE(store->LoadTask(CEOID(oids[0])));
    EXPECT_EQ(CurrentTask().Body, u"Abc\tD\r\nE\r\n");
    ASSERT_TRUE(store->LoadTask(CEOID(oids[1])));
    EXPECT_EQ(CurrentTask().Body, u"Ёж ✓");
}

// ReloadAll calls the reload callback even when the store holds no tasks.
TEST_F(StoreTest, AnEmptyStoreReloadsToNothing) {
    Open();
    EXPECT_TRUE(store->ReloadAll());
    EXPECT_TRUE(cache.empty());
    EXPECT_EQ(reloads, 1);
}

}  // namespace
