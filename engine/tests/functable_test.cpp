#include <set>
#include <string>

#include "engine/edit/commands.h"
#include "engine/formula/functable.h"
#include "engine/model/strings.h"
#include "platform/base/text.h"
#include <gtest/gtest.h>

TEST(FunctionTableTest, IdRangesAndNames) {
    InstallCommandHandlers();
    int worksheet = 0, task = 0;
    for (int id = 0; id < kFunctionCount; ++id) {
        const FunctionEntry& e = FunctionTable[id];
        EXPECT_LE(e.minArgs, e.maxArgs) << id;
        if (id < kFirstInternalCommand) {
            ASSERT_NE(e.name, nullptr) << id;
            EXPECT_GE(e.category, 2);
            EXPECT_LE(e.category, 9);
            EXPECT_NE(e.handler, nullptr) << id;  // every worksheet function is built
            ++worksheet;
        } else if (id < kFirstTaskFunction) {
            EXPECT_EQ(e.name, nullptr) << id;
            EXPECT_EQ(e.minArgs, e.maxArgs) << id;
            EXPECT_EQ(e.category, 10);
            EXPECT_EQ(e.argHelp, 0);
            EXPECT_EQ(e.description, 0);
            // The internal commands are installed from above the evaluator.
            EXPECT_EQ(e.handler, nullptr) << id;
            EXPECT_NE(FunctionHandlerFor(id), nullptr) << id;
        } else {
            ASSERT_NE(e.name, nullptr) << id;
            EXPECT_EQ(e.category, 10);
            ++task;
        }
    }
    EXPECT_EQ(worksheet, 128);
    EXPECT_EQ(task, 42);
}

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
    EXPECT_EQ(FunctionTable[141].minArgs, 40);
    EXPECT_EQ(FunctionTable[143].minArgs, 8);
}

TEST(FunctionTableTest, LookupByNameIgnoresCase) {
    EXPECT_EQ(FindFunction(u"sum", 3), 3);
    EXPECT_EQ(FindFunction(u"SUM", 3), 3);
    EXPECT_EQ(FindFunction(u"Sumif(", 5), 123);
    EXPECT_EQ(FindFunction(u"Su", 2), -1);
    EXPECT_EQ(FindFunction(u"chart", 5), 157);
    EXPECT_EQ(FindFunction(u"", 0), -1);
}

TEST(FunctionTableTest, VolatileFunctions) {
    std::set<int> v;
    for (int id = 0; id < kFunctionCount; ++id)
        if (IsVolatileFunction(id)) v.insert(id);
    EXPECT_EQ(v, (std::set<int>{82, 98, 99}));
}

TEST(FunctionTableTest, CallableChecksKindAndCounts) {
    EXPECT_TRUE(IsCallableFunction(3, 1, false));
    EXPECT_FALSE(IsCallableFunction(3, 0, false));
    EXPECT_FALSE(IsCallableFunction(3, 31, false));
    EXPECT_TRUE(IsCallableFunction(37, 12, false));
    EXPECT_TRUE(IsCallableFunction(37, 13, false));
    EXPECT_FALSE(IsCallableFunction(37, 14, false));
    EXPECT_FALSE(IsCallableFunction(157, 0, false));
    EXPECT_TRUE(IsCallableFunction(157, 0, true));
    EXPECT_FALSE(IsCallableFunction(140, 4, true));  // internal commands are never called from text
    EXPECT_FALSE(IsCallableFunction(199, 0, true));
}

TEST(FunctionTableTest, EveryStringTheTableNamesExists) {
    std::set<int> descriptions;
    for (int id = 0; id < kFunctionCount; ++id) {
        const FunctionEntry& e = FunctionTable[id];
        if (!e.name) continue;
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
    EXPECT_EQ(descriptions.size(), 170u);
    for (int c = 0; c <= 10; ++c) EXPECT_FALSE(EngineString(kCategoryStringBase + c).empty()) << c;
    EXPECT_EQ(EngineString(4048), u"Information & Lookup");
    EXPECT_EQ(std::u16string(FunctionCategoryHelpTopic(2)), u"fn_math_trig");
    EXPECT_EQ(std::u16string(FunctionCategoryHelpTopic(0)), u"functions");
}

namespace {
void InstalledHandler() {}
}  // namespace

TEST(FunctionTableTest, TheProgramInstallsTaskFunctionHandlers) {
    ASSERT_EQ(FunctionTable[kFnShowPicture].handler, nullptr);
    const FunctionHandler before = FunctionHandlerFor(kFnShowPicture);
    SetTaskFunctionHandler(kFnShowPicture, InstalledHandler);
    EXPECT_EQ(FunctionHandlerFor(kFnShowPicture), InstalledHandler);
    EXPECT_EQ(FunctionHandlerFor(kFnShowPicture - 1), nullptr);
    EXPECT_EQ(FunctionHandlerFor(kFnSum), FunctionTable[kFnSum].handler);
    SetTaskFunctionHandler(kFnShowPicture, before);
}
