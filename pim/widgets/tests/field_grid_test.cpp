/*
 * Tests CFieldGrid, a grid of label and value rows in both builds. A tap on a row's value opens an
 * in-place editor chosen by the row's kind. Rows are added with AddRow, then the harness's taps
 * and keys drive the editors. FakeTaskRules records commits and can refuse a row or split one into
 * date and time parts. FakeContactModel holds copies of contact parts and a composite dialog. The
 * checks read row text, the fakes' records, which editor is open, the focus and the input panel.
 */
#include "pim/widgets/field_grid.h"

#include <gtest/gtest.h>

#include "pim/widgets/tests/grid_fakes.h"
#include "pim/widgets/tests/widget_host.h"
#include "platform/base/text.h"
#include "platform/classlib/resource_handle.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/testing.h"
#include "platform/user/sip.h"

namespace {

using widgets_test::CHost;
using widgets_test::FakeContactModel;
using widgets_test::FakeTaskRules;

// After InitColumns the value column runs from x 90 to 240, so 140 lands in it on any row.
constexpr int kValueX = 140;  // inside every value cell

// The grid lies on a page (its parent) on the host (the main window), as
// in the editors.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResourceHandle(widgetstestResourceModule());
        ASSERT_TRUE(host.Make());
        ASSERT_TRUE(page.CreateEx(0, AfxWndClass(), u"", WS_CHILD | WS_VISIBLE, 0, 0, 240, 294, host.m_hWnd,
                                  reinterpret_cast<HMENU>(1)));
    }
    void MakeGrid(CFieldGrid& grid) {
        // A 250-high grid on the 294-high page. Columns of 90 and 150 fill its 240 width.
        ASSERT_TRUE(grid.Create(0x50004401, CRect(0, 0, 240, 250), &page, 135));
        grid.InitColumns(u"", 90, u"", 150);
        grid.SetTaskRules(&rules);
        grid.SetContactModel(&model);
    }
    // The row's y in the middle.
    static int Y(const CFieldGrid& grid, int row) { return row * (grid.Build() == PimBuild::Tasks ? 20 : 19) + 9; }
    device::ScopedTempDevice device;  // a device of its own: the input panel's state is kept in it
    display::TestHarness t;
    CHost host;
    CWnd page;
    FakeTaskRules rules;
    FakeContactModel model;
};

const std::vector<CString> kPriorities = {u"Low", u"Normal", u"High"};

TEST_F(GridTest, AddRowRefusesAnEmptyLabelOrKindZero) {
    CFieldGrid grid(PimBuild::Tasks);
    MakeGrid(grid);
    // A refused AddRow returns 0 and adds no row; an accepted one returns the new row count.
    EXPECT_EQ(grid.AddRow(u"", u"x", kRowTaskText), 0);
    EXPECT_EQ(grid.AddRow(u"Subject", u"x", 0), 0);
    EXPECT_EQ(grid.GetItemCount(), 0);
    EXPECT_EQ(grid.AddRow(u"Subject", u"x", kRowTaskText, &kPriorities), 1);
    EXPECT_EQ(grid.GetItemCount(), 1);
    // A row given choices has display type 2 and holds all three choices.
    EXPECT_EQ(grid.GetRowData(0)->displayType, 2);
    EXPECT_EQ(grid.GetRowData(0)->choices.size(), 3u);
    // An unknown kind, 42, is still added, but its kind is stored as 0.
    EXPECT_EQ(grid.AddRow(u"Odd", u"y", 42), 1);
    EXPECT_EQ(grid.GetRowData(1)->kind, 0);
}

TEST_F(GridTest, RowsAreAsHighAsTheBuildSays) {
    for (PimBuild build : {PimBuild::Tasks, PimBuild::Contacts}) {
        CFieldGrid grid(build);
        MakeGrid(grid);
        grid.AddRow(u"A", u"", 1);
        grid.AddRow(u"B", u"", 1);
        RECT cell = grid.GetCellRect(1, 1);
        EXPECT_EQ(cell.bottom - cell.top, build == PimBuild::Tasks ? 20 : 19);
        EXPECT_EQ(cell.left, 90);
        EXPECT_EQ(cell.right, 240);
        // The label cell starts at -2.
        EXPECT_EQ(grid.GetCellRect(0, 0).left, -2);
        // Destroyed so the next build can make its own grid in the same loop.
        grid.DestroyWindow();
    }
}

