// The frame and the task list in this process: rows, taps, the long press,
// dragging, deleting and copying, the filter buttons, the input panel and
// the database watch.
#include "pim/tasks/tests/frame_support.h"

#include "pim/tasks/res/ids.h"
#include "pim/tasks/store/task_settings.h"
#include "platform/base/text.h"
#include "platform/display/script.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/locale.h"
#include "platform/stores/poom.h"
#include "platform/user/screen.h"
#include "platform/user/sip.h"
#include "platform/user/user.h"

namespace {

using agendo_test::FrameTest;

// The fixture lists Beta, alpha and Gamma, but they must come out as alpha, Beta, Gamma, so the
// subject order ignores case. The completed Gamma is still shown, and it shows as checked in the
// last row.
TEST_F(FrameTest, RowsAre21PixelsHighAndShowEveryTaskInSubjectOrder) {
    Start("task Subject=Beta\ntask Subject=alpha Importance=2\ntask Subject=Gamma Complete=1\n");
    EXPECT_EQ(Subjects(), (std::vector<std::u16string>{u"alpha", u"Beta", u"Gamma"}));
    ASSERT_EQ(list().GetItemCount(), 3);
    RECT r{};
    ListView_GetItemRect(list().m_hWnd, 0, &r, LVIR_BOUNDS);
    EXPECT_EQ(r.bottom - r.top, 21);
    EXPECT_FALSE(list().GetCheck(0));
    EXPECT_TRUE(list().GetCheck(2));
    LVITEMW item{};
    item.mask = LVIF_IMAGE | LVIF_PARAM;
    ListView_GetItem(list().m_hWnd, &item);
    // Row 0 is alpha, the only task seeded with Importance=2, and its row image is 2. The row's
    // lParam carries the oid of the task shown in that row.
    EXPECT_EQ(item.iImage, 2);
    EXPECT_EQ(CEOID(item.lParam), frame()->m_visible[0]->oid);
    EXPECT_EQ(std::u16string(list().GetItemText(0, 0)), u"alpha");
}

TEST_F(FrameTest, WithDatesRowsAre38PixelsAndAMissingDateIsTenSpaces) {
    // The dates option is written before Start, so the program reads it as it starts up. The
    // English US locale set next makes the date read month/day/year.
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, agendo::kTaskKey, u"TASK_OPTIONS", agendo::kOptionDates),
              ERROR_SUCCESS);
    nls::SetUserDefault(nls::kEnglishUS);
    Start("task Subject=Due Due=2026-03-17\n");
    RECT r{};
    ListView_GetItemRect(list().m_hWnd, 0, &r, LVIR_BOUNDS);
    EXPECT_EQ(r.bottom - r.top, 38);
    // With dates on, a row holds two lines: the subject, then a padded line with the due date.
    EXPECT_EQ(std::u16string(list().GetItemText(0, 0)), u"Due\r\n            3/17/2026");
}

TEST_F(FrameTest, ACheckCellTapStoresCompletionAndOpensNothing) {
    Start(Tasks(3));
    const CEOID oid = frame()->m_visible[1]->oid;
    // x=8 from the row's left lands in the check cell; the tests that select a row tap at x=100
    // instead.
    const POINT p = RowPoint(1, 8);
    t.Tap(p.x, p.y);
    EXPECT_TRUE(list().GetCheck(1));
    EXPECT_EQ(frame()->m_openIndex, -1);
    ASSERT_TRUE(frame()->m_store->LoadTask(oid));
    // A tap that completes a task stores Complete as -1, not 1, both in the store and in the
    // cached row.
    EXPECT_EQ(agendo::CurrentTask().Complete, -1);
    EXPECT_EQ(frame()->m_visible[1]->record.Complete, -1);
    // Again: open once more.
    t.Tap(p.x, p.y);
    ASSERT_TRUE(frame()->m_store->LoadTask(oid));
    EXPECT_EQ(agendo::CurrentTask().Complete, 0);
}

