/*
 * Checks the shared function table row by row against the rules its callers depend on: each row's
 * id equals its index, the kind predicates agree with the row's kind, and names, categories,
 * strings and handler slots follow that kind. The first kFirstAddedFunction rows are frozen, so
 * their names and argument counts are compared against literal arrays in id order. Further tests
 * cover name lookup, the volatile set, call checks, the engine strings the rows point to, and
 * handlers installed from outside the table. The handler checks need InstallCommandHandlers or
 * SetTaskFunctionHandler to have run before FunctionHandlerFor is asked.
 */
#include <iterator>
#include <set>
#include <string>

#include "engine/edit/commands.h"
#include "engine/formula/functable.h"
#include "engine/model/strings.h"
#include "platform/base/text.h"
#include <gtest/gtest.h>

TEST(FunctionTableTest, KindsAndNames) {
    // Runs before the loop because the internal-command rows hold no handler of their own, and
    // FunctionHandlerFor can only return one once the commands are installed.
    InstallCommandHandlers();
    int worksheet = 0, task = 0, command = 0;
    // The per-kind counters are lower bounds, so new rows may be appended, but losing rows of any
    // kind below its count fails.
    for (int id = 0; id < kFunctionCount; ++id) {
        const FunctionEntry& e = FunctionTable[id];
        EXPECT_EQ(e.id, id);
        EXPECT_LE(e.minArgs, e.maxArgs) << id;
        // Each predicate must match the row's kind, which makes exactly one of the three true for
        // every id in range.
        EXPECT_EQ(IsWorksheetFunction(id), e.kind == FunctionKind::WorksheetFunction) << id;
        EXPECT_EQ(IsInternalCommand(id), e.kind == FunctionKind::InternalCommand) << id;
        EXPECT_EQ(IsTaskFunction(id), e.kind == FunctionKind::TaskFunction) << id;
        switch (e.kind) {
            case FunctionKind::WorksheetFunction:
                ASSERT_NE(e.name, nullptr) << id;
                // Worksheet categories run from 2 to 9, while internal commands and task functions
                // both use 10.
                EXPECT_GE(e.category, 2);
                EXPECT_LE(e.category, 9);
                EXPECT_NE(e.handler, nullptr) << id;  // every worksheet function is built
                ++worksheet;
                break;
            case FunctionKind::InternalCommand:
                // Internal commands have no name, a single fixed argument count, and no help or
                // description string.
                EXPECT_EQ(e.name, nullptr) << id;
                EXPECT_EQ(e.minArgs, e.maxArgs) << id;
                EXPECT_EQ(e.category, 10);
                EXPECT_EQ(e.argHelp, 0);
                EXPECT_EQ(e.description, 0);
                // The internal commands are installed from above the evaluator.
                EXPECT_EQ(e.handler, nullptr) << id;
                EXPECT_NE(FunctionHandlerFor(id), nullptr) << id;
                ++command;
                break;
            case FunctionKind::TaskFunction:
                // Task functions need a name, but their handler slot is not checked here; the last
                // test shows handlers being installed for them.
                ASSERT_NE(e.name, nullptr) << id;
                EXPECT_EQ(e.category, 10);
                ++task;
                break;
        }
    }
    EXPECT_GE(command, 29);
    EXPECT_GE(worksheet, 128);
    EXPECT_GE(task, 42);
    // Ids just outside the table, in either direction, give null rather than a row, and
    // kFunctionCount is not a worksheet function.
    EXPECT_EQ(FunctionEntryAt(kFunctionCount), nullptr);
    EXPECT_EQ(FunctionEntryAt(-1), nullptr);
    EXPECT_FALSE(IsWorksheetFunction(kFunctionCount));
}

