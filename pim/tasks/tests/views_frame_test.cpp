// The frame with the views over its list: the card a tapped row opens, the
// header bar's menus, the quick-entry bar, the options and the category
// picker, and WM_CLOSE closing only the top-most of them.
#include "pim/tasks/tests/frame_support.h"

#include "platform/base/text.h"

#include "pim/tasks/res/ids.h"
#include "pim/tasks/store/task_settings.h"
#include "pim/tasks/views/option_view.h"
#include "pim/tasks/views/task_card_view.h"
#include "pim/widgets/category_picker.h"
#include "platform/display/script.h"
#include "platform/kernel/registry.h"
#include "platform/user/sip.h"
#include "platform/user/testhooks.h"

#include <filesystem>

#include "platform/kernel/locale.h"
#include "platform/kernel/testing_child.h"

namespace {

using agendo_test::FrameTest;

// Menu captions in menu order; a separator shows as an empty text.
std::vector<std::u16string> Texts(const std::vector<agendo::CListHeaderBar::Item>& items) {
    std::vector<std::u16string> out;
    for (const auto& i : items) out.push_back(i.text);
    return out;
}

TEST_F(FrameTest, ATappedRowOpensItsCardAndCloseTakesItAway) {
    // Row 1 tapped at x = 120 is Beta: the card opens for index 1, loads Beta into the current
    // task, and sits just below the view band. WM_CLOSE then removes the card but keeps the frame.
    Start("task Subject=Alpha Categories=Деловые\ntask Subject=Beta\n");
    const POINT p = RowPoint(1, 120);
    t.Tap(p.x, p.y);
    ASSERT_NE(frame()->m_cardView, nullptr);
    EXPECT_EQ(frame()->m_openIndex, 1);
    EXPECT_EQ(frame()->m_cardView->GetDlgCtrlID(), int(agendo::kCardViewId));
    EXPECT_EQ(agendo::CurrentTask().Subject, u"Beta");
    CRect card;
    frame()->m_cardView->GetWindowRect(&card);
    frame()->ScreenToClient(&card);
    EXPECT_EQ(card.top, agendo::kViewBandHeight);
    frame()->PostMessage(WM_CLOSE);
    t.PumpUntilIdle();
    EXPECT_EQ(frame()->m_cardView, nullptr);
    ASSERT_NE(frame(), nullptr);
}

TEST_F(FrameTest, TheCategoryMenuOffersSixNamesAndTheSixthFilters) {
    std::string fixture;
    for (int i = 1; i <= 7; ++i)
        fixture += "task Subject=T" + std::to_string(i) + " Categories=C" + std::to_string(i) + "\n";
    // With the stored category list emptied, the menu's names come from the seven tasks. Only the
    // first six are offered, followed by an empty-text item and the two completion filters.
    agendo::WriteCategoryList({});
    Start(fixture);
    auto& header = frame()->m_headerBar;
    const auto menu = header.CategoryMenu();
    EXPECT_EQ(Texts(menu), (std::vector<std::u16string>{u"C1", u"C2", u"C3", u"C4", u"C5", u"C6", u"", u"Незавершенн",
                                                        u"Выполненное д"}));
    // The sixth name's id, as the test expects it. Choosing it filters the list to T6 and shows
    // the name followed by a space.
    EXPECT_EQ(menu[5].id, 756u);
    header.Choose(756);
    t.PumpUntilIdle();
    EXPECT_EQ(Subjects(), std::vector<std::u16string>{u"T6"});
    EXPECT_EQ(header.CategoryText(), u"C6 ");
    EXPECT_TRUE(header.CategoryMenu()[5].checked);
    EXPECT_FALSE(header.CategoryMenu()[0].checked);
    // 16 chooses the "Незавершенно" filter, shown at menu index 7, and 65536 chooses "Завершено".
    // An unknown id leaves m_filter at 65536.
    header.Choose(16);
    EXPECT_EQ(header.CategoryText(), u"Незавершенно");
    EXPECT_TRUE(header.CategoryMenu()[7].checked);
    header.Choose(65536);
    EXPECT_EQ(header.CategoryText(), u"Завершено");
    header.Choose(12345);  // no such item: nothing changes
    EXPECT_EQ(header.m_filter, 65536);
}

TEST_F(FrameTest, ChoosingTheSameSortAgainReversesIt) {
    Start("task Subject=b Importance=0\ntask Subject=a Importance=2\ntask Subject=c Complete=1\n");
    auto& header = frame()->m_headerBar;
    EXPECT_EQ(Texts(header.SortMenu()),
              (std::vector<std::u16string>{u"Статус", u"Приорите", u"Тема", u"Дата начал", u"Дата око"}));
    // Subject (index 2) is checked before any choice. Status is chosen first, so the next Subject
    // choice sorts ascending; each repeat reverses it: a-b-c, c-b-a, a-b-c.
    EXPECT_TRUE(header.SortMenu()[2].checked);
    header.Choose(agendo::kSortStatus);
    EXPECT_EQ(header.SortText(), u"Статус");
    const std::vector<std::u16string> up{u"a", u"b", u"c"}, down{u"c", u"b", u"a"};
    for (const auto& expected : {up, down, up}) {
        header.Choose(agendo::kSortSubject);
        t.PumpUntilIdle();
        EXPECT_EQ(Subjects(), expected);
        EXPECT_EQ(header.SortText(), u"Тема");
    }
    EXPECT_TRUE(header.SortMenu()[2].checked);
}

TEST_F(FrameTest, TheHeaderButtonsOpenTheirMenus) {
    Start("task Subject=A Categories=Деловые\n");
    CRect button;
    frame()->m_headerBar.GetDlgItem(agendo::kSortButtonId)->GetWindowRect(&button);
    // The menu is answered with the first sort.
    // The keys go to the menu's own loop.
    t.WhenIdle([] {
        for (int vk : {VK_DOWN, VK_RETURN}) {
            user::InjectKey(vk, true);
            user::InjectKey(vk, false);
        }
    });
    t.Tap(button.CenterPoint().x, button.CenterPoint().y);
    t.PumpUntilIdle();
    EXPECT_EQ(frame()->m_headerBar.m_sort, agendo::kSortStatus);
}

TEST_F(FrameTest, ACloseWhileAHeaderMenuIsUpWaitsForTheChoice) {
    Start("task Subject=A\n");
    CRect button;
    frame()->m_headerBar.GetDlgItem(agendo::kSortButtonId)->GetWindowRect(&button);
    HWND window = frame()->m_hWnd;
    bool heldDuringMenu = false;
    // The close is sent synchronously from inside the menu's loop. The window must still exist
    // there, and must be gone once the tap, with the choice it made, has returned.
    t.WhenIdle([window, &heldDuringMenu] {
        SendMessageW(window, WM_CLOSE, 0, 0);  // as another program would
        heldDuringMenu = IsWindow(window);
        for (int vk : {VK_DOWN, VK_RETURN}) {
            user::InjectKey(vk, true);
            user::InjectKey(vk, false);
        }
    });
    t.Tap(button.CenterPoint().x, button.CenterPoint().y);
    // The choice was carried out on a bar still there; the close came after.
    EXPECT_TRUE(heldDuringMenu);
    EXPECT_FALSE(IsWindow(window));
}

// The pen goes down on the list while the quick-entry edit has the focus:
// leaving the edit makes the task and refills the rows, yet the press acts on
// the row that was under the pen. A check-cell tap completes that task; a
// tap on a row's text takes the focus and opens no card.
TEST_F(FrameTest, ATapAfterQuickEntryActsOnTheRowsAsTheyWere) {
    Start("task Subject=\"Buy milk\"\n");
    t.Command(ID_QUICKBAR_BUTTON);
    t.PumpUntilIdle();
    agendo::CQuickBar& bar = frame()->m_quickBar;
    // Focuses the edit, types, then taps a row. The tap takes the focus from the edit, which
    // creates the task and refills the rows before the press is handled.
    auto typeThenTap = [&](const std::u16string& subject, int row, int x) {
        bar.Edit().SetFocus();
        t.PumpUntilIdle();
        t.Type(subject);
        const POINT p = RowPoint(row, x);
        t.Tap(p.x, p.y);
    };
    // Returns the visible task's completed value, or 99 when no visible row has that subject.
    auto complete = [&](const std::u16string& subject) {
        for (const auto* item : frame()->m_visible)
            if (item->record.Subject == subject) return item->record.Complete;
        return int32_t(99);
    };
    // Before the tap, row 0 is "Buy milk". "Aaa first" then sorts above it, yet the check-cell tap
    // at x = 8 must still complete "Buy milk" (-1), leave the new task undone, and open no card.
    typeThenTap(u"Aaa first", 0, 8);
    EXPECT_EQ(Subjects(), (std::vector<std::u16string>{u"Aaa first", u"Buy milk"}));
    EXPECT_EQ(complete(u"Buy milk"), -1);
    EXPECT_EQ(complete(u"Aaa first"), 0);
    EXPECT_EQ(frame()->m_cardView, nullptr);

    // Row 1 at x = 120 was "Buy milk" before "Aab second" moved in there. A tap on the text opens
    // no card and gives the list the focus.
    typeThenTap(u"Aab second", 1, 120);
    EXPECT_EQ(Subjects(), (std::vector<std::u16string>{u"Aaa first", u"Aab second", u"Buy milk"}));
    EXPECT_EQ(frame()->m_cardView, nullptr);
    EXPECT_EQ(CWnd::GetFocus(), &frame()->m_list);
}

TEST_F(FrameTest, TheQuickBarMakesATaskFromItsSubject) {
    Start("task Subject=Old\n");
    t.Command(ID_QUICKBAR_BUTTON);
    t.PumpUntilIdle();
    ASSERT_TRUE(frame()->m_quickBarShown);
    agendo::CQuickBar& bar = frame()->m_quickBar;
    CRect place, list;
    bar.GetWindowRect(&place);
    frame()->ScreenToClient(&place);
    // The bar overlaps the header's last pixel and is 22 high. The list starts below it by the
    // same 22, and the edit first shows its prompt.
    EXPECT_EQ(place.top, frame()->m_headerRect.bottom - 1);
    EXPECT_EQ(place.Height(), 22);
    frame()->m_list.GetWindowRect(&list);
    frame()->ScreenToClient(&list);
    EXPECT_EQ(list.top, frame()->m_headerRect.bottom - 1 + 22);
    CString text;
    bar.Edit().GetWindowText(text);
    EXPECT_EQ(std::u16string(text), u"Нажмите для создания нового");

    // Leaving the edit empty makes nothing.
    bar.Edit().SetFocus();
    t.PumpUntilIdle();
    frame()->m_list.SetFocus();
    t.PumpUntilIdle();
    EXPECT_EQ(Subjects(), std::vector<std::u16string>{u"Old"});

    // The high button, then a subject.
    CRect high;
    // The high button moves the focus to the edit. The task then made gets importance 2, after
    // which the prompt comes back and the bar's importance returns to 1.
    bar.HighButton().GetWindowRect(&high);
    t.Tap(high.CenterPoint().x, high.CenterPoint().y);
    EXPECT_EQ(CWnd::GetFocus(), &bar.Edit());
    t.Type(u"Купить хлеб");
    frame()->m_list.SetFocus();
    t.PumpUntilIdle();
    EXPECT_EQ(Subjects(), (std::vector<std::u16string>{u"Old", u"Купить хлеб"}));
    for (const auto* item : frame()->m_visible)
        if (item->record.Subject == u"Купить хлеб") {
            EXPECT_EQ(item->record.Importance, 2);
        }
    bar.Edit().GetWindowText(text);
    EXPECT_EQ(std::u16string(text), u"Нажмите для создания нового");
    EXPECT_EQ(bar.m_importance, 1);

    // The command hides the bar, destroying its window, and moves the list back up to the header.
    t.Command(ID_QUICKBAR);
    t.PumpUntilIdle();
    EXPECT_FALSE(frame()->m_quickBarShown);
    EXPECT_EQ(bar.m_hWnd, nullptr);
    frame()->m_list.GetWindowRect(&list);
    frame()->ScreenToClient(&list);
    EXPECT_EQ(list.top, frame()->m_headerRect.bottom - 1);
}

TEST(SoundText, EveryWavIsTakenOut) {
    // Every ".wav" is removed, even mid-path: "\\My.wav Sounds\\a.wav" becomes "\\My Sounds\\a".
    EXPECT_EQ(agendo::SoundShownText(u"\\My.wav Sounds\\a.wav"), u"\\My Sounds\\a");
    EXPECT_EQ(agendo::SoundShownText(u"\\Windows\\Alarm2.wav"), u"\\Windows\\Alarm2");
    EXPECT_EQ(agendo::SoundShownText(u""), u"");
}

TEST_F(FrameTest, TheOptionsFollowTheBitsAndAreWrittenWhenClosed) {
    // Reminders and large font preset: the view's three boxes must follow these bits, and the
    // sound is shown without ".wav".
    constexpr DWORD kRemindersAndLargeFont = agendo::kOptionReminders | agendo::kOptionLargeFont;
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, agendo::kTaskKey, u"TASK_OPTIONS", kRemindersAndLargeFont),
              ERROR_SUCCESS);
    Start("task Subject=One\n");
    t.Command(ID_OPTIONS);
    t.PumpUntilIdle();
    ASSERT_NE(frame()->m_optionView, nullptr);
    CWnd* view = frame()->m_optionView;
    EXPECT_EQ(view->IsDlgButtonChecked(agendo::kRemindersBoxId), 1u);
    EXPECT_EQ(view->IsDlgButtonChecked(agendo::kDatesBoxId), 0u);
    EXPECT_EQ(view->IsDlgButtonChecked(agendo::kLargeFontBoxId), 1u);
    CString shown;
    view->GetDlgItemText(agendo::kSoundEditId, shown);
    EXPECT_EQ(std::u16string(shown), u"\\Windows\\Alarm2");
    // Closing untouched writes the value again, as a DWORD.
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, agendo::kTaskKey, u"TASK_OPTIONS", 0), ERROR_SUCCESS);
    frame()->PostMessage(WM_CLOSE);
    t.PumpUntilIdle();
    EXPECT_EQ(frame()->m_optionView, nullptr);
    EXPECT_EQ(agendo::ReadTaskOptions(), kRemindersAndLargeFont);
}

