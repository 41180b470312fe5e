/*
 * Tests for AutoSum and the Insert Function dialog: what text each puts into the formula bar and
 * where the caret lands, the dialog's category combo and function list, the argument-help strings,
 * and the used-function history. The command runs the dialog modally, so any step queued with
 * harness.WhenIdle runs while the dialog is up. Such steps must therefore be queued before the
 * command that opens it. The helpers send the messages a tap would produce, and they read the
 * dialog's controls only from inside such a step.
 */
#include <gtest/gtest.h>

#include "engine/formula/functable.h"
#include "lumo_fixture.h"
#include "platform/base/text.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/dialogs/insertfunction.h"
#include "sheetapp/grid/formulabar_control.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/window/usedfunctions.h"

namespace {

class InsertFunctionTest : public LumoTest {
protected:
    void Go(int column, int row) { SetSelection(*app, column, row, Sheet().selection, 0, false); }
    std::u16string EditorText() { return FormulaBarText(app->formulaBar); }
    // The caret is read as an empty selection, so a test that leaves text selected fails here
    // rather than reading one end of it.
    int Caret() {
        int start = 0, end = 0;
        FormulaBarGetSelection(app->formulaBar, &start, &end);
        EXPECT_EQ(start, end);
        return start;
    }
    // A point 10 pixels right of the cell's left edge and 8 below its top, used as a drag end.
    POINT Centre(int column, int row) {
        return POINT{ColumnLeftX(*app, column, false) + 10, RowTopY(*app, row, false) + 8};
    }