TEST_F(GridTest, DeleteAllRowsEmptiesTheGrid) {
    CFieldGrid grid(PimBuild::Tasks);
    MakeGrid(grid);
    for (int i = 0; i < 5; ++i) grid.AddRow(u"Row", u"v", kRowTaskChoice, &kPriorities);
    grid.DeleteAllRows();
    EXPECT_EQ(grid.GetItemCount(), 0);
}

TEST_F(GridTest, ATapOnALabelOpensNothing) {
    CFieldGrid grid(PimBuild::Contacts);
    MakeGrid(grid);
    grid.AddRow(u"Job title", u"Clerk", kRowContactText);
    // x 40 is in the label column, so nothing opens; the value column opens the text editor on row
    // 0.
    t.Tap(40, Y(grid, 0));
    EXPECT_EQ(grid.TextEditor(), nullptr);
    t.Tap(kValueX, Y(grid, 0));
    ASSERT_NE(grid.TextEditor(), nullptr);
    EXPECT_EQ(grid.CurrentRow(), 0);
}

TEST_F(GridTest, TheBooleanRowTogglesWithoutAnEditor) {
    CFieldGrid grid(PimBuild::Contacts);
    MakeGrid(grid);
    grid.AddRow(u"Flag", u"TRUE", kRowContactBoolean);
    EXPECT_EQ(grid.GetCellText(0, grid.GetRowData(0)), u"TRUE");
    // Each tap flips TRUE and FALSE in place without opening an editor.
    t.Tap(kValueX, Y(grid, 0));
    EXPECT_EQ(grid.GetCellText(0, grid.GetRowData(0)), u"FALSE");
    EXPECT_EQ(grid.TextEditor(), nullptr);
    EXPECT_EQ(grid.DateEditor(), nullptr);
    t.Tap(kValueX, Y(grid, 0));
    EXPECT_EQ(grid.GetCellText(0, grid.GetRowData(0)), u"TRUE");
}

TEST_F(GridTest, TypingIntoAnEmptyNameSetsTheFirstNameAndEmptiesTheRest) {
    CFieldGrid grid(PimBuild::Contacts);
    MakeGrid(grid);
    grid.AddRow(u"Name", u"", kRowContactComposite);
    for (ContactCopy c : {ContactCopy::MiddleName, ContactCopy::LastName, ContactCopy::Suffix, ContactCopy::Title})
        model.copies[c] = u"old";
    t.Tap(kValueX, Y(grid, 0));
    ASSERT_NE(grid.TextEditor(), nullptr);
    t.Type(u"Ann");
    // Enter commits: the first name gets the text, the other four parts are emptied, the row shows
    // the text, the name is marked changed and the focus returns to the grid.
    t.Key("Enter");
    EXPECT_EQ(grid.TextEditor(), nullptr);
    EXPECT_EQ(model.copies[ContactCopy::FirstName], u"Ann");
    for (ContactCopy c : {ContactCopy::MiddleName, ContactCopy::LastName, ContactCopy::Suffix, ContactCopy::Title})
        EXPECT_EQ(model.copies[c], u"");
    EXPECT_EQ(grid.GetItemText(0, 1), u"Ann");
    EXPECT_TRUE(grid.IsCompositeChanged(Composite::Name));
    EXPECT_EQ(CWnd::GetFocus()->m_hWnd, grid.m_hWnd);
}