TEST_F(FrameTest, TickedBoxesComeBackAsTheListsRowsAndFont) {
    Start("task Subject=One Start=2026-03-05\n");
    t.Command(ID_OPTIONS);
    t.PumpUntilIdle();
    CWnd* view = frame()->m_optionView;
    ASSERT_NE(view, nullptr);
    for (UINT id : {agendo::kDatesBoxId, agendo::kLargeFontBoxId}) {
        CRect box;
        view->GetDlgItem(int(id))->GetWindowRect(&box);
        // Six pixels from the box's left edge hits the check box itself. Dates and large font get
        // ticked.
        t.Tap(box.left + 6, box.CenterPoint().y);
    }
    frame()->PostMessage(WM_CLOSE);
    t.PumpUntilIdle();
    // After the close, the frame, the registry and the list agree: rows 38 high and a bold row
    // font.
    EXPECT_EQ(frame()->m_options, agendo::kOptionDates | agendo::kOptionLargeFont);
    EXPECT_EQ(agendo::ReadTaskOptions(), agendo::kOptionDates | agendo::kOptionLargeFont);
    RECT r{};
    ListView_GetItemRect(list().m_hWnd, 0, &r, LVIR_BOUNDS);
    EXPECT_EQ(r.bottom - r.top, 38);
    LOGFONTW lf{};
    GetObjectW(list().RowFont(), sizeof lf, &lf);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
}