    // The dialog is the active window, so these helpers work only while it is up, inside a
    // WhenIdle step.
    HWND Dialog() { return GetActiveWindow(); }
    HWND List() { return GetDlgItem(Dialog(), IDC_FUNCTION_LIST); }
    HWND Combo() { return GetDlgItem(Dialog(), IDC_FUNCTION_CATEGORY); }
    std::vector<std::u16string> ListItems() {
        std::vector<std::u16string> items;
        const int count = int(SendMessageW(List(), LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            WCHAR text[128] = {};
            SendMessageW(List(), LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification the dialog reacts to is sent by
    // hand.
    void ChooseCategory(int category) {
        SendMessageW(Combo(), CB_SETCURSEL, WPARAM(category), 0);
        SendMessageW(Dialog(), WM_COMMAND, MAKEWPARAM(IDC_FUNCTION_CATEGORY, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Combo()));
    }
    // Selects the item naming the function, as a tap would.
    void ChooseFunction(int32_t id) {
        // Items are matched by their item data, the function id, not by their text.
        const int count = int(SendMessageW(List(), LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            if (SendMessageW(List(), LB_GETITEMDATA, WPARAM(i), 0) != id) continue;
            // LB_SETCURSEL sends no LBN_SELCHANGE, so the notification the dialog reacts to is
            // sent by hand.
            SendMessageW(List(), LB_SETCURSEL, WPARAM(i), 0);
            SendMessageW(Dialog(), WM_COMMAND, MAKEWPARAM(IDC_FUNCTION_LIST, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(List()));
            return;
        }
        ADD_FAILURE() << "function " << id << " is not listed";
    }
    std::u16string Description() {
        WCHAR text[400] = {};
        GetDlgItemTextW(Dialog(), IDC_FUNCTION_DESCRIPTION, text, 400);
        return text;
    }
    // Runs Insert Function, choosing the function in `category` with OK.
    void InsertFunction(int category, int32_t id) {
        // Queued before the command, since the command does not return until the dialog closes.
        harness.WhenIdle([=, this] {
            ChooseCategory(category);
            ChooseFunction(id);
            SendMessageW(Dialog(), WM_COMMAND, IDOK, 0);
        });
        harness.Command(ID_INSERT_FUNCTION);
        harness.PumpUntilIdle();
        // Zero steps left shows that the dialog came up and the queued step ran.
        EXPECT_EQ(harness.IdleStepsLeft(), 0u);
    }
};

TEST_F(InsertFunctionTest, AutoSumOpensTheEditorWithTheCaretInsideAndPointingFillsIt) {
    // B5 is active, so the drag from B2 to B4 lies above it.
    Go(1, 4);
    harness.Command(ID_TOOL_AUTOSUM);
    ASSERT_TRUE(app->formulaBar.editing);
    EXPECT_EQ(EditorText(), u"=SUM()");
    // "=SUM(" is 5 characters, so the caret sits between the parentheses.
    EXPECT_EQ(Caret(), 5);
    const POINT from = Centre(1, 1), to = Centre(1, 3);
    harness.Drag(from.x, from.y, to.x, to.y);
    EXPECT_EQ(EditorText(), u"=SUM(B2:B4)");

    // Again inside the editor: "SUM()" at the caret, no "=".
    FormulaBarSelect(app->formulaBar, 5, 10);
    harness.Command(ID_TOOL_AUTOSUM);
    EXPECT_EQ(EditorText(), u"=SUM(SUM())");
    EXPECT_EQ(Caret(), 9);
}

TEST_F(InsertFunctionTest, ArgumentHelpNamesTheFunctionAndItsArguments) {
    struct Case {
        int32_t id;
        bool named;
        std::u16string text;
    } cases[] = {
        {kFnSum, true, u"Sum(number, number, ...)"},
        {kFnPi, true, u"Pi()"},
        {kCmdSetCell, false, u""},
        {-1, false, u""},
        {kFunctionCount, false, u""},
    };
    for (const Case& c : cases) {
        std::u16string text;
        // Ids that are not worksheet functions give false: a task command, -1 and kFunctionCount,
        // one past the last id. On false the text is not checked.
        EXPECT_EQ(FunctionArgHelp(c.id, &text), c.named) << c.id;
        if (c.named) {
            EXPECT_EQ(text, c.text) << c.id;
        }
    }
}

TEST_F(InsertFunctionTest, TheDialogListsCategoriesAndDescribesTheSelection) {
    std::vector<std::u16string> categories, all, logical;
    std::u16string description;
    bool listFocused = false;
    // Every read happens in one idle step while the dialog is up, and Cancel closes it at the end.
    harness.WhenIdle([&] {
        listFocused = GetFocus() == List();
        const int count = int(SendMessageW(Combo(), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            WCHAR text[64] = {};
            SendMessageW(Combo(), CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            categories.push_back(text);
        }
        all = ListItems();
        ChooseCategory(kCategoryLogical);
        logical = ListItems();
        ChooseFunction(kFnNot);
        description = Description();
        SendMessageW(Dialog(), WM_COMMAND, IDCANCEL, 0);
    });
    harness.Command(ID_INSERT_FUNCTION);
    harness.PumpUntilIdle();
    // The category constants are indexes into this combo, since ChooseCategory selects by index.
    EXPECT_EQ(categories,
              (std::vector<std::u16string>{u"All", u"Most Recently Used", u"Math & Trig", u"Statistical", u"Financial",
                                           u"Date & Time", u"Logical", u"Text", u"Information & Lookup", u"Database"}));
    size_t worksheetFunctions = 0;
    // Counts the worksheet functions among ids 0 to kFunctionCount - 1.
    for (int32_t id = 0; id < kFunctionCount; ++id) worksheetFunctions += IsWorksheetFunction(id) ? 1 : 0;
    EXPECT_EQ(all.size(), worksheetFunctions);  // every worksheet function, no task function
    // "All" is sorted ignoring case.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const std::u16string& a, const std::u16string& b) {
        return CompareNoCase(a, b) < 0;
    }));
    // Items show the argument help, sorted.
    EXPECT_EQ(logical,
              (std::vector<std::u16string>{u"And(logical, logical, ...)", u"If(condition, trueValue, falseValue)",
                                           u"Not(logical)", u"Or(logical, logical, ...)"}));
    EXPECT_FALSE(description.empty());
    EXPECT_TRUE(listFocused);
    EXPECT_FALSE(app->formulaBar.editing);  // Cancel inserts nothing
}

TEST_F(InsertFunctionTest, TheCaretGoesInsideTheParenthesesOnlyWhenTheFunctionTakesArguments) {
    // "=Pi()" is 5 characters, so caret 5 lies after the closing parenthesis. For "=Sum()", caret
    // 5 lies between the parentheses.
    InsertFunction(kCategoryAll, kFnPi);
    EXPECT_EQ(EditorText(), u"=Pi()");
    EXPECT_EQ(Caret(), 5);
    // Escape ends the edit, so the next insert starts a new entry with "=".
    harness.Key("Escape");

    InsertFunction(kCategoryAll, kFnSum);
    EXPECT_EQ(EditorText(), u"=Sum()");
    EXPECT_EQ(Caret(), 5);
    // Used last comes first.
    EXPECT_EQ(app->usedFunctions[0], kFnSum);
    EXPECT_EQ(app->usedFunctions[1], kFnPi);
}

TEST_F(InsertFunctionTest, InsideAnEditTheCallReplacesTheSelectionWithEqualsOnlyAtTheStart) {
    harness.Type(u"1+");
    // The call goes at the caret after "1+", not at the start, so no "=" is added. The caret, 6,
    // lies after "1+Abs(".
    InsertFunction(kCategoryAll, kFnAbs);
    EXPECT_EQ(EditorText(), u"1+Abs()");
    EXPECT_EQ(Caret(), 6);
    // Selecting all 7 characters puts the replacement at the start, which brings back the "=".
    FormulaBarSelect(app->formulaBar, 0, 7);
    InsertFunction(kCategoryAll, kFnMax);
    EXPECT_EQ(EditorText(), u"=Max()");
    EXPECT_EQ(Caret(), 5);
}

TEST_F(InsertFunctionTest, MostRecentlyUsedListsTheHistoryMostRecentFirst) {
    UsedFunctionsReset(app->usedFunctions);
    // The list shows the pushes in reverse order, and the last one pushed, Pi, is selected first.
    for (int32_t id : {kFnIf, kFnSum, kFnPi}) UsedFunctionsPush(app->usedFunctions, id);
    std::vector<std::u16string> items;
    int32_t first = -1;
    harness.WhenIdle([&] {
        ChooseCategory(kCategoryRecent);
        items = ListItems();
        // The item data of the selected item, the function id.
        first = int32_t(SendMessageW(List(), LB_GETITEMDATA, WPARAM(SendMessageW(List(), LB_GETCURSEL, 0, 0)), 0));
        SendMessageW(Dialog(), WM_COMMAND, IDCANCEL, 0);
    });
    harness.Command(ID_INSERT_FUNCTION);
    harness.PumpUntilIdle();
    EXPECT_EQ(items, (std::vector<std::u16string>{u"Pi()", u"Sum(number, number, ...)",
                                                  u"If(condition, trueValue, falseValue)"}));
    EXPECT_EQ(first, kFnPi);
}

TEST_F(InsertFunctionTest, TaskModeListsTheTaskFunctionsUntilTheNextInsertFunction) {
    std::u16string second;
    std::vector<std::u16string> items;
    harness.WhenIdle([&] {
        WCHAR text[64] = {};
        // Combo index 1, the second category.
        SendMessageW(Combo(), CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
        second = text;
        items = ListItems();
        SendMessageW(Dialog(), WM_COMMAND, IDOK, 0);
    });
    // A copy of the history, to show that a task function chosen here adds nothing to it.
    int32_t used[kUsedFunctionCount];
    std::copy(app->usedFunctions, app->usedFunctions + kUsedFunctionCount, used);
    int32_t id = -2;
    // The step presses OK with the list's initial selection; the call returns 1 and stores the
    // chosen id.
    EXPECT_EQ(InsertFunctionDialog(app->hwndMain, &id), 1);
    EXPECT_EQ(second, u"Task");
    ASSERT_FALSE(items.empty());
    EXPECT_TRUE(IsTaskFunction(id));
    // Every task function that has argument help must appear among the items.
    for (int32_t i = 0; i < kFunctionCount; ++i) {
        std::u16string text;
        if (IsTaskFunction(i) && FunctionArgHelp(i, &text)) {
            EXPECT_NE(std::find(items.begin(), items.end(), text), items.end()) << i;
        }
    }
    EXPECT_TRUE(std::equal(used, used + kUsedFunctionCount, app->usedFunctions));  // no history for tasks

    // The next Insert Function is the worksheet's again, from "All".
    int category = -1;
    // Reached through the command, the dialog is back in worksheet mode.
    harness.WhenIdle([&] {
        category = int(SendMessageW(Combo(), CB_GETCURSEL, 0, 0));
        SendMessageW(Dialog(), WM_COMMAND, IDCANCEL, 0);
    });
    harness.Command(ID_INSERT_FUNCTION);
    harness.PumpUntilIdle();
    EXPECT_EQ(category, kCategoryAll);
}

}  // namespace