// Files, the clipboard and undo programs hold these ids: every row of the
// first table keeps its id, kind, name and counts.
TEST(FunctionTableTest, TheFirstRowsKeepTheirIds) {
    // Indexed by id. Counting the entries, Abs through Column fill ids 0 to 127, the 29 nullptrs
    // are the nameless internal commands at 128 to 156, and Chart through IBrowser are the task
    // functions at 157 to 198.
    const char16_t* const names[] = {
        u"Abs",
        u"Count",
        u"CountA",
        u"Sum",
        u"Product",
        u"Average",
        u"Max",
        u"Min",
        u"Sin",
        u"Cos",
        u"Tan",
        u"Atan",
        u"Asin",
        u"Acos",
        u"Pi",
        u"Ln",
        u"Log10",
        u"Sign",
        u"And",
        u"Or",
        u"Not",
        u"Ceiling",
        u"Sqrt",
        u"Exp",
        u"Int",
        u"Round",
        u"Fv",
        u"Pmt",
        u"IPmt",
        u"Nper",
        u"PPmt",
        u"Rate",
        u"Pv",
        u"Var",
        u"VarP",
        u"Stdev",
        u"StdevP",
        u"If",
        u"Len",
        u"Left",
        u"Right",
        u"Exact",
        u"IsBlank",
        u"IsError",
        u"IsLogical",
        u"IsNumber",
        u"IsText",
        u"Date",
        u"Time",
        u"Day",
        u"Month",
        u"Year",
        u"Weekday",
        u"Hour",
        u"Minute",
        u"Second",
        u"Sinh",
        u"Cosh",
        u"Tanh",
        u"Radians",
        u"Degrees",
        u"Log",
        u"Floor",
        u"Trunc",
        u"Asinh",
        u"Acosh",
        u"Atanh",
        u"Fact",
        u"Permut",
        u"Combin",
        u"Lower",
        u"Upper",
        u"Replace",
        u"Code",
        u"Char",
        u"IsErr",
        u"IsNA",
        u"IsNonText",
        u"IsRef",
        u"NA",
        u"Value",
        u"Mid",
        u"Rand",
        u"Atan2",
        u"Npv",
        u"RoundUp",
        u"RoundDown",
        u"Even",
        u"Odd",
        u"Mod",
        u"Find",
        u"Substitute",
        u"Rept",
        u"Proper",
        u"Syd",
        u"Sln",
        u"Ddb",
        u"Irr",
        u"Now",
        u"Today",
        u"VLookup",
        u"HLookup",
        u"Power",
        u"Countblank",
        u"Columns",
        u"Rows",
        u"Match",
        u"N",
        u"T",
        u"Datevalue",
        u"Timevalue",
        u"Dsum",
        u"Dcount",
        u"Daverage",
        u"Dmin",
        u"Dmax",
        u"Dcounta",
        u"Dproduct",
        u"Dstdev",
        u"Dvar",
        u"Dstdevp",
        u"Dvarp",
        u"Dget",
        u"Sumif",
        u"Countif",
        u"Index",
        u"Row",
        u"Column",
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        u"Chart",
        u"Zoom",
        u"Sel",
        u"MsgBox",
        u"YesNoBox",
        u"Sort",
        u"Set",
        u"CellRef",
        u"RangeRef",
        u"ActiveCell",
        u"SheetsCount",
        u"ActiveSheet",
        u"FreezeTitles",
        u"FindDialog",
        u"LastRow",
        u"LastCol",
        u"RowHide",
        u"ColHide",
        u"RowHeight",
        u"ColWidth",
        u"Modified",
        u"InsertCells",
        u"DeleteCells",
        u"Clear",
        u"InputBox",
        u"ListBox",
        u"Return",
        u"FullScreen",
        u"Filter",
        u"FormatPainter",
        u"SheetName",
        u"TopLeftCell",
        u"PlaySound",
        u"ShowPicture",
        u"FileBox",
        u"RunApp",
        u"ListBox2",
        u"ClearFormat",
        u"CellTask",
        u"Copy",
        u"Paste",
        u"IBrowser",
    };
    // Argument counts, min * 100 + max, of ids 0 to 198.
    const int counts[] = {
        101, 130,  130, 130, 130, 130, 130, 130, 101, 101, 101, 101, 101, 101, 0,   101, 101, 101, 130, 130,
        101, 202,  101, 101, 101, 202, 305, 305, 406, 305, 406, 306, 305, 130, 130, 130, 130, 203, 101, 102,
        102, 202,  101, 101, 101, 101, 101, 303, 303, 101, 101, 101, 102, 101, 101, 101, 101, 101, 101, 101,
        101, 102,  202, 102, 101, 101, 101, 101, 202, 202, 101, 101, 404, 101, 101, 101, 101, 101, 101, 0,
        101, 303,  0,   202, 230, 202, 202, 101, 101, 202, 203, 304, 202, 101, 404, 303, 405, 102, 0,   0,
        304, 304,  202, 101, 101, 101, 203, 101, 101, 101, 101, 303, 303, 303, 303, 303, 303, 303, 303, 303,
        303, 303,  303, 203, 202, 304, 1,   1,   404, 101, 404, 202, 202, 202, 202, 101, 101, 101, 404, 404,
        404, 4040, 0,   808, 0,   0,   0,   0,   101, 0,   0,   0,   0,   101, 101, 606, 202, 11,  1,   1,
        101, 101,  109, 202, 203, 405, 0,   0,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   101, 101,
        0,   101,  202, 0,   1,   101, 101, 101, 1,   1,   102, 102, 102, 230, 0,   203, 0,   4,   102,
    };
    // Both arrays must have exactly kFirstAddedFunction entries at compile time, so a row inserted
    // into or dropped from the frozen range breaks the build instead of shifting every id after
    // it.
    static_assert(std::size(names) == kFirstAddedFunction && std::size(counts) == kFirstAddedFunction);
    // The table may grow past the frozen rows but never end before them.
    ASSERT_GE(kFunctionCount, kFirstAddedFunction);
    for (int id = 0; id < kFirstAddedFunction; ++id) {
        const FunctionEntry& e = FunctionTable[id];
        // In the frozen range the kind follows only from which band, bounded by
        // kFirstInternalCommand and kFirstTaskFunction, the id falls in.
        const FunctionKind kind = id < kFirstInternalCommand ? FunctionKind::WorksheetFunction
                                  : id < kFirstTaskFunction  ? FunctionKind::InternalCommand
                                                             : FunctionKind::TaskFunction;
        EXPECT_EQ(e.kind, kind) << id;
        // Null names on either side compare as empty strings, so a nameless row matches only a
        // nullptr entry and no std::u16string is built from a null pointer.
        EXPECT_EQ(e.name ? std::u16string(e.name) : u"", names[id] ? names[id] : u"") << id;
        // Decoding examples: 130 is 1 to 30 arguments (Sum at id 3), 4040 is exactly 40 (id 141),
        // 1 is 0 to 1, and 0 means none, as for Pi at id 14.
        EXPECT_EQ(e.minArgs * 100 + e.maxArgs, counts[id]) << id;
    }
}