TEST_F(GridTest, TypingAnAddressKeepsItsZip) {
    CFieldGrid grid(PimBuild::Contacts);
    MakeGrid(grid);
    // 20 rows of 19 pixels exceed the 250-pixel grid, so row 19 is scrolled into view and tapped
    // at its current cell rect.
    for (int i = 0; i < 20; ++i) grid.AddRow(u"Row", u"", i == 19 ? kRowContactComposite : kRowContactText);
    model.copies[ContactCopy::WorkZip] = u"12345";
    model.copies[ContactCopy::WorkCity] = u"Riverton";
    grid.EnsureVisible(19, FALSE);
    t.PumpUntilIdle();
    RECT cell = grid.GetCellRect(19, 1);
    t.Tap(kValueX, cell.top + 5);
    ASSERT_NE(grid.TextEditor(), nullptr);
    t.Type(u"1 Main St");
    t.Key("Enter");
    // Only the street takes the typed text. The city is emptied and the zip kept, so the composed
    // address is the street followed by the zip.
    EXPECT_EQ(model.copies[ContactCopy::WorkStreet], u"1 Main St");
    EXPECT_EQ(model.copies[ContactCopy::WorkCity], u"");
    EXPECT_EQ(model.copies[ContactCopy::WorkZip], u"12345");
    EXPECT_EQ(grid.ComposeEditWorkAddress(), u"1 Main St 12345");
}

TEST_F(GridTest, TheCompositeDialogsGridWritesThePartItsRowShows) {
    CFieldGrid grid(PimBuild::Contacts);
    MakeGrid(grid);
    grid.AddRow(u"First", u"", kRowContactComposite);
    // With the model's dialog grid on, the typed part goes to model.parts. The copies and the
    // changed flag stay untouched, while the row still shows the text.
    model.dialogGrid = true;
    t.Tap(kValueX, Y(grid, 0));
    t.Type(u"Ann");
    t.Key("Enter");
    EXPECT_EQ(model.parts, std::vector<CString>{u"Ann"});
    EXPECT_EQ(model.copies[ContactCopy::FirstName], u"");
    EXPECT_FALSE(grid.IsCompositeChanged(Composite::Name));
    EXPECT_EQ(grid.GetItemText(0, 1), u"Ann");
}

TEST_F(GridTest, EscapeInTheTextEditorWritesNothing) {
    CFieldGrid grid(PimBuild::Contacts);
    MakeGrid(grid);
    grid.AddRow(u"Name", u"", kRowContactComposite);
    t.Tap(kValueX, Y(grid, 0));
    t.Type(u"Ann");
    // Escape closes the editor and refocuses the grid, but writes nothing.
    t.Key("Escape");
    EXPECT_EQ(grid.TextEditor(), nullptr);
    EXPECT_EQ(CWnd::GetFocus()->m_hWnd, grid.m_hWnd);
    EXPECT_EQ(grid.GetItemText(0, 1), u"");
    EXPECT_EQ(model.copies[ContactCopy::FirstName], u"");
    EXPECT_FALSE(grid.IsCompositeChanged(Composite::Name));
}

TEST_F(GridTest, ACompositeRowOpensItsDialogAndATapOutsideSendsItOk) {
    CFieldGrid grid(PimBuild::Contacts);
    MakeGrid(grid);
    grid.AddRow(u"Name", u"Ann Lee", kRowContactComposite);
    grid.AddRow(u"Note", u"", kRowContactText);
    t.Tap(kValueX, Y(grid, 0));
    // A composite row that has text opens the model's dialog, not the text editor.
    EXPECT_EQ(grid.TextEditor(), nullptr);
    ASSERT_NE(model.dialog, nullptr);
    EXPECT_EQ(model.opened, 1);
    // Marking the name changed lets the test see the outside tap send OK once and clear the flag.
    // The dialog stays open until CloseCompositeDialog.
    grid.SetCompositeChanged(Composite::Name, TRUE);
    t.Tap(10, 200);  // left of the dialog's place
    ASSERT_NE(model.dialog, nullptr);
    EXPECT_EQ(model.dialog->oks, 1);
    EXPECT_FALSE(grid.IsCompositeChanged(Composite::Name));
    grid.CloseCompositeDialog();
    EXPECT_EQ(model.dialog, nullptr);
}

