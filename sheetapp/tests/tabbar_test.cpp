/*
 * Drives the sheet tab bar and the Sheets dialog through the harness with taps at computed points,
 * commands and idle steps, then checks the active sheet, the selection marks and the scroll
 * position. The fixture derives tap points and tab edges from the bar's bounds, gap and per-tab
 * offsets, so they follow any change in how tabs are measured. Dialog steps are queued with
 * WhenIdle before the command that opens the dialog, because they can only run once the dialog
 * waits for input.
 */
#include <gtest/gtest.h>

#include "engine/edit/editcommands.h"
#include "engine/edit/undo.h"
#include "lumo_fixture.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/listview.h"
#include "platform/user/screen/screen.h"
#include "platform/user/windows/screen_size.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/dialogs/sheets.h"
#include "sheetapp/window/tabbar.h"
#include "engine/model/session.h"

namespace {

class TabBarTest : public LumoTest {
protected:
    SheetTabBar& Bar() { return *app->tabBar; }
    WorkbookDoc& Doc() { return *app->doc; }
    // The active index is read from the document, not the bar, so tests see whether the two agree.
    int ActiveIndex() { return Doc().activeSheet->index; }
    // A point on tab i, right of the overlap with its left neighbour.
    POINT OnTab(int i) {
        // Example: left 0, offset 50 and gap 6 give x 59; top plus 4 keeps the point inside the
        // bar.
        return POINT{Bar().bounds.left + SheetTabBarTabOffset(Bar(), i) + Bar().gap + 3, Bar().bounds.top + 4};
    }
    // Separate taps: two at one place in quick succession make a double tap.
    void TapApart(POINT p) {
        // Moving the clock on by 1000 before each tap keeps two taps on one spot from counting as
        // a double tap.
        harness.Advance(1000);
        harness.Tap(p.x, p.y);
    }
    void AddSheets(int n) {
        for (int i = 0; i < n; ++i) harness.Command(ID_INSERT_WORKSHEET);
        harness.PumpUntilIdle();
    }
    int RightEdgeOf(int i) {
        // Tab i's left edge plus its width and twice the gap. Example: left 0, offset 50, width 40
        // and gap 6 give 102.
        return Bar().bounds.left + SheetTabBarTabOffset(Bar(), i) + Bar().tabs[size_t(i)].width + 2 * Bar().gap;
    }
};

TEST_F(TabBarTest, TapsOnTabsActivateTheirSheets) {
    ASSERT_EQ(SheetTabBarCount(Bar()), 3);
    EXPECT_EQ(Bar().current, 0);
    TapApart(OnTab(1));
    EXPECT_EQ(ActiveIndex(), 1);
    EXPECT_EQ(Bar().current, 1);
    // Activating moves the mark too: only the tapped sheet stays marked.
    EXPECT_TRUE(Doc().sheets[1]->tabSelected);
    EXPECT_FALSE(Doc().sheets[0]->tabSelected);

    // Short names leave room right of the last tab: a tap there does nothing.
    for (int i = 0; i < 3; ++i) {
        // Renamed "a", "b" and "c" and remeasured, the tabs get narrow enough to leave a strip
        // right of the last one.
        WorkbookRenameSheet(Doc(), i, std::u16string(1, char16_t(u'a' + i)).c_str());
        SheetTabBarMeasureTab(Bar(), i);
    }
    // The strip must be wider than 5 pixels, or the tap 3 pixels into it could fall outside the
    // bar.
    ASSERT_LT(RightEdgeOf(2) + 5, Bar().bounds.right);
    TapApart(POINT{RightEdgeOf(2) + 3, Bar().bounds.top + 4});
    EXPECT_EQ(ActiveIndex(), 1);
    EXPECT_EQ(SheetTabBarTabAtX(Bar(), RightEdgeOf(2) + 3), -1);
}

// A hidden sheet has no tab to see or tap: the tabs beside it close up.
TEST_F(TabBarTest, AHiddenSheetTakesNoRoomAndCannotBeTapped) {
    const int second = SheetTabBarTabOffset(Bar(), 2);
    Doc().sheets[1]->visibility = kSheetHidden;
    EXPECT_EQ(SheetTabBarTabOffset(Bar(), 2), SheetTabBarTabOffset(Bar(), 1));
    EXPECT_LT(SheetTabBarTabOffset(Bar(), 2), second);
    TapApart(OnTab(2));
    EXPECT_EQ(ActiveIndex(), 2);
    Bar().OnLButtonDown(0, OnTab(1).x, OnTab(1).y);
    EXPECT_EQ(ActiveIndex(), 2);  // the place of the hidden tab is the next one's
    // A shift press from the active tab 2 to tab 0 spans the hidden sheet, which stays unmarked.
    Bar().OnLButtonDown(MK_SHIFT, OnTab(0).x, OnTab(0).y);
    EXPECT_FALSE(Doc().sheets[1]->tabSelected);
}

TEST_F(TabBarTest, CtrlAndShiftTapsMarkTabsWithoutActivating) {
    // Control marks the tab under the point and leaves sheet 0 active.
    Bar().OnLButtonDown(MK_CONTROL, OnTab(0).x, OnTab(0).y);
    EXPECT_TRUE(Bar().tabs[0].selected);
    EXPECT_EQ(ActiveIndex(), 0);
    Bar().OnLButtonDown(MK_CONTROL, OnTab(2).x, OnTab(2).y);
    EXPECT_TRUE(Doc().sheets[2]->tabSelected);
    EXPECT_EQ(ActiveIndex(), 0);

    TapApart(OnTab(2));
    Bar().OnLButtonDown(MK_SHIFT, OnTab(0).x, OnTab(0).y);
    // The shift press from the active tab 2 marks tabs 0 and 1 in the bar and leaves tab 2's bar
    // mark clear, while its sheet stays marked.
    EXPECT_TRUE(Bar().tabs[0].selected && Bar().tabs[1].selected);
    EXPECT_FALSE(Bar().tabs[2].selected);
    EXPECT_TRUE(Doc().sheets[2]->tabSelected);
    EXPECT_EQ(ActiveIndex(), 2);
}

TEST_F(TabBarTest, TheScrollerStopsAtEitherEnd) {
    AddSheets(9);
    const int last = SheetTabBarCount(Bar()) - 1;
    const RECT& scroller = app->layout.tabScrollRect;
    const POINT right{scroller.right - 5, scroller.top + 7}, left{scroller.left + 5, scroller.top + 7};
    // last was counted before this insert, so last + 1 is the newest tab.
    harness.Command(ID_INSERT_WORKSHEET);  // the last tab current, scrolled into view
    harness.PumpUntilIdle();
    Bar().firstVisible = 0;
    // Twenty taps are more than the scroll needs, so the extra ones show that the scroller stops.
    for (int i = 0; i < 20; ++i) TapApart(right);
    EXPECT_LE(RightEdgeOf(last + 1), Bar().bounds.right);
    const int stop = Bar().firstVisible;
    EXPECT_GT(stop, 0);
    // One tab further back the last one would not show whole.
    Bar().firstVisible = stop - 1;
    EXPECT_GT(RightEdgeOf(last + 1), Bar().bounds.right);
    Bar().firstVisible = stop;
    // Twenty taps back from the stop must end at 0 and go no further.
    for (int i = 0; i < 20; ++i) TapApart(left);
    EXPECT_EQ(Bar().firstVisible, 0);
}

// A workbook opened on the small screen shows its last tabs; the screen
// widened (the desktop window maximised) shows the tabs from the first on,
// and the small screen again keeps the current tab in view.
TEST_F(TabBarTest, AWidenedScreenShowsTheTabsHiddenAtTheLeft) {
    AddSheets(9);
    const int last = SheetTabBarCount(Bar()) - 1;
    ASSERT_EQ(Bar().current, last);
    ASSERT_GT(Bar().firstVisible, 0);
    // The destructor restores the default size even when an ASSERT returns early, so later tests
    // start on the small screen.
    struct SmallAgain {
        ~SmallAgain() { user::ChangeScreenSize(screen::kDefaultWidth, screen::kDefaultHeight); }
    } smallAgain;
    // At 1280 by 800 the bar is expected to scroll back to the first tab with the last one still
    // shown.
    ASSERT_TRUE(user::ChangeScreenSize(1280, 800));
    harness.PumpUntilIdle();
    EXPECT_EQ(Bar().firstVisible, 0);
    EXPECT_EQ(SheetTabBarLastVisible(Bar()), last);
    ASSERT_TRUE(user::ChangeScreenSize(screen::kDefaultWidth, screen::kDefaultHeight));
    harness.PumpUntilIdle();
    EXPECT_EQ(Bar().current, last);
    EXPECT_EQ(SheetTabBarLastVisible(Bar()), last);
}

TEST_F(TabBarTest, APartlyHiddenTabComesIntoViewWhenTapped) {
    AddSheets(5);
    Bar().firstVisible = 0;
    TapApart(OnTab(0));
    ASSERT_EQ(Bar().firstVisible, 0);
    // The first tab past the last one shown whole; the next assert checks that part of it lies
    // inside the bar.
    const int hidden = SheetTabBarLastVisible(Bar()) + 1;
    ASSERT_LT(hidden, SheetTabBarCount(Bar()));
    const POINT onHidden = OnTab(hidden);
    ASSERT_LT(onHidden.x, Bar().bounds.right);
    TapApart(onHidden);
    EXPECT_EQ(ActiveIndex(), hidden);
    EXPECT_GE(SheetTabBarLastVisible(Bar()), hidden);
}

TEST_F(TabBarTest, InsertWorksheetAppendsAndActivates) {
    harness.Command(ID_INSERT_WORKSHEET);
    harness.PumpUntilIdle();
    // Insert appends after the three sheets, so the new one gets index 3 and becomes active.
    ASSERT_EQ(Doc().sheets.size, 4);
    EXPECT_EQ(ActiveIndex(), 3);
    EXPECT_EQ(Bar().current, 3);
    EXPECT_EQ(SheetTabBarCount(Bar()), 4);
    EXPECT_TRUE(Doc().modified);
}

// Trailing spaces go, leading ones stay, and at most 40 characters are kept: the 43-character case
// comes back as its first 40.
TEST(SheetLabelToName, DropsTrailingSpacesOnly) {
    struct Case {
        const char16_t* text;
        std::u16string name;
    } cases[] = {
        {u"Budget   ", u"Budget"},
        {u"  Budget", u"  Budget"},
        {u"    ", u""},
        {u"", u""},
        {u"0123456789012345678901234567890123456789XYZ", u"0123456789012345678901234567890123456789"},
    };
    for (const Case& c : cases) EXPECT_EQ(SheetLabelToName(c.text), c.name) << std::string(c.text, c.text + 3);
}

class SheetsDialogTest : public TabBarTest {
protected:
    HWND Dialog() { return GetActiveWindow(); }
    HWND List() { return GetDlgItem(Dialog(), IDC_SHEETS_LIST); }
    void Rename(int item, const std::u16string& text) {
        ListView_EditLabel(List(), item);
        harness.Type(text);
        harness.Key("Enter");
    }
    std::u16string ItemText(int item) {
        WCHAR buffer[64] = {};
        ListView_GetItemText(List(), item, 0, buffer, 64);
        return buffer;
    }
    void Run() {
        harness.Command(ID_FORMAT_SHEETS);
        harness.PumpUntilIdle();
        // Zero steps left means every queued step ran, so the dialog did open and wait.
        EXPECT_EQ(harness.IdleStepsLeft(), 0u);
    }
};

TEST_F(SheetsDialogTest, RenamesTrimmedAndRefusesATakenName) {
    std::vector<user::testhooks::Call> messages;
    harness.WhenIdle([&] {
        ASSERT_EQ(ListView_GetItemCount(List()), 3);
        Rename(1, u"Budget   ");
        EXPECT_EQ(ItemText(1), u"Budget");
        // Cleared so only the calls made by the refused rename are collected.
        user::testhooks::ClearCalls();
        // Names compare without case: "BUDGET" matches "Budget", is refused, and item 2 keeps
        // "Sheet3".
        Rename(2, u"BUDGET");
        messages = harness.Calls();
        EXPECT_EQ(ItemText(2), u"Sheet3");
        // IDOK applies the list's changes to the workbook; they are checked after Run returns.
        SendMessageW(Dialog(), WM_COMMAND, IDOK, 0);
    });
    Run();
    EXPECT_EQ(std::u16string(Doc().sheets[1]->name), u"Budget");
    EXPECT_EQ(std::u16string(Doc().sheets[2]->name), u"Sheet3");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, u"A sheet with the name you specified already exists");
    EXPECT_TRUE(Doc().modified);
}

