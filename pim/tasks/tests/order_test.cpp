// Filtering and sorting the visible list: tables of tasks in, subjects out.
#include <gtest/gtest.h>

#include "pim/tasks/list/task_order.h"

namespace {

using namespace agendo;

// Defaults for a test row: open (Complete 0), normal importance 1, and no date.
struct Task {
    std::u16string subject;
    int complete = 0;
    int importance = 1;
    SYSTEMTIME start = NoDate();
    std::u16string categories;
};

class OrderTest : public ::testing::Test {
protected:
    // Make clears the owning cache first, so each call replaces the earlier rows. The returned
    // list holds raw pointers that stay valid until the next call. The due date copies the start
    // date, so both date sorts see the same dates.
    VisibleList Make(const std::vector<Task>& tasks) {
        cache.clear();
        VisibleList list;
        for (const Task& t : tasks) {
            auto item = std::make_unique<CTaskCacheItem>();
            item->record.Subject = t.subject;
            item->record.Complete = t.complete;
            item->record.Importance = t.importance;
            item->record.StartDate = t.start;
            item->record.DueDate = t.start;
            item->record.Categories = t.categories;
            list.push_back(item.get());
            cache.push_back(std::move(item));
        }
        return list;
    }
    // Subjects are joined with no separator, so an expected order reads as one string, such as
    // "DBace".
    static std::u16string Subjects(const VisibleList& list) {
        std::u16string out;
        for (const CTaskCacheItem* i : list) out += i->record.Subject;
        return out;
    }
    TaskCache cache;
};

TEST_F(OrderTest, StatusSortsMoveTasksToTheFrontInReverse) {
    const std::vector<Task> tasks = {{u"a", 0}, {u"B", -1}, {u"c", 0}, {u"D", -1}, {u"e", 0}};
    VisibleList list = Make(tasks);
    SortTasks(&list, kSortStatus, 1);
    // Completed tasks (-1) come first, in the reverse of their given order: D before B. The open
    // ones keep theirs.
    EXPECT_EQ(Subjects(list), u"DBace");
    SortTasks(&list, kSortStatus, 0);  // the second time: open tasks first
    // Sorting the "DBace" result with 0 gives its exact reverse.
    EXPECT_EQ(Subjects(list), u"ecaDB");
}

TEST_F(OrderTest, PrioritySortPutsHighFirstAndLowLast) {
    const std::vector<Task> tasks = {{u"L1", 0, 0}, {u"H1", 0, 2}, {u"N1", 0, 1}, {u"H2", 0, 2}, {u"L2", 0, 0}};
    VisibleList list = Make(tasks);
    SortTasks(&list, kSortPriority, 1);
    // From the same start, the 0 result is the exact reverse of the 1 result: H2 before H1 when
    // ascending, L2 before L1 when descending.
    EXPECT_EQ(Subjects(list), u"H2H1N1L1L2");
    list = Make(tasks);
    SortTasks(&list, kSortPriority, 0);
    EXPECT_EQ(Subjects(list), u"L2L1N1H1H2");
}

TEST_F(OrderTest, SubjectSortIgnoresCaseAndLooksAtTheFirst59Characters) {
    const std::u16string longA = std::u16string(59, u'x') + u"b";
    const std::u16string longB = std::u16string(59, u'x') + u"a";
    VisibleList list = Make({{u"бета"}, {u"Альфа"}, {u"apple"}, {u"Banana"}});
    SortTasks(&list, kSortSubject, 1);
    // Case is ignored, and the Latin subjects come before the Cyrillic ones.
    EXPECT_EQ(Subjects(list), u"appleBananaАльфабета");
    SortTasks(&list, kSortSubject, 0);
    EXPECT_EQ(Subjects(list), u"бетаАльфаBananaapple");
    list = Make({{longA}, {longB}});
    SortTasks(&list, kSortSubject, 1);
    // Both subjects share their first 59 characters and differ only at the sixtieth. Because they
    // compare equal, longA stays first even though its b follows a.
    EXPECT_EQ(Subjects(list), longA + longB);  // equal keys keep their order
}

// Russian order, as a reader expects it: Ё with Е (after it when the rest is
// the same), both before Ж, never after Я; either case.
TEST_F(OrderTest, SubjectSortPutsYoWithYe) {
    struct Case {
        std::vector<std::u16string> given;
        std::vector<std::u16string> ascending;
    } cases[] = {
        {{u"Ясли", u"Ель", u"Жук", u"Ёлка"}, {u"Ёлка", u"Ель", u"Жук", u"Ясли"}},
        {{u"ёж", u"еж", u"Ежи", u"Ёжик"}, {u"еж", u"ёж", u"Ежи", u"Ёжик"}},
        {{u"щётка", u"счёт", u"семья"}, {u"семья", u"счёт", u"щётка"}},
        {{u"Ёлка", u"Елка"}, {u"Елка", u"Ёлка"}},
    };
    for (const Case& c : cases) {
        std::vector<Task> tasks;
        for (const std::u16string& subject : c.given) tasks.push_back({subject});
        VisibleList list = Make(tasks);
        SortTasks(&list, kSortSubject, 1);
        std::u16string ascending, descending;
        for (const std::u16string& subject : c.ascending) ascending += subject;
        // Each descending result is expected to be the ascending one read backwards.
        for (auto it = c.ascending.rbegin(); it != c.ascending.rend(); ++it) descending += *it;
        EXPECT_EQ(Subjects(list), ascending);
        SortTasks(&list, kSortSubject, 0);
        EXPECT_EQ(Subjects(list), descending);
    }
}

TEST_F(OrderTest, DateSortsPutUndatedTasksFirstBothWays) {
    const std::vector<Task> tasks = {
        {u"2", 0, 1, timeconv::MakeSystemTime(2026, 5, 2, 18)},
        {u"n", 0, 1, NoDate()},
        {u"1", 0, 1, timeconv::MakeSystemTime(2026, 5, 1, 9)},
        {u"o", 0, 1, timeconv::MakeSystemTime(1850, 1, 1)},
    };
    // Make copies the start date into the due date, so both codes must give the same order.
    for (int code : {kSortStart, kSortDue}) {
        VisibleList list = Make(tasks);
        SortTasks(&list, code, 1);
        EXPECT_EQ(Subjects(list), u"no12") << code;  // undated as year 0
        SortTasks(&list, code, 0);
        EXPECT_EQ(Subjects(list), u"n21o") << code;  // 4501 first, then latest
    }
}

TEST_F(OrderTest, EmptyAndSingleListsAndUnknownCodesChangeNothing) {
    // 12345 is not a sort code, and neither is 65537 below. Empty and one-row lists stay as they
    // are for every code.
    for (int code : {kSortStatus, kSortPriority, kSortSubject, kSortStart, kSortDue, 12345}) {
        VisibleList empty;
        SortTasks(&empty, code, 1);
        EXPECT_TRUE(empty.empty());
        VisibleList one = Make({{u"only"}});
        SortTasks(&one, code, 0);
        EXPECT_EQ(Subjects(one), u"only");
    }
    VisibleList list = Make({{u"b"}, {u"a"}});
    SortTasks(&list, 65537, 1);
    // An unknown code leaves even an unsorted pair ("b" before "a") as it was.
    EXPECT_EQ(Subjects(list), u"ba");
}

TEST_F(OrderTest, FiltersKeepWhatTheirCodeLetsThrough) {
    const std::vector<Task> tasks = {
        {u"A", 0, 1, NoDate(), u"Деловые, Личные"}, {u"B", -1, 1, NoDate(), u"Личные"},     {u"C", 0, 1, NoDate(), u""},
        {u"D", -1, 1, NoDate(), u"Деловые"},        {u"E", 0, 1, NoDate(), u"Личные дела"},
    };
    struct Case {
        int code;
        std::u16string category;
        std::u16string kept;
    };
    const Case cases[] = {
        {kFilterAll, u"", u"ABCDE"},         {kFilterOpen, u"", u"ACE"},           {kFilterDone, u"", u"BD"},
        {kFilterCategory, u"Личные", u"AB"}, {kFilterCategory, u"Деловые", u"AD"}, {kFilterCategory, u"", u""},
    };
    for (const Case& c : cases) {
        VisibleList list = Make(tasks);
        FilterTasks(&list, c.code, c.category);
        EXPECT_EQ(Subjects(list), c.kept) << c.code;
    }
}

}  // namespace