TEST_F(GridTest, TheCategoriesRowAsksTheMainWindowForThePicker) {
    for (PimBuild build : {PimBuild::Tasks, PimBuild::Contacts}) {
        // host.heard persists across the loop, so it is cleared for each build.
        host.heard.clear();
        CFieldGrid grid(build);
        MakeGrid(grid);
        grid.AddRow(u"Categories", u"Business", build == PimBuild::Tasks ? kRowTaskCategories : kRowContactCategories);
        t.Tap(kValueX, Y(grid, 0));
        // The tap sends the build's categoryPicker message to the host once.
        EXPECT_EQ(host.Count(ParamsOf(build).categoryPicker, 0), 1);
        grid.DestroyWindow();
    }
}

TEST_F(GridTest, ARefusedTapBeepsAndOpensNothing) {
    CFieldGrid grid(PimBuild::Tasks);
    MakeGrid(grid);
    grid.AddRow(u"Status", u"Normal", kRowTaskChoice, &kPriorities);
    // The fake refuses row 0.
    rules.refused = {0};
    t.Tap(kValueX, Y(grid, 0));
    EXPECT_EQ(grid.ChoiceCombo(), nullptr);
    bool beeped = false;
    for (const auto& call : t.Calls()) beeped |= call.kind == "beep";
    EXPECT_TRUE(beeped);
}

TEST_F(GridTest, AChoiceListDismissedWithoutAChoiceTakesItsFirstEntry) {
    CFieldGrid grid(PimBuild::Tasks);
    MakeGrid(grid);
    grid.AddRow(u"Priority", u"normal", kRowTaskChoice, &kPriorities);
    grid.AddRow(u"Other", u"Unlisted", kRowTaskChoice, &kPriorities);
    // "normal" selects entry 1, "Normal", so the match ignores case.
    t.Tap(kValueX, Y(grid, 0));
    ASSERT_NE(grid.ChoiceCombo(), nullptr);
    EXPECT_EQ(grid.ChoiceCombo()->GetCurSel(), 1);
    // A tap at (20,280), outside the dropped list, dismisses it. The selected entry is committed
    // with the old text as savedText, and the row then shows the list's spelling.
    t.Tap(20, 280);  // outside the dropped list
    EXPECT_EQ(grid.ChoiceCombo(), nullptr);
    ASSERT_EQ(rules.commits.size(), 1u);
    EXPECT_EQ(rules.commits[0].entry, 1);
    EXPECT_EQ(rules.commits[0].savedText, u"normal");
    EXPECT_EQ(grid.GetItemText(0, 1), u"Normal");
    // With no entry selected when it opened, nothing changes.
    t.Tap(kValueX, Y(grid, 1));
    ASSERT_NE(grid.ChoiceCombo(), nullptr);
    t.Tap(20, 280);
    EXPECT_EQ(grid.ChoiceCombo(), nullptr);
    EXPECT_EQ(rules.commits.size(), 1u);
    EXPECT_EQ(grid.GetItemText(1, 1), u"Unlisted");
}

TEST_F(GridTest, EscapeInAChoiceListLeavesTheRow) {
    CFieldGrid grid(PimBuild::Tasks);
    MakeGrid(grid);
    grid.AddRow(u"Priority", u"Low", kRowTaskChoice, &kPriorities);
    t.Tap(kValueX, Y(grid, 0));
    // Down moves the selection, but Escape discards it: no commit, and the row keeps Low.
    t.Key("Down");
    t.Key("Escape");
    EXPECT_EQ(grid.ChoiceCombo(), nullptr);
    EXPECT_TRUE(rules.commits.empty());
    EXPECT_EQ(grid.GetItemText(0, 1), u"Low");
}