TEST_F(FrameTest, TheSoundIsWrittenBackAfterOkOrCancel) {
    Start();
    t.Command(ID_OPTIONS);
    t.PumpUntilIdle();
    CWnd* view = frame()->m_optionView;
    ASSERT_NE(view, nullptr);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, agendo::kTaskKey, 0, 0, &key), ERROR_SUCCESS);
    // With the sound value deleted, the cancelled dialog (answer 0) must still write a sound back,
    // the default path.
    ASSERT_EQ(RegDeleteValueW(key, u"TASK_REMINDER_SOUND"), ERROR_SUCCESS);
    RegCloseKey(key);
    t.Answer("filedialog", 0);
    view->SendMessage(WM_COMMAND, MAKEWPARAM(agendo::kChangeSoundId, BN_CLICKED), 0);
    EXPECT_TRUE(registry::ReadValue(HKEY_LOCAL_MACHINE, agendo::kTaskKey, u"TASK_REMINDER_SOUND"));
    EXPECT_EQ(agendo::ReadReminderSound(), u"\\Windows\\Alarm2.wav");
    // A chosen path is written whole, while the edit shows it with every ".wav" removed.
    t.Answer("filedialog", 1, u"\\My.wav Sounds\\a.wav");
    view->SendMessage(WM_COMMAND, MAKEWPARAM(agendo::kChangeSoundId, BN_CLICKED), 0);
    EXPECT_EQ(agendo::ReadReminderSound(), u"\\My.wav Sounds\\a.wav");
    CString shown;
    view->GetDlgItemText(agendo::kSoundEditId, shown);
    EXPECT_EQ(std::u16string(shown), u"\\My Sounds\\a");
}