// A tap on a recurring task's check cell completes its current occurrence:
// the list shows that occurrence completed and the task again, not
// completed, at its next occurrence.
TEST_F(FrameTest, CompletingARecurringTaskShowsTheDoneOccurrenceAndTheNextOne) {
    // The task is seeded plain and made recurring by hand: loaded, edited in CurrentTask(), and
    // saved with recurrenceEdited raised so the store writes the recurrence.
    Start("task Subject=Weekly Start=2024-03-18 Due=2024-03-20\n");
    const CEOID oid = frame()->m_visible[0]->oid;
    ASSERT_TRUE(frame()->m_store->LoadTask(oid));
    agendo::CTaskRecord& task = agendo::CurrentTask();
    task.IsRecurring = 1;
    task.RecurrenceType = olRecursWeekly;  // weekly, on Mondays
    task.Interval = 1;
    task.DayOfWeekMask = 2;
    task.NoEndDate = 1;
    task.PatternStartDate = timeconv::MakeSystemTime(2024, 3, 18);
    frame()->m_storeContext.recurrenceEdited = true;
    ASSERT_TRUE(frame()->m_store->SaveTask(oid));
    // The flag is lowered again so that later saves are plain ones, and the refresh rebuilds the
    // list from the recurring task.
    frame()->m_storeContext.recurrenceEdited = false;
    frame()->RefreshTasks();

    const POINT p = RowPoint(0, 8);
    t.Tap(p.x, p.y);
    ASSERT_EQ(frame()->m_visible.size(), 2u);
    for (const auto* item : frame()->m_visible) {
        EXPECT_EQ(item->record.Subject, u"Weekly");
        const SYSTEMTIME& start = item->record.StartDate;
        if (item->oid == oid) {
            EXPECT_FALSE(item->record.Complete);
            // The key month*100+day turns a date into a number: 325 is March 25, one week after
            // the March 18 start. The original oid now holds the next, still open occurrence.
            EXPECT_EQ(start.wMonth * 100 + start.wDay, 325);
        } else {
            EXPECT_TRUE(item->record.Complete);
            EXPECT_FALSE(item->record.IsRecurring);
            // The other row is a new, non-recurring record, completed and dated March 18.
            EXPECT_EQ(start.wMonth * 100 + start.wDay, 318);
        }
    }
    EXPECT_EQ(list().GetItemCount(), 2);
    // Of the two rows, exactly one is checked.
    EXPECT_EQ(int(list().GetCheck(0)) + int(list().GetCheck(1)), 1);
}

TEST_F(FrameTest, ATapOnTheTextSelectsTheRow) {
    Start(Tasks(3));
    const POINT p = RowPoint(2, 100);
    t.Tap(p.x, p.y);
    // A tap on the text both selects the row and records it as open, by index and by oid, without
    // toggling its check.
    EXPECT_EQ(list().SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(frame()->m_openIndex, 2);
    EXPECT_EQ(frame()->m_openOid, frame()->m_visible[2]->oid);
    EXPECT_FALSE(list().GetCheck(2));
}

TEST_F(FrameTest, AHoldOf500And200MillisecondsOffersDeleteAndCopy) {
    Start(Tasks(3));
    gdi::testing::ScopedRecorder recorder;
    std::vector<std::u16string> shown;
    // The idle callback runs while the held-pen menu is up. It captures what was drawn, then
    // presses Escape to dismiss the menu, so the hold returns.
    t.WhenIdle([&] {
        shown = gdi::testing::RecordedTexts();
        t.Key("Escape");
    });
    const POINT p = RowPoint(1, 100);
    // 700 ms covers the 500 ms hold plus the 200 ms that follow it.
    t.Hold(p.x, p.y, 700);
    t.PumpUntilIdle();
    EXPECT_NE(std::find(shown.begin(), shown.end(), u"Удалит"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), u"Создать коп"), shown.end());
    EXPECT_EQ(frame()->m_openIndex, -1);  // no card for a long press
}