TEST_F(GridTest, TheSubjectComboDropsAtMostEightSuggestions) {
    struct Case {
        int suggestions;
        int lines;
    };
    // 12 suggestions drop 8 lines; 3 drop 3.
    for (Case c : {Case{12, 8}, Case{3, 3}}) {
        CFieldGrid grid(PimBuild::Tasks);
        MakeGrid(grid);
        std::vector<CString> list;
        for (int i = 0; i < c.suggestions; ++i) list.push_back(CString(u"Suggestion ") + CString(char16_t(u'A' + i)));
        grid.AddRow(u"Subject", u"suggestion b", kRowTaskText, &list);
        t.Tap(kValueX, Y(grid, 0));
        CGridTextCombo* combo = grid.TextCombo();
        ASSERT_NE(combo, nullptr);
        // "suggestion b" selects "Suggestion B", entry 1.
        EXPECT_EQ(combo->GetCurSel(), 1);
        EXPECT_EQ(SipGetInfo(nullptr), FALSE);
        combo->SendMessage(CB_SHOWDROPDOWN, TRUE);
        RECT dropped{};
        combo->SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        RECT field;
        combo->GetWindowRect(&field);
        int item = int(combo->SendMessage(CB_GETITEMHEIGHT, 0));
        // Lines are (dropped height − field height − 2) / item height.
        EXPECT_EQ((dropped.bottom - dropped.top - (field.bottom - field.top) - 2) / item, c.lines) << c.suggestions;
        // Escape closes the drop before the grid is destroyed for the next case.
        t.Key("Escape");
        grid.DestroyWindow();
    }
}

TEST_F(GridTest, TheSubjectCommitsItsTextAndHidesThePanel) {
    CFieldGrid grid(PimBuild::Tasks);
    MakeGrid(grid);
    std::vector<CString> list = {u"Call", u"Write"};
    grid.AddRow(u"Subject", u"", kRowTaskText, &list);
    t.Tap(kValueX, Y(grid, 0));
    SIPINFO sip{};
    sip.cbSize = sizeof sip;
    SipGetInfo(&sip);
    // The panel is up while the subject combo is open and goes down once Enter commits.
    EXPECT_TRUE(sip.fdwFlags & SIPF_ON);
    t.Type(u"Plan");
    t.Key("Enter");
    EXPECT_EQ(grid.TextCombo(), nullptr);
    EXPECT_EQ(grid.GetItemText(0, 1), u"Plan");
    ASSERT_EQ(rules.commits.size(), 1u);
    EXPECT_EQ(rules.commits[0].editorId, kGridTextComboId);
    SipGetInfo(&sip);
    EXPECT_FALSE(sip.fdwFlags & SIPF_ON);
    grid.DestroyWindow();
    // After the grid is destroyed, the fake's subject holds the committed text.
    EXPECT_EQ(rules.subject, u"Plan");
}

SYSTEMTIME PickerTime(CGridDate* picker) {
    SYSTEMTIME st{};
    picker->GetTime(&st);
    return st;
}

TEST_F(GridTest, TheContactsPickerOpensOnTheRowsDateOrToday) {
    CFieldGrid grid(PimBuild::Contacts);
    MakeGrid(grid);
    grid.AddRow(u"Birthday", u"", kRowContactDate);
    grid.AddRow(u"Anniversary", u"2003-07-15", kRowContactDate);
    // An empty birthday opens on today. The picker spans the value cell, from 90 to 240.
    t.Tap(kValueX, Y(grid, 0));
    ASSERT_NE(grid.DateEditor(), nullptr);
    SYSTEMTIME today;
    GetLocalTime(&today);
    SYSTEMTIME shown = PickerTime(grid.DateEditor());
    EXPECT_EQ(shown.wYear, today.wYear);
    EXPECT_EQ(shown.wDay, today.wDay);
    RECT r;
    grid.DateEditor()->GetWindowRect(&r);
    EXPECT_EQ(r.left, 90);
    EXPECT_EQ(r.right, 240);
    // The ISO text 2003-07-15 opens on that date.
    t.Tap(kValueX, Y(grid, 1));
    ASSERT_NE(grid.DateEditor(), nullptr);
    shown = PickerTime(grid.DateEditor());
    EXPECT_EQ(shown.wYear, 2003);
    EXPECT_EQ(shown.wMonth, 7);
    EXPECT_EQ(shown.wDay, 15);
}

// The calendar dropped from the open picker.
HWND DropCalendar(display::TestHarness& t) {
    // F4 drops the calendar, which holds the mouse capture, so GetCapture returns it.
    t.Key("F4");
    return GetCapture();
}