// Pins the help and description string ids of sample rows from all three bands, which the frozen
// arrays leave unchecked.
TEST(FunctionTableTest, SpotChecks) {
    struct Case {
        int id;
        const char16_t* name;
        int min, max, category, help, description;
    } cases[] = {
        {0, u"Abs", 1, 1, 2, 3000, 5523},      {3, u"Sum", 1, 30, 2, 3001, 5504},
        {37, u"If", 2, 3, 6, 3013, 5501},      {111, u"Dsum", 3, 3, 9, 3043, 5538},
        {127, u"Column", 0, 1, 8, 3048, 5509}, {157, u"Chart", 0, 11, 10, 3049, 5708},
        {162, u"Sort", 1, 9, 10, 3054, 5713},  {198, u"IBrowser", 1, 2, 10, 3093, 5749},
    };
    for (const Case& c : cases) {
        const FunctionEntry& e = FunctionTable[c.id];
        EXPECT_EQ(std::u16string(e.name), c.name);
        EXPECT_EQ(e.minArgs, c.min);
        EXPECT_EQ(e.maxArgs, c.max);
        EXPECT_EQ(e.category, c.category);
        EXPECT_EQ(e.argHelp, c.help);
        EXPECT_EQ(e.description, c.description);
    }
    // Ids 141 and 143 are internal commands; these minimums match 4040 and 808 in the counts
    // array.
    EXPECT_EQ(FunctionTable[141].minArgs, 40);
    EXPECT_EQ(FunctionTable[143].minArgs, 8);
}

// FindFunction compares only the first length units, so the paren after Sumif is ignored, a
// shorter prefix such as Su finds nothing rather than Sum, and a zero length returns -1. Task
// function names such as Chart are found too.
TEST(FunctionTableTest, LookupByNameIgnoresCase) {
    EXPECT_EQ(FindFunction(u"sum", 3), 3);
    EXPECT_EQ(FindFunction(u"SUM", 3), 3);
    EXPECT_EQ(FindFunction(u"Sumif(", 5), 123);
    EXPECT_EQ(FindFunction(u"Su", 2), -1);
    EXPECT_EQ(FindFunction(u"chart", 5), 157);
    EXPECT_EQ(FindFunction(u"", 0), -1);
}