// The category bar's buttons show their captions whole ("Удалить" lost its
// last letter).
TEST_F(FrameTest, TheCategoryBarsButtonsShowTheirCaptionsWhole) {
    Start();
    frame()->SendMessage(agendo::kMsgPickCategories, 1, 0);
    auto* picker = dynamic_cast<CCategoryPicker*>(frame()->m_categoryPicker);
    ASSERT_NE(picker, nullptr);
    // Each caption is measured in the button's own font. Its width must fit the client width less
    // 6, for the text's two-pixel margins and the frame.
    for (int id : {1053, 1054}) {
        CWnd* button = picker->Bar().GetDlgItem(id);
        ASSERT_NE(button, nullptr);
        CString caption;
        button->GetWindowText(caption);
        CRect client;
        button->GetClientRect(&client);
        HDC dc = ::GetDC(button->m_hWnd);
        HGDIOBJ old = SelectObject(dc, HGDIOBJ(button->SendMessage(WM_GETFONT)));
        SIZE extent{};
        GetTextExtentPoint32W(dc, caption, caption.GetLength(), &extent);
        SelectObject(dc, old);
        ::ReleaseDC(button->m_hWnd, dc);
        // Inside the frame and the text's two-pixel margins.
        EXPECT_LE(extent.cx, client.Width() - 6) << Utf16ToUtf8(caption.Str());
    }
}