TEST_F(SheetsDialogTest, NewAndDeleteKeepTabsAndHistoryInStep) {
    CellStyle style;
    // One undo step before the dialog, to see whether the dialog's changes clear the history.
    RecordCellEntry(UndoHistoryOf(CurrentSession()), 0, 0, u"5", style);
    harness.WhenIdle([&] {
        SendMessageW(Dialog(), WM_COMMAND, IDC_SHEETS_NEW, 0);
        harness.Key("Enter");  // keeps the offered name
        EXPECT_EQ(ListView_GetItemCount(List()), 4);
        EXPECT_EQ(SheetTabBarCount(Bar()), 4);
        // Item 0, Sheet1, selected and focused, is the one Delete acts on.
        ListView_SetItemState(List(), 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        harness.Answer("messagebox", IDYES);
        SendMessageW(Dialog(), WM_COMMAND, IDC_SHEETS_DELETE, 0);
        EXPECT_EQ(ListView_GetItemCount(List()), 3);
        SendMessageW(Dialog(), WM_COMMAND, IDOK, 0);
    });
    Run();
    ASSERT_EQ(Doc().sheets.size, 3);
    EXPECT_EQ(std::u16string(Doc().sheets[0]->name), u"Sheet2");
    EXPECT_EQ(SheetTabBarCount(Bar()), 3);
    // The bar's first tab holds the same sheet pointer as the document's first sheet.
    EXPECT_EQ(Bar().tabs[0].sheet, Doc().sheets[0]);
    EXPECT_EQ(Bar().current, ActiveIndex());
    EXPECT_EQ(UndoDescription(UndoHistoryOf(CurrentSession())), nullptr);
    bool asked = false;
    for (const auto& call : harness.Calls()) asked |= call.kind == "messagebox" && call.text == u"Delete sheet Sheet1?";
    EXPECT_TRUE(asked);
}

}  // namespace