TEST_F(FrameTest, DraggingDownAndBackLeavesTheRowsBetween) {
    Start(Tasks(8));
    const POINT r3 = RowPoint(3, 100), r6 = RowPoint(6, 100), r4 = RowPoint(4, 100);
    t.PenDown(r3.x, r3.y);
    t.PenMove(r6.x, r6.y);
    // Dragging from row 3 to row 6 selects every row in that span, inclusive. Moving back to row 4
    // shrinks the selection to rows 3 and 4 rather than leaving rows 5 and 6 selected.
    EXPECT_EQ(list().SelectedRows(), (std::vector<int>{3, 4, 5, 6}));
    t.PenMove(r4.x, r4.y);
    t.PenUp(r4.x, r4.y);
    EXPECT_EQ(list().SelectedRows(), (std::vector<int>{3, 4}));
    EXPECT_EQ(frame()->m_openIndex, -1);
}

TEST_F(FrameTest, DeleteAsksWithNoAsDefaultAndNoKeepsEveryTask) {
    Start(Tasks(6));
    const int rows[] = {2, 3};
    t.Answer("messagebox", IDNO);
    // kMsgDeleteRows takes a pointer to an int array of row indexes in wParam and the count in
    // lParam. The harness answers the box with No.
    frame()->SendMessage(agendo::kMsgDeleteRows, WPARAM(rows), 2);
    const auto calls = t.Calls();
    ASSERT_EQ(Boxes(), std::vector<std::u16string>{u"Удалить?"});
    const UINT flags = calls.back().flags;
    // The flags are split by nibble: button set, icon, then default button. MB_DEFBUTTON2 makes No
    // the default.
    EXPECT_EQ(flags & 0x0F, UINT(MB_YESNO));
    EXPECT_EQ(flags & 0xF0, UINT(MB_ICONEXCLAMATION));
    EXPECT_EQ(flags & 0xF00, UINT(MB_DEFBUTTON2));
    // After No, both the cache and the list still hold all six tasks.
    EXPECT_EQ(frame()->m_cache.size(), 6u);
    EXPECT_EQ(list().GetItemCount(), 6);
}

// While "Удалить?" is up the list behind it hears no pen: a tap on another
// task's check cell toggles and saves nothing, and the box stays in front.
TEST_F(FrameTest, WhileDeleteAsksATapOnTheListReachesNothing) {
    Start(Tasks(4));
    const POINT check = RowPoint(0, 8);
    const int rows[] = {3};
    HWND activeDuring = nullptr;
    // With the hooks removed, the real message box runs its own modal loop. The nested WhenIdle
    // callbacks then run inside that loop: the first injects a tap on row 0's check cell, and the
    // second runs once that tap has been handled.
    user::testhooks::Uninstall();  // the real box, with its own loop
    t.WhenIdle([&] {
        user::InjectPenDown(check.x, check.y);
        user::InjectPenUp(check.x, check.y);
        t.WhenIdle([&] {
            activeDuring = GetActiveWindow();
            display::PressKey("Escape");  // No
        });
    });
    frame()->SendMessage(agendo::kMsgDeleteRows, WPARAM(rows), 1);
    // The hooks are put back before the checks, for TearDown and the later tests.
    user::testhooks::Install();
    // While the box was up, the active window was something other than the frame.
    EXPECT_NE(activeDuring, frame()->m_hWnd);
    EXPECT_EQ(frame()->m_cache.size(), 4u);
    for (const auto* item : frame()->m_visible)
        EXPECT_EQ(item->record.Complete, 0) << Utf16ToUtf8(item->record.Subject);
}