TEST_F(FrameTest, ThePickerWritesTheTickedNamesIntoTheCurrentTask) {
    Start();
    // The current task holds "Work", so row 2 opens ticked; row 0 is ticked by hand.
    agendo::WriteCategoryList({u"Деловые", u"Личные", u"Work"});
    agendo::CurrentTask().Categories = u"Work";
    frame()->SendMessage(agendo::kMsgPickCategories, 1, 0);
    ASSERT_NE(frame()->m_categoryPicker, nullptr);
    auto* picker = dynamic_cast<CCategoryPicker*>(frame()->m_categoryPicker);
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->List().GetCheck(2));
    picker->List().SetCheck(0, TRUE);
    const std::u16string name = u"  New, x";
    // Bar message 1 adds the text at lParam. "  New, x" is stored as "New" at the end of the list,
    // and row 3 is then ticked.
    picker->SendMessage(kCategoryBarMsg, 1, reinterpret_cast<LPARAM>(name.c_str()));
    picker->List().SetCheck(3, TRUE);
    EXPECT_EQ(agendo::ReadCategoryList(), (std::vector<std::u16string>{u"Деловые", u"Личные", u"Work", u"New"}));
    // Deleting a ticked name drops it from the task.
    picker->List().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    picker->SendMessage(kCategoryBarMsg, 0, 0);
    frame()->PostMessage(WM_CLOSE);
    t.PumpUntilIdle();
    EXPECT_EQ(frame()->m_categoryPicker, nullptr);
    EXPECT_EQ(agendo::CurrentTask().Categories, u"Деловые, New");
}