TEST_F(GridTest, APickedDayIsCommittedOnce) {
    CFieldGrid grid(PimBuild::Tasks);
    MakeGrid(grid);
    grid.AddRow(u"Start", u"3/14/2024", kRowTaskDate);
    t.Tap(kValueX, Y(grid, 0));
    ASSERT_NE(grid.DateEditor(), nullptr);
    HWND calendar = DropCalendar(t);
    ASSERT_NE(calendar, nullptr);
    // Right moves from the 14th to the 15th; Return sent to the calendar picks it.
    t.Key("Right");
    SendMessageW(calendar, WM_KEYDOWN, VK_RETURN, 0);
    t.PumpUntilIdle();
    EXPECT_EQ(grid.DateEditor(), nullptr);
    ASSERT_EQ(rules.commits.size(), 1u);
    EXPECT_EQ(rules.commits[0].date.GetDay(), 15);
    EXPECT_EQ(rules.commits[0].editorId, kGridTasksDateId);
    // The calendar closes with the editor.
    EXPECT_FALSE(IsWindow(calendar));
    // A second report of the same edit finds no date editor and changes nothing.
    grid.SendMessage(ParamsOf(PimBuild::Tasks).editorDone, kGridTasksDateId, 0);
    EXPECT_EQ(rules.commits.size(), 1u);
    EXPECT_EQ(grid.GetItemText(0, 1), rules.commits[0].text);
}

TEST_F(GridTest, AContactsPickIsWrittenAsAnIsoDate) {
    CFieldGrid grid(PimBuild::Contacts);
    MakeGrid(grid);
    grid.AddRow(u"Birthday", u"2003-07-15", kRowContactDate);
    t.Tap(kValueX, Y(grid, 0));
    HWND calendar = DropCalendar(t);
    ASSERT_NE(calendar, nullptr);
    // Down moves a week, from the 15th to the 22nd, and the row shows it as 2003-07-22.
    t.Key("Down");
    SendMessageW(calendar, WM_KEYDOWN, VK_RETURN, 0);
    t.PumpUntilIdle();
    EXPECT_EQ(grid.DateEditor(), nullptr);
    EXPECT_EQ(grid.GetItemText(0, 1), u"2003-07-22");
}

// A date typed into the picker (2, Right, 20, 2024) is kept on Enter and when
// a tap elsewhere takes the focus; Escape, or leaving without a change, keeps
// the row as it was. In both builds.
TEST_F(GridTest, ATypedDateIsKeptOnEnterAndWhenLeftChanged) {
    struct Case {
        PimBuild build;
        bool type;
        const char* end;  // a key, or "tap" on another row
        const char16_t* row;
    } cases[] = {
        {PimBuild::Tasks, true, "Enter", u"2/20/2024"},     {PimBuild::Tasks, true, "tap", u"2/20/2024"},
        {PimBuild::Tasks, true, "Escape", u"None"},         {PimBuild::Tasks, false, "tap", u"None"},
        {PimBuild::Contacts, true, "Enter", u"2024-02-20"}, {PimBuild::Contacts, true, "tap", u"2024-02-20"},
        {PimBuild::Contacts, true, "Escape", u""},          {PimBuild::Contacts, false, "tap", u""},
    };
    for (const Case& c : cases) {
        const bool tasks = c.build == PimBuild::Tasks;
        rules.commits.clear();
        rules.date = COleDateTime(4501, 1, 1, 0, 0, 0);
        CFieldGrid grid(c.build);
        MakeGrid(grid);
        grid.AddRow(u"Due", tasks ? u"None" : u"", tasks ? kRowTaskDate : kRowContactDate);
        for (int i = 0; i < 3; ++i) grid.AddRow(u"Other", u"x", tasks ? kRowTaskDate : kRowContactText);
        t.Tap(kValueX, Y(grid, 0));
        ASSERT_NE(grid.DateEditor(), nullptr);
        if (c.type) {
            // "2", then Right to the day field, then "20" and "2024" give 2/20/2024.
            t.Type(u"2");
            t.Key("Right");
            t.Type(u"202024");
        }
        // The tap on row 3 takes the focus from the picker.
        if (std::string(c.end) == "tap") t.Tap(kValueX, Y(grid, 3));
        else t.Key(c.end);
        const std::string what = std::string(tasks ? "tasks " : "contacts ") + (c.type ? "typed, " : "") + c.end;
        EXPECT_EQ(Utf16ToUtf8(std::u16string(grid.GetItemText(0, 1))), Utf16ToUtf8(c.row)) << what;
        if (tasks) {
            // Only a changed row commits; Escape and an untouched picker commit nothing.
            ASSERT_EQ(rules.commits.size(), c.row == std::u16string(u"None") ? 0u : 1u) << what;
            if (!rules.commits.empty()) {
                const COleDateTime& d = rules.commits[0].date;
                // Year, month and day are folded into one number: 2024-02-20 gives 20240220.
                EXPECT_EQ(d.GetYear() * 10000 + d.GetMonth() * 100 + d.GetDay(), 20240220) << what;
            }
        }
        grid.DestroyWindow();
    }
}

