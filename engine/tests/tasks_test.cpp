// Tasks: finding, serialising and running them.
#include <string>
#include <vector>

#include "command_fixture.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/functable.h"
#include "engine/formula/opcodes.h"
#include "engine/edit/tasks.h"
#include "platform/base/endian.h"
#include "engine/model/session.h"

namespace {

// Add returns the index of the new task in the document's task array.
class TaskTest : public CommandTest {
protected:
    TaskArray& Tasks() { return *doc->tasks; }
    int32_t Add(const char16_t* name, const char16_t* text) { return AddTask(Tasks(), name, text); }

    // A block as units.
    static std::vector<uint8_t> Units(std::initializer_list<uint16_t> units) {
        std::vector<uint8_t> out(units.size() * 2);
        size_t i = 0;
        for (uint16_t u : units) le::WriteU16(out.data() + 2 * i++, u);
        return out;
    }
};

// The match is case-blind but whole-name: "Tot" is not found and gives -1. HasWorkbookTasks is
// false for an empty array and false again once every task is global.
TEST_F(TaskTest, FoundByNameIgnoringCase) {
    Add(u"Other", u"");
    Add(u"Total", u"x = 1");
    EXPECT_EQ(FindTask(Tasks(), u"total"), 1);
    EXPECT_EQ(FindTask(Tasks(), u"TOTAL"), 1);
    EXPECT_EQ(FindTask(Tasks(), u"Tot"), -1);
    EXPECT_FALSE(HasWorkbookTasks(TaskArray{}));
    EXPECT_TRUE(HasWorkbookTasks(Tasks()));
    Tasks()[0].global = Tasks()[1].global = 1;
    EXPECT_FALSE(HasWorkbookTasks(Tasks()));
}

// A block has 8 header units (length, kind, six range units) plus the name and text, each ended by
// a NUL. "First" with "x = 1" gives 8 + 2 + 5 + 5 = 20; a menu text adds its characters and its
// NUL, 6 + 1 = 7.
TEST_F(TaskTest, BlocksRoundTripBackToBack) {
    Add(u"First", u"x = 1");
    Add(u"Second", u"y = 2");
    TaskRec& second = Tasks()[1];
    second.menuText = StrDup(u"Run it");
    second.triggerKind = kTriggerTap;
    second.trigger.firstSheet = 1;
    second.trigger.lastSheet = 2;
    second.trigger.range = CellRange{3, 1, 5, 2};
    EXPECT_EQ(TaskBlockLength(Tasks()[0]), 5u + 5u + 10u);
    EXPECT_EQ(TaskBlockLength(second), 6u + 5u + 10u + 7u);

    Tasks()[0].global = second.global = 1;
    // The list is one count unit, here 2, followed by the blocks back to back: 1 + 20 + 28 units,
    // doubled for bytes.
    std::vector<uint8_t> list = WriteGlobalTaskBlockList(Tasks());
    ASSERT_EQ(list.size(), 2 * (1 + 20 + 28u));
    EXPECT_EQ(le::ReadU16(list.data()), 2);
    TaskArray read;
    // The size passed is in units, not bytes; the result is the number of tasks read.
    EXPECT_EQ(ReadTaskBlockList(read, list.data(), list.size() / 2, true), 2);
    ASSERT_EQ(read.size, 2);
    EXPECT_EQ(std::u16string(read[0].name), u"First");
    EXPECT_EQ(read[0].menuText, nullptr);
    EXPECT_EQ(std::u16string(read[1].text), u"y = 2");
    EXPECT_EQ(std::u16string(read[1].menuText), u"Run it");
    EXPECT_EQ(read[1].triggerKind, uint32_t(kTriggerTap));
    EXPECT_EQ(read[1].trigger.firstSheet, 1);
    EXPECT_EQ(read[1].trigger.lastSheet, 2);
    EXPECT_TRUE(RangesEqual(read[1].trigger.range, CellRange{3, 1, 5, 2}));
    EXPECT_EQ(read[1].global, 1u);
    for (int32_t i = 0; i < read.size; ++i) FreeTaskRec(read[i], true);
    ArrayFree(read);
}

// With kTaskBlockMaxUnits - kTaskBlockMinUnits - 1 text units and a one-unit name, the block is
// exactly kTaskBlockMaxUnits long. Three more units in "Big" push it past the limit:
// WriteTaskBlock writes nothing and returns 0, and the buffer's first byte keeps its 0xAB fill.
TEST_F(TaskTest, TaskTooLongForABlockIsLeftOutOfTheList) {
    // Name "N" and a text that fills the 16-bit length exactly; one unit more
    // and the length word would wrap.
    const std::u16string fits(kTaskBlockMaxUnits - kTaskBlockMinUnits - 1, u'x');
    Add(u"N", fits.c_str());
    Add(u"Big", (fits + u"yyy").c_str());
    Add(u"After", u"z = 3");
    for (int32_t i = 0; i < Tasks().size; ++i) Tasks()[i].global = 1;
    EXPECT_EQ(TaskBlockLength(Tasks()[0]), kTaskBlockMaxUnits);
    std::vector<uint8_t> block(2 * TaskBlockLength(Tasks()[1]), 0xAB);
    EXPECT_EQ(WriteTaskBlock(Tasks()[1], block.data()), 0u);
    EXPECT_EQ(block[0], 0xAB);

    // The list skips "Big" and holds only the full-length block and the 20-unit "After" block.
    std::vector<uint8_t> list = WriteGlobalTaskBlockList(Tasks());
    EXPECT_EQ(list.size(), 2 * (1 + kTaskBlockMaxUnits + 20u));
    TaskArray read;
    EXPECT_EQ(ReadTaskBlockList(read, list.data(), list.size() / 2, true), 2);
    ASSERT_EQ(read.size, 2);
    EXPECT_EQ(std::u16string(read[0].text), fits);
    EXPECT_EQ(std::u16string(read[1].name), u"After");
    EXPECT_EQ(std::u16string(read[1].text), u"z = 3");
    for (int32_t i = 0; i < read.size; ++i) FreeTaskRec(read[i], true);
    ArrayFree(read);
}

TEST_F(TaskTest, MalformedBlocksStopTheList) {
    // Header units: length, kind, six range units; then "a", NUL, "b", NUL.
    const struct {
        const char* what;
        std::vector<uint8_t> block;
        size_t units;  // available
    } cases[] = {
        {"length 0", Units({0, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 'b', 0}), 12},
        {"length below 10", Units({9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 12},
        {"longer than what is left", Units({200, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 'b', 0}), 12},
        {"no NUL after the name", Units({10, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'}), 10},
        {"no NUL after the text", Units({11, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 'b', 0}), 11},
        {"menu text without its NUL", Units({13, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 'b', 0, 'm'}), 13},
        {"fewer units than a header", Units({10, 0, 0}), 3},
    };
    // A bad block gives 0 and leaves the name null. As the first of a list that claims 3 blocks,
    // it ends the reading with none appended.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TaskRec task;
        TaskRecInit(task);
        EXPECT_EQ(ReadTaskBlock(task, c.block.data(), c.units), 0u);
        EXPECT_EQ(task.name, nullptr);
        // In a list the bad block ends the reading; nothing is appended.
        std::vector<uint8_t> list = Units({3});
        list.insert(list.end(), c.block.begin(), c.block.begin() + ptrdiff_t(2 * c.units));
        TaskArray read;
        EXPECT_EQ(ReadTaskBlockList(read, list.data(), list.size() / 2, true), 0);
        ArrayFree(read);
    }
    // The smallest good block: empty name and text.
    std::vector<uint8_t> good = Units({10, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    TaskRec task;
    TaskRecInit(task);
    EXPECT_EQ(ReadTaskBlock(task, good.data(), 10), 10u);
    EXPECT_EQ(task.triggerKind, 1u);
    FreeTaskRec(task, true);
}

// The third CellPos field selects the sheet: the range alone matches any sheet, but once
// firstSheet and lastSheet are 1, only sheet 1 matches. A nonzero reserved field makes the trigger
// match nothing, even at 0,0.
TEST_F(TaskTest, TriggerRanges) {
    SheetRange any;
    any.range = CellRange{0, 0, 4, 1};
    EXPECT_TRUE(CellInTrigger(any, CellPos{2, 1, 2}));
    EXPECT_FALSE(CellInTrigger(any, CellPos{5, 1, 0}));
    SheetRange second = any;
    second.firstSheet = second.lastSheet = 1;
    EXPECT_TRUE(CellInTrigger(second, CellPos{2, 1, 1}));
    EXPECT_FALSE(CellInTrigger(second, CellPos{2, 1, 0}));
    SheetRange flagged = any;
    flagged.reserved = 1;
    EXPECT_FALSE(CellInTrigger(flagged, CellPos{0, 0, 0}));
}

// Runs of tasks seen through op 40's hook: a task whose text is the name of
// another task runs that task through it.
std::vector<int32_t> g_started;
// Stands in for the task runner: it records the started index and marks the document changed, so
// the tests can see what a run does to the undo history.
void RecordStart(int32_t index) {
    g_started.push_back(index);
    if (WorkbookDoc* d = CurrentSession().document) d->changed = 1;
}

class TaskRunTest : public TaskTest {
protected:
    // The real runner is saved here and put back in TearDown, so later tests run tasks for real.
    void SetUp() override {
        TaskTest::SetUp();
        runner_ = ExecTaskByIndexHook;
        ExecTaskByIndexHook = RecordStart;
        g_started.clear();
    }
    void TearDown() override {
        ExecTaskByIndexHook = runner_;
        TaskTest::TearDown();
    }
    void (*runner_)(int32_t) = nullptr;
};

// Both tasks cover the cell, but only the first covering one runs. Its text names Target, index 0,
// which starts through the hook. With the last argument false, or a column outside the range, no
// task runs.
TEST_F(TaskRunTest, FirstCoveringTaskRunsOnTap) {
    Add(u"Target", u"");
    for (int i = 0; i < 2; ++i) {
        int32_t n = Add(i == 0 ? u"One" : u"Two", u"Target");
        Tasks()[n].triggerKind = kTriggerTap;
        Tasks()[n].trigger.range = CellRange{0, 0, 9, 9};
    }
    EXPECT_TRUE(RunCellTriggerTask(Tasks(), 2, 2, true));
    EXPECT_EQ(g_started, std::vector<int32_t>{0});  // One ran Target once; Two did not run
    EXPECT_FALSE(RunCellTriggerTask(Tasks(), 2, 2, false));
    EXPECT_FALSE(RunCellTriggerTask(Tasks(), 20, 2, true));
}

// Quiet leaves the document unchanged, so the history stays. Busy starts Quiet through the hook,
// which marks a change. That run clears the history, resets the changed flag, updates the command
// UI once and leaves no variables behind.
TEST_F(TaskRunTest, ChangedDocumentClearsTheUndoHistory) {
    Type("A1", u"1");
    ASSERT_EQ(History().entries.size, 1);
    doc->changed = 0;
    Add(u"Quiet", u"x = 1");
    ExecTaskByIndex(Tasks(), 0);
    EXPECT_EQ(History().entries.size, 1);
    Add(u"Busy", u"Quiet");  // runs through the hook, which marks a change
    ExecTaskByIndex(Tasks(), 1);
    EXPECT_EQ(History().entries.size, 0);
    EXPECT_EQ(doc->changed, 0u);
    EXPECT_EQ(host.commandUIUpdates, 1);
    EXPECT_EQ(doc->variables->size, 0);
}

// A compile error stays pending for the caller. CheckTaskSyntax gives -1 for valid text and 7 for
// "x = 1 +". An index past the end runs nothing.
TEST_F(TaskRunTest, CompileErrorsStayForTheCaller) {
    Add(u"Broken", u"x = (1");
    ClearAppError();
    ExecTaskByIndex(Tasks(), 0);
    EXPECT_NE(AppErrorPending(), 0);
    ClearAppError();
    EXPECT_EQ(CheckTaskSyntax(u"x = 1 +"), 7);
    EXPECT_NE(AppErrorPending(), 0);
    ClearAppError();
    EXPECT_EQ(CheckTaskSyntax(u"x = 1"), -1);
    EXPECT_EQ(doc->variables->size, 0);
    ExecTaskByIndex(Tasks(), 5);  // outside the list: nothing
}

// The host is asked only once per workbook about tasks from a file. After a "no", both runs are
// skipped without an error, while the user's own tasks run without a question.
TEST_F(TaskRunTest, TasksOfAnOpenedFileAskOnce) {
    Add(u"Target", u"");
    int32_t n = Add(u"FromFile", u"Target");
    Tasks()[n].origin = kTaskFromFile;
    int32_t own = Add(u"Own", u"Target");

    host.fileTaskAnswer = false;
    ExecTaskByIndex(Tasks(), n);
    ExecTaskByIndex(Tasks(), n);
    EXPECT_EQ(host.fileTaskQuestions, 1);
    EXPECT_TRUE(g_started.empty());
    EXPECT_EQ(AppErrorPending(), 0);
    ExecTaskByIndex(Tasks(), own);  // the user's own tasks run without asking
    EXPECT_EQ(g_started.size(), 1u);

    // The next workbook asks again.
    FreshWorkbook(1);
    Add(u"Target", u"");
    n = Add(u"FromFile", u"Target");
    Tasks()[n].origin = kTaskFromFile;
    host.fileTaskAnswer = true;
    g_started.clear();
    ExecTaskByIndex(Tasks(), n);
    ExecTaskByIndex(Tasks(), n);
    EXPECT_EQ(host.fileTaskQuestions, 2);
    EXPECT_EQ(g_started.size(), 2u);
}

// Return and FileTaskRunning, seen through two task functions installed for
// the test: Return ends its task and every task that started it; Probe counts
// the runs that see a task of the opened file under way.
int g_probes = 0;
int g_fileProbes = 0;

// Return calls EvalEndTaskRun, and the SheetsCount probe counts how many of its runs see a file
// task under way.
class TaskFunctionRunTest : public TaskTest {
protected:
    void SetUp() override {
        TaskTest::SetUp();
        g_probes = g_fileProbes = 0;
        host.fileTaskAnswer = true;
        SetTaskFunctionHandler(kFnReturn, [] { EvalEndTaskRun(); });
        // Any task function will do as the probe; it pushes its one result.
        SetTaskFunctionHandler(kFnSheetsCount, [] {
            ++g_probes;
            g_fileProbes += FileTaskRunning() ? 1 : 0;
            EvalPushNumber(0);
        });
    }
    void TearDown() override {
        SetTaskFunctionHandler(kFnReturn, nullptr);
        SetTaskFunctionHandler(kFnSheetsCount, nullptr);
        TaskTest::TearDown();
    }
};

// Outer starts Middle, Middle starts Inner, and Inner's Return ends all three after the first
// probe, with the run state back at zero. Running Middle alone gives one more probe for the same
// reason, while Plain probes twice: 2 + 2 = 4.
TEST_F(TaskFunctionRunTest, ReturnEndsTheTaskAndTheTasksThatStartedIt) {
    Add(u"Inner", u"SheetsCount() Return() SheetsCount()");
    Add(u"Middle", u"Inner SheetsCount()");
    Add(u"Outer", u"Middle SheetsCount()");
    ExecTaskByIndex(Tasks(), 2);
    EXPECT_EQ(g_probes, 1);
    EXPECT_EQ(TheEvalState().taskReturn, 0u);
    EXPECT_EQ(TheEvalState().taskDepth, 0);
    EXPECT_EQ(EvalDepth(), 0);
    // The next run is whole again.
    ExecTaskByIndex(Tasks(), 1);
    EXPECT_EQ(g_probes, 2);
    Add(u"Plain", u"SheetsCount() SheetsCount()");
    ExecTaskByIndex(Tasks(), 3);
    EXPECT_EQ(g_probes, 4);
}

// Own alone sees no file task. FromFile's run makes both probes, Own's and its own, see one: 2.
// Started by Caller, they do so again: 4. That makes 5 probes in all, and none still running
// afterwards.
TEST_F(TaskFunctionRunTest, AFileTaskCountsForTheTasksItStartsAndThatStartIt) {
    Add(u"Own", u"SheetsCount()");
    const int32_t file = Add(u"FromFile", u"Own SheetsCount()");
    Tasks()[file].origin = kTaskFromFile;
    Add(u"Caller", u"FromFile");
    ExecTaskByIndex(Tasks(), 0);
    EXPECT_EQ(g_fileProbes, 0);
    ExecTaskByIndex(Tasks(), file);
    EXPECT_EQ(g_fileProbes, 2);
    ExecTaskByIndex(Tasks(), 2);
    EXPECT_EQ(g_fileProbes, 4);
    EXPECT_FALSE(FileTaskRunning());
    EXPECT_EQ(g_probes, 5);
}

// With the real runner, a task naming itself starts itself until the nesting bound stops it, and
// depth, stack and variables end at zero.
TEST_F(TaskTest, TasksStartingThemselvesStopAtTheNestingBound) {
    // A task that runs itself, through the real runner.
    Add(u"Again", u"Again");
    ExecTaskByIndex(Tasks(), 0);
    EXPECT_EQ(TheEvalState().taskDepth, 0);
    EXPECT_EQ(EvalDepth(), 0);
    EXPECT_EQ(doc->variables->size, 0);
}

}  // namespace