// The box's buttons speak the device's interface language: Russian on a
// Russian device, or after Lexshift switched to Russian.
TEST_F(FrameTest, TheDeleteQuestionsButtonsSpeakTheInterfacesLanguage) {
    // Each case pairs the device locale with the CurLang value written to HKCU "MUI" and the
    // button labels that must be drawn.
    struct Case {
        LCID locale;
        DWORD switched;  // HKCU "MUI" "CurLang"; 0: no switch yet
        std::vector<std::u16string> buttons;
    } cases[] = {
        {nls::kRussian, 0, {u"Да", u"Нет"}},
        {nls::kEnglishUS, 0, {u"Yes", u"No"}},
        {nls::kEnglishUS, nls::kRussian, {u"Да", u"Нет"}},
        {nls::kRussian, nls::kEnglishUS, {u"Yes", u"No"}},
    };
    Start(Tasks(2));
    for (const Case& c : cases) {
        nls::SetUserDefault(c.locale);
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", c.switched), ERROR_SUCCESS);
        std::vector<std::u16string> drawn;
        user::testhooks::Uninstall();  // the real box
        // Inside the real box's loop, the active window is the box. It is repainted under a
        // recorder to capture the button texts, then dismissed with Escape.
        t.WhenIdle([&] {
            gdi::testing::ScopedRecorder recorder;
            InvalidateRect(GetActiveWindow(), nullptr, TRUE);
            UpdateWindow(GetActiveWindow());
            drawn = gdi::testing::RecordedTexts();
            display::PressKey("Escape");
        });
        const int rows[] = {0};
        frame()->SendMessage(agendo::kMsgDeleteRows, WPARAM(rows), 1);
        user::testhooks::Install();
        for (const std::u16string& button : c.buttons)
            EXPECT_NE(std::find(drawn.begin(), drawn.end(), button), drawn.end())
                << c.locale << " " << c.switched << " " << Utf16ToUtf8(button);
    }
    // The loop leaves the locale at the last case's Russian, so English US is set back here.
    nls::SetUserDefault(nls::kEnglishUS);
}

TEST_F(FrameTest, YesDeletesExactlyTheRowsGiven) {
    Start(Tasks(6));
    const std::vector<std::u16string> before = Subjects();
    const int rows[] = {2, 5};  // rows apart, as Ctrl+Space selects them
    t.Answer("messagebox", IDYES);
    frame()->SendMessage(agendo::kMsgDeleteRows, WPARAM(rows), 2);
    std::vector<std::u16string> expected = before;
    // The higher index is erased first, so the lower one still points at the same subject. Erasing
    // index 2 first would move Task 5 to index 4.
    expected.erase(expected.begin() + 5);
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(Subjects(), expected);
    // A fresh read from the store must give the same list, so the deletion was stored, not just
    // dropped from the view.
    frame()->RefreshTasks();
    EXPECT_EQ(Subjects(), expected);
}

TEST_F(FrameTest, TheLongPressMenuCopiesTheSelectedRows) {
    Start(Tasks(4));
    // Rows 1 and 2 are selected directly. ID_LIST_COPY is then sent to the list the way its
    // long-press menu would send it.
    list().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    list().SendMessage(WM_COMMAND, ID_LIST_COPY);
    t.PumpUntilIdle();
    // Sorted by subject, each copy lands right after its original.
    EXPECT_EQ(Subjects(),
              (std::vector<std::u16string>{u"Task 0", u"Task 1", u"Task 1", u"Task 2", u"Task 2", u"Task 3"}));
}

// The cache keeps no notes; a copy takes them from the store all the same.
TEST_F(FrameTest, ACopyKeepsTheNotes) {
    Start("task Subject=Noted Body=\"Купить: молоко, хлеб\"\ntask Subject=Plain\n");
    const int rows[] = {0};
    frame()->SendMessage(agendo::kMsgCopyRows, WPARAM(rows), 1);
    // Both the original and its copy sort as "Noted" into rows 0 and 1. Each is reloaded from the
    // store to read the body.
    ASSERT_EQ(Subjects(), (std::vector<std::u16string>{u"Noted", u"Noted", u"Plain"}));
    for (int row : {0, 1}) {
        ASSERT_TRUE(frame()->m_store->LoadTask(frame()->m_visible[size_t(row)]->oid));
        EXPECT_EQ(Utf16ToUtf8(agendo::CurrentTask().Body), "Купить: молоко, хлеб") << row;
    }
}