TEST_F(GridTest, ARowShowingNoDateOpensThePickerOnToday) {
    CFieldGrid grid(PimBuild::Tasks);
    MakeGrid(grid);
    rules.date = COleDateTime(4501, 1, 1, 0, 0, 0);
    grid.AddRow(u"Due", u"None", kRowTaskDate);
    t.Tap(kValueX, Y(grid, 0));
    ASSERT_NE(grid.DateEditor(), nullptr);
    SYSTEMTIME today;
    GetLocalTime(&today);
    // A row showing "None" opens on today's year.
    EXPECT_EQ(PickerTime(grid.DateEditor()).wYear, today.wYear);
    // Below its row, as wide as the cell.
    RECT r;
    grid.DateEditor()->GetWindowRect(&r);
    // 20 is the bottom of row 0 in the tasks build.
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 240);
}

TEST_F(GridTest, TheReminderRowSplitsIntoDateAndTime) {
    CFieldGrid grid(PimBuild::Tasks);
    MakeGrid(grid);
    // The fake splits row 1 into a date part and a time part.
    rules.splitRow = 1;
    grid.AddRow(u"Due", u"3/14/2024", kRowTaskDate);
    grid.AddRow(u"Remind", u"3/14/2024 09:30", kRowTaskDate);
    // x 200 falls in the time part, which starts at 90 + 75 + 4 = 169.
    t.Tap(200, Y(grid, 1));
    ASSERT_NE(grid.TimeEditor(), nullptr);
    CString text;
    grid.TimeEditor()->GetWindowText(text);
    EXPECT_EQ(text, u"09:30");
    RECT r;
    grid.TimeEditor()->GetWindowRect(&r);
    EXPECT_EQ(r.left, 90 + 75 + 4);
    t.Type(u"1015");
    // Typing 1015 and pressing Enter commits "10:15".
    t.Key("Enter");
    EXPECT_EQ(grid.TimeEditor(), nullptr);
    ASSERT_EQ(rules.commits.size(), 1u);
    EXPECT_EQ(rules.commits[0].text, u"10:15");
    t.Tap(100, Y(grid, 1));
    ASSERT_NE(grid.DateEditor(), nullptr);
    grid.DateEditor()->GetWindowRect(&r);
    // x 100 opens the date part, which ends at x 165 and at row 1's bottom, 40.
    EXPECT_EQ(r.bottom, 40);
    EXPECT_EQ(r.right, 90 + 75);
}

TEST_F(GridTest, CommitPendingEditCommitsAndClosesTheMainWindow) {
    CFieldGrid grid(PimBuild::Contacts);
    MakeGrid(grid);
    grid.AddRow(u"Note", u"", kRowContactText);
    t.Tap(kValueX, Y(grid, 0));
    t.Type(u"Kept");
    CWinApp app;
    // CommitPendingEdit closes through the app's main window, so the host is set as that window.
    app.m_pMainWnd = &host;
    grid.CommitPendingEdit();
    t.PumpUntilIdle();
    EXPECT_EQ(grid.TextEditor(), nullptr);
    EXPECT_EQ(grid.GetItemText(0, 1), u"Kept");
    EXPECT_FALSE(GridClosePending());
    // The edit is committed, no close is left pending, and the host got one WM_CLOSE.
    EXPECT_EQ(host.Count(WM_CLOSE, 0), 1);
    app.m_pMainWnd = nullptr;
}

}  // namespace