// Exactly ids 82, 98 and 99, which the frozen names list as Rand, Now and Today, report volatile;
// any extra or missing id fails.
TEST(FunctionTableTest, VolatileFunctions) {
    std::set<int> v;
    for (int id = 0; id < kFunctionCount; ++id)
        if (IsVolatileFunction(id)) v.insert(id);
    EXPECT_EQ(v, (std::set<int>{82, 98, 99}));
}

TEST(FunctionTableTest, CallableChecksKindAndCounts) {
    // Sum takes 1 to 30 arguments, so 0 and 31 are refused.
    EXPECT_TRUE(IsCallableFunction(3, 1, false));
    EXPECT_FALSE(IsCallableFunction(3, 0, false));
    EXPECT_FALSE(IsCallableFunction(3, 31, false));
    EXPECT_TRUE(IsCallableFunction(37, 12, false));
    EXPECT_TRUE(IsCallableFunction(37, 13, false));
    EXPECT_FALSE(IsCallableFunction(37, 14, false));
    // Chart is a task function taking 0 to 11 arguments; it is accepted only when the third
    // argument is true, so that flag gates the task band. Id 140 fits its fixed count of 4 yet
    // stays refused even with the flag.
    EXPECT_FALSE(IsCallableFunction(157, 0, false));
    EXPECT_TRUE(IsCallableFunction(157, 0, true));
    EXPECT_FALSE(IsCallableFunction(140, 4, true));  // internal commands are never called from text
    EXPECT_FALSE(IsCallableFunction(kFunctionCount, 0, true));
}

// Only named rows are checked, which skips the internal commands. Help is optional and at most 60
// units, with 61 allowed for Sort at id 162; a description is required, at most 300 units, and
// must not be shared: the set of description ids has one member per named row.
TEST(FunctionTableTest, EveryStringTheTableNamesExists) {
    std::set<int> descriptions;
    size_t named = 0;
    for (int id = 0; id < kFunctionCount; ++id) {
        const FunctionEntry& e = FunctionTable[id];
        if (!e.name) continue;
        ++named;
        if (e.argHelp) {
            std::u16string h = EngineString(e.argHelp);
            EXPECT_FALSE(h.empty()) << id;
            EXPECT_LE(h.size(), id == 162 ? 61u : 60u) << id;
        }
        std::u16string d = EngineString(e.description);
        EXPECT_FALSE(d.empty()) << id;
        EXPECT_LE(d.size(), 300u);
        descriptions.insert(e.description);
    }
    EXPECT_EQ(descriptions.size(), named);  // one each
    for (int c = 0; c <= 10; ++c) EXPECT_FALSE(EngineString(kCategoryStringBase + c).empty()) << c;
    EXPECT_EQ(EngineString(4048), u"Information & Lookup");
    // Category 2 has its own help topic, while category 0 maps to the general functions topic.
    EXPECT_EQ(std::u16string(FunctionCategoryHelpTopic(2)), u"fn_math_trig");
    EXPECT_EQ(std::u16string(FunctionCategoryHelpTopic(0)), u"functions");
}

namespace {
// Does nothing; only its address is compared.
void InstalledHandler() {}
}  // namespace

TEST(FunctionTableTest, TheProgramInstallsTaskFunctionHandlers) {
    // The task row's own handler stays null; an installed handler lives outside the table and is
    // seen only through FunctionHandlerFor.
    ASSERT_EQ(FunctionTable[kFnShowPicture].handler, nullptr);
    // Saved and put back at the end so that the installation does not leak into later tests in the
    // same process.
    const FunctionHandler before = FunctionHandlerFor(kFnShowPicture);
    SetTaskFunctionHandler(kFnShowPicture, InstalledHandler);
    EXPECT_EQ(FunctionHandlerFor(kFnShowPicture), InstalledHandler);
    // Installing for one id leaves its neighbour unresolved, and a worksheet function still
    // resolves to the handler in its own row.
    EXPECT_EQ(FunctionHandlerFor(kFnShowPicture - 1), nullptr);
    EXPECT_EQ(FunctionHandlerFor(kFnSum), FunctionTable[kFnSum].handler);
    SetTaskFunctionHandler(kFnShowPicture, before);
}