// WM_CLOSE closes one view at a time, the card before the picker.
TEST_F(FrameTest, EachCloseTakesOnlyTheTopView) {
    Start("task Subject=Alpha\n");
    // The card is opened first and the picker over it. The first close takes the card, the second
    // the picker, and the frame stays.
    const POINT p = RowPoint(0, 120);
    t.Tap(p.x, p.y);
    ASSERT_NE(frame()->m_cardView, nullptr);
    frame()->SendMessage(agendo::kMsgPickCategories, 1, 0);
    ASSERT_NE(frame()->m_categoryPicker, nullptr);
    frame()->PostMessage(WM_CLOSE);
    t.PumpUntilIdle();
    EXPECT_EQ(frame()->m_cardView, nullptr) << "the card is checked first";
    EXPECT_NE(frame()->m_categoryPicker, nullptr);
    frame()->PostMessage(WM_CLOSE);
    t.PumpUntilIdle();
    EXPECT_EQ(frame()->m_categoryPicker, nullptr);
    ASSERT_NE(frame(), nullptr);
}

// A close while the options' sound dialog is up would take the options view
// from under the dialog: it waits for the dialog, then takes that view alone.
TEST_F(FrameTest, ACloseDuringTheSoundDialogWaitsForItThenTakesTheOptions) {
    Start();
    t.Command(ID_OPTIONS);
    t.PumpUntilIdle();
    CWnd* view = frame()->m_optionView;
    ASSERT_NE(view, nullptr);
    // Without the hooks, the real file dialog runs with its own loop. The hooks are installed
    // again once SendMessage returns.
    user::testhooks::Uninstall();  // the real dialog, with its own loop
    bool viewDuring = false;
    // Inside the dialog's loop the close is posted and pumped. The options view must still be the
    // same object, and only then is Escape pressed to dismiss the dialog.
    t.WhenIdle([&] {
        frame()->PostMessage(WM_CLOSE);
        t.PumpUntilIdle();
        viewDuring = frame()->m_optionView == view;
        t.WhenIdle([] { display::PressKey("Escape"); });
    });
    view->SendMessage(WM_COMMAND, MAKEWPARAM(agendo::kChangeSoundId, BN_CLICKED), 0);
    user::testhooks::Install();
    EXPECT_TRUE(viewDuring);
    // When the dialog returns, the view is still there; the next pump carries out the waiting
    // close and takes that view alone.
    EXPECT_EQ(frame()->m_optionView, view);
    t.PumpUntilIdle();
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->m_optionView, nullptr);
}