TEST_F(FrameTest, FilterButtonsActAsRadioButtonsFollowingTheHeader) {
    Start("task Subject=Open\ntask Subject=Done Complete=1\n");
    // TB_ISBUTTONCHECKED returns nonzero when the command bar shows the button as checked.
    auto checked = [&](int id) { return frame()->m_commandBar.SendMessage(TB_ISBUTTONCHECKED, WPARAM(id)) != 0; };
    struct Step {
        int command;
        int filter;
        bool open, done;
        std::vector<std::u16string> shown;
    };
    // Open and Done check their own button. All leaves both unchecked and shows both tasks in
    // subject order.
    const Step steps[] = {
        {ID_FILTER_OPEN, agendo::kFilterOpen, true, false, {u"Open"}},
        {ID_FILTER_DONE, agendo::kFilterDone, false, true, {u"Done"}},
        {ID_FILTER_ALL, agendo::kFilterAll, false, false, {u"Done", u"Open"}},
    };
    for (const Step& s : steps) {
        t.Command(s.command);
        t.PumpUntilIdle();
        EXPECT_EQ(frame()->m_headerBar.m_filter, s.filter) << s.command;
        EXPECT_EQ(checked(ID_FILTER_OPEN), s.open) << s.command;
        EXPECT_EQ(checked(ID_FILTER_DONE), s.done) << s.command;
        EXPECT_EQ(Subjects(), s.shown) << s.command;
    }
    // The header's choice moves the check mark too.
    frame()->m_headerBar.m_filter = agendo::kFilterOpen;
    t.PumpUntilIdle();
    EXPECT_TRUE(checked(ID_FILTER_OPEN));
    // "Новое де", the options and the quick-entry bar are offered.
    EXPECT_NE(frame()->m_commandBar.SendMessage(TB_ISBUTTONENABLED, WPARAM(ID_QUICKBAR_BUTTON)), 0);
    for (int id : {ID_NEWTASK, ID_OPTIONS, ID_QUICKBAR, ID_QUICKBAR_BUTTON}) {
        CCmdUI ui;
        ui.m_nID = UINT(id);
        // DoUpdate has the frame's update handler set the CCmdUI's enabled state for that id.
        ui.DoUpdate(frame(), TRUE);
        EXPECT_TRUE(ui.Enabled()) << id;
    }
}

TEST_F(FrameTest, TheCategoryFilterKeepsTasksNamingTheCategory) {
    Start(
        "task Subject=Both Categories=\"Деловые, Личные\"\ntask Subject=None\ntask Subject=Work Categories=Деловые\n");
    const std::u16string name = u"Личные";
    // lParam points to the category name. The string outlives the call because SendMessage returns
    // only once the message is handled. "Work" names only Деловые, so only "Both" is kept.
    frame()->SendMessage(agendo::kMsgHeaderChoice, agendo::kFilterCategory, reinterpret_cast<LPARAM>(name.c_str()));
    EXPECT_EQ(Subjects(), std::vector<std::u16string>{u"Both"});
}

TEST_F(FrameTest, TheListEndsWhereTheInputPanelBegins) {
    Start(Tasks(2));
    RECT full{};
    list().GetWindowRect(&full);
    // While the input panel is up, the list's top stays put and its bottom meets the panel's top.
    // Once the panel is down, the bottom returns to where it was.
    ASSERT_TRUE(SipShowIM(SIPF_ON));
    t.PumpUntilIdle();
    SIPINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(SipGetInfo(&info));
    RECT up{};
    list().GetWindowRect(&up);
    EXPECT_EQ(up.bottom, info.rcSipRect.top);
    EXPECT_EQ(up.top, full.top);
    SipShowIM(SIPF_OFF);
    t.PumpUntilIdle();
    RECT down{};
    list().GetWindowRect(&down);
    EXPECT_EQ(down.bottom, full.bottom);
}

// A row gives its subject 180 pixels on the handheld's screen and every
// pixel a wider screen adds: the shown rows are cut again when the screen
// takes another width, and come back as they were.
TEST_F(FrameTest, ALongSubjectShowsAsMuchAsTheScreensWidthHolds) {
    const std::u16string subject =
        u"Call the landlord about the rent of the flat on the third floor before the end of the month";
    Start("task Subject=\"" + Utf16ToUtf8(subject) + "\"\n");
    const auto shown = [&] { return std::u16string(list().GetItemText(0, 0)); };
    HDC dc = ::GetDC(list().m_hWnd);
    // Text is measured with the list's row font, so the widths match what the rows draw.
    HGDIOBJ old = SelectObject(dc, list().RowFont());
    const auto width = [&](const std::u16string& s) {
        SIZE size{};
        GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &size);
        return int(size.cx);
    };
    const auto cut = [&](const std::u16string& s) {
        // A cut subject is a prefix of the full subject followed by "...".
        return s.size() > 3 && s.ends_with(u"...") && subject.starts_with(s.substr(0, s.size() - 3));
    };
    // These bounds make the subject too wide for 180 and 260 pixels but narrow enough for 740, so
    // each screen below takes a different path.
    ASSERT_GT(width(subject), 260);
    ASSERT_LT(width(subject), 740);
    const std::u16string handheld = shown();
    EXPECT_TRUE(cut(handheld)) << Utf16ToUtf8(handheld);
    EXPECT_LE(width(handheld), 180);
    EXPECT_EQ(agendo::SubjectWidth(), 180);

    ASSERT_TRUE(user::ChangeScreenSize(320, 240));
    t.PumpUntilIdle();
    // The 180 pixels grow by the added width: at 320 wide, 180 + (320 - 240) = 260.
    EXPECT_EQ(agendo::SubjectWidth(), 260);
    const std::u16string landscape = shown();
    EXPECT_TRUE(cut(landscape)) << Utf16ToUtf8(landscape);
    EXPECT_LE(width(landscape), 260);
    EXPECT_GT(landscape.size(), handheld.size());

    ASSERT_TRUE(user::ChangeScreenSize(800, 480));
    t.PumpUntilIdle();
    // At 800 wide, 180 + (800 - 240) = 740, which holds the whole subject with no cut.
    EXPECT_EQ(agendo::SubjectWidth(), 740);
    EXPECT_EQ(shown(), subject);

    ASSERT_TRUE(user::ChangeScreenSize(240, 320));
    t.PumpUntilIdle();
    // Back at 240x320, the cut must match the first one exactly.
    EXPECT_EQ(shown(), handheld);
    SelectObject(dc, old);
    ::ReleaseDC(list().m_hWnd, dc);
}

TEST_F(FrameTest, AFailedOpenOfTheTasksDatabaseIsReportedAndTheProgramRunsOn) {
    Start(Tasks(2));
    // The armed fault makes the database open inside WatchTaskDatabase fail. It is cleared at once
    // so later opens succeed.
    fault::Arm("db-open");
    frame()->WatchTaskDatabase();
    fault::Clear();
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Невозможно открыть"});
    EXPECT_EQ(frame()->m_taskDatabase, nullptr);
    frame()->RefreshTasks();
    // Even without a watched database, a refresh still lists both tasks.
    EXPECT_EQ(list().GetItemCount(), 2);
}

TEST_F(FrameTest, ReloadAndCloseWithNoViewEndsTheProgram) {
    Start(Tasks(1));
    std::string error;
    // The task is seeded after the program started, so only the reload can bring it into the list.
    ASSERT_TRUE(seed::ApplyFixture("task Subject=Later\n", &error)) << error;
    frame()->SendMessage(agendo::kMsgReload);
    EXPECT_EQ(list().GetItemCount(), 2);
    EXPECT_FALSE(frame()->m_busy);
    // With no view open, CloseTopView has nothing to close and returns FALSE.
    EXPECT_FALSE(frame()->CloseTopView(FALSE));
    frame()->PostMessage(WM_CLOSE);
    t.PumpUntilIdle();
    // Once the close is handled, GetMainFrame returns null, so TearDown finds no frame to destroy.
    EXPECT_EQ(frame(), nullptr);
}

}  // namespace