TEST_F(FrameTest, WithNothingOpenCloseEndsTheProgram) {
    Start();
    t.Command(ID_OPTIONS);
    t.PumpUntilIdle();
    // The first close takes the options view. With nothing open, the second ends the program and
    // the frame is gone.
    frame()->PostMessage(WM_CLOSE);
    t.PumpUntilIdle();
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->m_optionView, nullptr);
    frame()->PostMessage(WM_CLOSE);
    t.PumpUntilIdle();
    EXPECT_EQ(frame(), nullptr);
}

}  // namespace

namespace {

// The picker as the program shows it, in the Russian locale, with the input
// panel down and up: pictures beside the build's binaries (screens/views)
// for a person to look at.
TEST_F(FrameTest, ThePickerAddsAndTicksANameOnTheScreen) {
    // The user locale is set to Russian for this test and set back to US English at its end.
    nls::SetUserDefault(nls::kRussian);
    agendo::WriteCategoryList({u"Деловые", u"Личные"});
    Start("task Subject=Alpha\n");
    // Screenshots go to screens/views beside the suite's binaries; the folder is created if
    // missing.
    const std::filesystem::path keep = std::filesystem::path(device::SuiteBinDir()) / ".." / "pim/tasks/screens/views";
    std::filesystem::create_directories(keep);
    frame()->SendMessage(agendo::kMsgPickCategories, 1, 0);
    auto* picker = dynamic_cast<CCategoryPicker*>(frame()->m_categoryPicker);
    ASSERT_NE(picker, nullptr);
    t.PumpUntilIdle();
    t.Screenshot((keep / "picker-select.png").string());
    CRect strip;
    picker->Tabs().GetWindowRect(&strip);
    const CRect editTab = picker->Tabs().GetTabRect(1);
    // Tab rectangles are in the strip's client coordinates, so the strip's screen corner is added
    // before tapping.
    t.Tap(strip.left + editTab.CenterPoint().x, strip.top + editTab.CenterPoint().y);
    ASSERT_EQ(picker->GetMode(), CCategoryPicker::kEditMode);
    {
        // Switching to the edit tab must not raise the input panel.
        SIPINFO i0{};
        i0.cbSize = sizeof i0;
        SipGetInfo(&i0);
        EXPECT_FALSE(i0.fdwFlags & SIPF_ON) << "the hidden entry took no focus";
    }
    CRect entry;
    picker->Bar().GetDlgItem(1055)->GetWindowRect(&entry);
    t.Tap(entry.CenterPoint().x, entry.CenterPoint().y);
    t.Type(u"Здоровье");
    SIPINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(SipGetInfo(&info));
    EXPECT_TRUE(info.fdwFlags & SIPF_ON);
    CRect tabs;
    picker->Tabs().GetWindowRect(&tabs);
    // With the panel up, the picker's tabs end exactly at the panel's top.
    EXPECT_EQ(tabs.bottom, info.rcSipRect.top) << "the tabs sit on the input panel";
    t.Screenshot((keep / "picker-edit-panel.png").string());
    CRect add;
    picker->Bar().GetDlgItem(1053)->GetWindowRect(&add);
    // The add button stores the typed name at the end of the list.
    t.Tap(add.CenterPoint().x, add.CenterPoint().y);
    EXPECT_EQ(agendo::ReadCategoryList(), (std::vector<std::u16string>{u"Деловые", u"Личные", u"Здоровье"}));
    const CRect selectTab = picker->Tabs().GetTabRect(0);
    t.Tap(strip.left + selectTab.CenterPoint().x, strip.top + selectTab.CenterPoint().y);
    // The new name is row 2. Ticking it and closing leaves it as the task's only category, since
    // Alpha had none.
    picker->List().SetCheck(2, TRUE);
    t.PumpUntilIdle();
    t.Screenshot((keep / "picker-ticked.png").string());
    frame()->PostMessage(WM_CLOSE);
    t.PumpUntilIdle();
    EXPECT_EQ(agendo::CurrentTask().Categories, u"Здоровье");
    nls::SetUserDefault(nls::kEnglishUS);
}

}  // namespace
