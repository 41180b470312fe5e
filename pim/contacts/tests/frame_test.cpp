// The frame and its list in this process on a seeded device: the settings at
// start and close, the delete question, copy, search and its sort, the pen
// gestures and keys of the list, its drawing and the input panel.
#include <gtest/gtest.h>

#include "pim/contacts/tests/addrix_fixture.h"
#include "platform/base/text.h"
#include "platform/classlib/resource_handle.h"
#include "platform/display/harness.h"
#include "platform/display/script.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/fault.h"
#include "platform/kernel/registry.h"
#include "platform/stores/poom.h"
#include "platform/kernel/testing.h"
#include "platform/user/sip.h"
#include "platform/user/testhooks.h"
#include "pim/contacts/record/categories.h"
#include "pim/contacts/record/contact_dates.h"
#include "pim/contacts/program/contacts_app.h"
#include "pim/contacts/program/main_frame.h"
#include "pim/contacts/res/ids.h"
#include "tools/store-seed/seed.h"

HINSTANCE addrixResourceModule();

namespace addrix {
namespace {

using testing::Press;

class FrameTest : public testing::AddrixTest {};

TEST_F(FrameTest, FirstStartWritesRegionAndCountryAndCloseWritesTheListSettings) {
    Start();
    EXPECT_TRUE(frame->m_letterBar.IsWindowVisible());
    EXPECT_EQ(frame->m_layout, kLayoutNameCompany);
    EXPECT_EQ(HGDIOBJ(List().SendMessage(WM_GETFONT)), HGDIOBJ(frame->m_regularFont));
    EXPECT_EQ(Setting(u"Region"), u"425");
    EXPECT_EQ(Setting(u"Country"), u"Republic of Korea");
    EXPECT_FALSE(Setting(u"Info1"));
    // A cleared record's countries are the configured one, its dates no date.
    EXPECT_EQ(frame->m_contact.HomeCountry, u"Republic of Korea");
    EXPECT_FALSE(IsValidDate(frame->m_contact.Birthday));
    Close();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(Setting(u"Info1"), u"1");
    EXPECT_EQ(Setting(u"Info2"), u"0");
    EXPECT_EQ(Setting(u"Info3"), u"3248");
}

TEST_F(FrameTest, StoredLayoutIsRestoredOnlyWhenItIsOne) {
    const std::pair<const char16_t*, int> cases[] = {{u"3254", 3248}, {u"3251", 3251}, {u"3249", 3249},
                                                     {u"abc", 3248},  {u"3247", 3248}, {u"3253", 3253}};
    for (const auto& [stored, layout] : cases) {
        registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Info3", stored);
        registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Info1", u"0");
        registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Info2", u"1");
        Start();
        EXPECT_EQ(frame->m_layout, layout) << Utf16ToUtf8(stored);
        EXPECT_FALSE(frame->m_letterBar.IsWindowVisible());
        EXPECT_EQ(HGDIOBJ(List().SendMessage(WM_GETFONT)), HGDIOBJ(frame->m_boldFont));
        Close();
        EXPECT_EQ(Setting(u"Info3"), Utf8ToUtf16(std::to_string(layout)));
    }
    EXPECT_FALSE(Setting(u"Region"));  // the key was there: nothing written at start
}

// Two rows are selected, and the delete is run twice: once answered No, once answered Yes. Only
// the Yes run removes anything.
TEST_F(FrameTest, DeleteAsksWithNoAsDefaultAndDeletesTheSelectedRows) {
    SeedRows(8);
    Start();
    ASSERT_EQ(List().GetItemCount(), 8);
    List().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    // Without LVS_SINGLESEL, the next SetItemState adds row 5 to the selection instead of
    // replacing row 2.
    List().ModifyStyle(LVS_SINGLESEL, 0);
    List().SetItemState(5, LVIS_SELECTED, LVIS_SELECTED);
    // The first answer is No, so the store must still hold all eight contacts after the question.
    t.Answer("messagebox", IDNO);
    t.Command(ID_DELETE_SELECTED);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, u"Do you want to delete?");
    EXPECT_EQ(Boxes()[0].flags, UINT(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
    EXPECT_EQ(StoredCount(), 8);
    t.Answer("messagebox", IDYES);
    t.Command(ID_DELETE_SELECTED);
    EXPECT_EQ(List().GetItemCount(), 6);
    EXPECT_EQ(StoredCount(), 6);
    // With Row 02 and Row 05 gone, the list reads Row 00, 01, 03, 04, 06, 07. Index 2 is Row 03
    // and index 4 is Row 06.
    EXPECT_EQ(List().GetItemText(2, 0), u"Row 03");
    EXPECT_EQ(List().GetItemText(4, 0), u"Row 06");
}

// Another process (or a script) closing Addrix while it asks: the close
// waits for the answer, then ends the program as a close from the list does.
TEST_F(FrameTest, ACloseDuringTheDeleteQuestionWaitsForTheAnswer) {
    SeedRows(3);
    Start();
    List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // With the hooks removed, DeleteSelectedContacts shows a real message box, and that box's own
    // loop dispatches the posted WM_CLOSE.
    user::testhooks::Uninstall();  // the real box, with its own loop
    bool openDuring = false;
    // This runs once the box's loop goes idle, so the close arrives while the question is still
    // open.
    t.WhenIdle([&] {
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        t.PumpUntilIdle();
        // This is true only if the window survived the close and Info1 was not yet written, which
        // means the close was held back.
        openDuring = IsWindow(hwnd) && !Setting(u"Info1");
        // Escape answers the box with No.
        t.WhenIdle([] { display::PressKey("Escape"); });  // No
    });
    frame->DeleteSelectedContacts();
    // The hooks go back in place so that boxes shown later are recorded and answered again.
    user::testhooks::Install();
    EXPECT_TRUE(openDuring);
    // No was answered, so all three rows stay.
    EXPECT_EQ(List().GetItemCount(), 3);  // the frame is there for the answer
    // Pumping lets the close that was held back finish. The window goes, and the settings are
    // written as on any close.
    t.PumpUntilIdle();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(Setting(u"Info1"), u"1");  // closed the usual way, settings written
}

TEST_F(FrameTest, NothingSelectedIsReportedAndCopyAsksNothing) {
    SeedRows(3);
    Start();
    t.Answer("messagebox", IDYES);
    t.Command(ID_DELETE_SELECTED);
    // Answering Yes to the delete question still leads to the nothing-selected report, which is
    // the second box.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, u"There are no seleted items!");
    // Copy shows the report straight away, with no question before it: exactly one box more.
    frame->CopySelectedContacts();
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[2].text, u"There are no seleted items!");

    List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // With a row selected, copy shows no box. The copy is added at the end, so Row 01 appears
    // again at index 3 and the store count becomes 4.
    t.Command(ID_CREATE_COPY);
    EXPECT_EQ(Boxes().size(), 3u);
    ASSERT_EQ(List().GetItemCount(), 4);
    EXPECT_EQ(List().GetItemText(3, 0), u"Row 01");
    EXPECT_EQ(StoredCount(), 4);
}

TEST_F(FrameTest, SearchSortsWithoutRegardToCaseOn59Characters) {
    // The two long names agree in their first 59 characters and differ only in the 60th.
    const std::string longA(59, 'a');
    Seed(
        "contact FirstName=bob\ncontact FirstName=Alice\ncontact FirstName=alan\ncontact FirstName=ALBERT\n"
        "contact FirstName=" +
        longA + "z\ncontact FirstName=" + longA + "b\n");
    Start();
    // "AL" matches alan, ALBERT and Alice whatever their case. They are ordered with case ignored,
    // and bob is left out.
    frame->SearchContacts(u"AL");
    std::vector<std::u16string> firsts;
    // Column 0 shows the first name, a space, then the last name. That space is why each seeded
    // text ends in a blank.
    for (int i = 0; i < List().GetItemCount(); ++i) firsts.push_back(List().GetItemText(i, 0).Str());
    EXPECT_EQ(firsts, (std::vector<std::u16string>{u"alan ", u"ALBERT ", u"Alice "}));
    // Agreeing in their first 59 characters, the two sort as equal: both
    // come, in either order.
    frame->SearchContacts(u"aaa");
    EXPECT_EQ(List().GetItemCount(), 2);
    // Refilling ends the search: all six contacts come back, with bob at row 0.
    frame->RefillContactList();
    EXPECT_EQ(List().GetItemText(0, 0), u"bob ");
    EXPECT_EQ(List().GetItemCount(), 6);
}

// Russian order, as a reader expects it: Ё with Е (after it when the rest is
// the same), both before Ж, never after Я; either case.
TEST_F(FrameTest, SearchSortsYoWithYe) {
    Seed(
        "contact FirstName=Ясли\ncontact FirstName=Ёлка\ncontact FirstName=Ель\ncontact FirstName=Жук\n"
        "contact FirstName=Елка\ncontact FirstName=ёж\ncontact FirstName=еж\n");
    Start();
    // An empty search matches all seven. Their order is the one under test.
    frame->SearchContacts(u"");
    std::vector<std::u16string> firsts;
    for (int i = 0; i < List().GetItemCount(); ++i) firsts.push_back(List().GetItemText(i, 0).Str());
    // еж comes before ёж because the rest is the same. Елка comes before Ёлка for the same reason.
    // Ель follows both, since ь sorts after к.
    EXPECT_EQ(firsts, (std::vector<std::u16string>{u"еж ", u"ёж ", u"Елка ", u"Ёлка ", u"Ель ", u"Жук ", u"Ясли "}));
}

// A layout with an icon: the icon never covers the second text; a text too
// long for the room before the list's edge ends with "...".
TEST_F(FrameTest, TheLayoutsIconNeverCoversTheNumber) {
    // With Info3 set to 3252, the list opens in kLayoutNameMobileTel, as checked below.
    registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Info3", u"3252");
    Seed(
        "contact FirstName=Ann MobileTel=\"+7 (912) 345-67-89 доб. 1234\"\n"
        "contact FirstName=Bob MobileTel=\"010-1037-2091\"\n");
    Start();
    ASSERT_EQ(List().m_layout, kLayoutNameMobileTel);
    gdi::testing::ScopedRecorder recorder;
    List().Invalidate();
    List().UpdateWindow();
    const auto drawn = recorder.Take();
    std::vector<RECT> numbers, icons;
    for (const auto& r : drawn) {
        // Only the long +7 number must be cut short with "...". The 010 number fits and must be
        // drawn whole.
        if (r.kind == gdi::testing::DrawKind::Text && (r.text.starts_with(u"+7") || r.text.starts_with(u"010"))) {
            numbers.push_back(r.rect);
            EXPECT_EQ(r.text.ends_with(u"..."), r.text.starts_with(u"+7")) << Utf16ToUtf8(r.text);
        }
        // Icon blits are gathered separately. Each row's number is then compared with that row's
        // icon.
        if (r.kind == gdi::testing::DrawKind::Blit && r.call.find("Icon") != std::string::npos) icons.push_back(r.rect);
    }
    ASSERT_EQ(numbers.size(), 2u);
    ASSERT_EQ(icons.size(), 2u);
    CRect client;
    List().GetClientRect(&client);
    for (size_t i = 0; i < 2; ++i) {
        // Each number ends at or before the left edge of its icon, and each icon stays inside the
        // client area.
        EXPECT_LE(numbers[i].right, icons[i].left) << i;
        EXPECT_LE(icons[i].right, client.right) << i;
    }
}

TEST_F(FrameTest, ATapOpensTheRowOnPenUpAndATapEndingElsewhereDoesNot) {
    SeedRows(10);
    Start();
    CRect r;
    ListView_GetItemRect(List().m_hWnd, 0, &r, LVIR_BOUNDS);
    // Rows are kRowHeight tall; the RowPoint positions used below depend on that.
    EXPECT_EQ(r.Height(), kRowHeight);
    CPoint p = RowPoint(2);
    t.PenDown(p.x, p.y);
    // Pen down alone opens nothing. Lifting the pen on the same row opens it and loads that row's
    // contact.
    EXPECT_EQ(List().m_rowLastOpened, -1);
    t.PenUp(p.x, p.y);
    EXPECT_EQ(List().m_rowLastOpened, 2);
    EXPECT_EQ(Selected(), std::vector<int>{2});
    EXPECT_EQ(frame->m_contact.LastName, u"02");  // the card's contact is loaded

    CPoint a = RowPoint(4), b = RowPoint(5);
    t.PenDown(a.x, a.y);
    // Here the pen goes down on row 4 and comes up on row 5, so nothing opens and the card keeps
    // row 2's contact.
    t.PenUp(b.x, b.y);
    EXPECT_EQ(List().m_rowLastOpened, 2);
    EXPECT_EQ(frame->m_contact.LastName, u"02");
}

TEST_F(FrameTest, DraggingSelectsARunAndOpensNothing) {
    SeedRows(10);
    Start();
    t.PenDown(RowPoint(3).x, RowPoint(3).y);
    // The drag goes out to row 6 and back to row 4. The selection shrinks to the run from the
    // pen-down row, 3, to the current row, 4.
    for (int row : {4, 5, 6, 5, 4}) t.PenMove(RowPoint(row).x, RowPoint(row).y);
    EXPECT_EQ(Selected(), (std::vector<int>{3, 4}));
    t.PenUp(RowPoint(4).x, RowPoint(4).y);
    EXPECT_EQ(Selected(), (std::vector<int>{3, 4}));
    EXPECT_EQ(List().m_rowLastOpened, -1);
    // After pen up the anchor is cleared and the list is back in single selection, with nothing
    // opened.
    EXPECT_EQ(List().m_anchor, -1);
    EXPECT_TRUE(List().GetStyle() & LVS_SINGLESEL);
}

TEST_F(FrameTest, DraggingPastTheBottomScrollsOnARowAtATime) {
    SeedRows(40);
    Start();
    const int perPage = ListView_GetCountPerPage(List().m_hWnd);
    CRect list;
    List().GetWindowRect(&list);
    t.PenDown(RowPoint(0).x, RowPoint(0).y);
    // Each of the three moves below the list scrolls one row. That gives one page of rows plus
    // three selected.
    for (int i = 0; i < 3; ++i) t.PenMove(40, list.bottom + 5);
    EXPECT_EQ(Selected().size(), size_t(perPage + 3));
    EXPECT_GT(ListView_GetTopIndex(List().m_hWnd), 0);
    t.PenUp(40, list.bottom + 5);
}

TEST_F(FrameTest, HoldingShowsTheHoldMenuWhoseFirstCommandCopies) {
    SeedRows(6);
    Start();
    const CPoint p = RowPoint(3);
    // The keys are pressed once the menu's loop goes idle: Down then Return picks the first
    // command.
    t.WhenIdle([] { Press({VK_DOWN, VK_RETURN}); });
    t.PenDown(p.x, p.y);
    t.Advance(kHoldMs);
    EXPECT_EQ(List().m_holdTimer, 2u);
    t.Advance(kHoldMenuMs);
    t.PumpUntilIdle();
    // No queued idle step is left, so the menu consumed the key presses.
    EXPECT_EQ(t.IdleStepsLeft(), 0u);
    EXPECT_EQ(StoredCount(), 7);  // "Create Copy"
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(List().m_rowLastOpened, -1);
}

TEST_F(FrameTest, HoldingOnEmptySpaceOffersDeleteWithNothingSelected) {
    SeedRows(3);
    Start();
    CRect list;
    List().GetWindowRect(&list);
    t.Answer("messagebox", IDYES);
    // Below the last row, Down, Down, Return picks Delete Contacts. Nothing is selected, so the
    // delete ends in the nothing-selected report.
    t.WhenIdle([] { Press({VK_DOWN, VK_DOWN, VK_RETURN}); });
    t.PenDown(40, list.bottom - 10);
    t.Advance(kHoldMs + kHoldMenuMs);
    t.PumpUntilIdle();
    ASSERT_EQ(Boxes().size(), 2u);  // "Delete Contacts" asks, then finds nothing
    EXPECT_EQ(Boxes()[0].text, u"Do you want to delete?");
    EXPECT_EQ(Boxes()[1].text, u"There are no seleted items!");
    EXPECT_EQ(StoredCount(), 3);
}

TEST_F(FrameTest, MovingWithinTheHoldTimeCancelsTheMenu) {
    SeedRows(6);
    Start();
    t.PenDown(RowPoint(2).x, RowPoint(2).y);
    t.Advance(300);
    // Moving the pen 300 ms into the hold stops the hold timer. The second Advance then shows no
    // menu, and the move simply selects rows 2 to 3.
    t.PenMove(RowPoint(3).x, RowPoint(3).y);
    EXPECT_EQ(List().m_holdTimer, 0u);
    t.Advance(1000);
    t.PenUp(RowPoint(3).x, RowPoint(3).y);
    EXPECT_EQ(StoredCount(), 6);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3}));
}

TEST_F(FrameTest, KeysMoveTheSelectionRoundAndReturnOpens) {
    SeedRows(5);
    Start();
    // With nothing selected, Up selects row 0. A second Up wraps round to the last row, 4, and
    // Down from 4 wraps back to 0.
    t.Key("Up");
    EXPECT_EQ(Selected(), std::vector<int>{0});  // none selected: row 0
    t.Key("Up");
    EXPECT_EQ(Selected(), std::vector<int>{4});
    t.Key("Down");
    EXPECT_EQ(Selected(), std::vector<int>{0});
    t.Key("Down");
    t.Key("Enter");
    EXPECT_EQ(List().m_rowLastOpened, 1);
    EXPECT_EQ(frame->m_contact.LastName, u"01");
}

TEST_F(FrameTest, LongTextsEndInDotsAndIconsShowOnlyBesideASecondText) {
    gdi::testing::ScopedTestFont font;
    // In the test font, 18 W's do not fit in 104 pixels. They are cut to 14 W's plus "...", while
    // 17 W's fit unchanged.
    EXPECT_EQ(FitText(GetDC(nullptr), CString(std::u16string(18, u'W')), 104),
              CString(std::u16string(14, u'W')) + u"...");
    EXPECT_EQ(FitText(GetDC(nullptr), u"WWWWWWWWWWWWWWWWW", 104), u"WWWWWWWWWWWWWWWWW");  // 17 fit
    // Even with only 5 pixels of room, one character is kept before the dots.
    EXPECT_EQ(FitText(GetDC(nullptr), u"WW", 5), u"W...");
    EXPECT_EQ(FitText(GetDC(nullptr), u"", 0), u"");

    SeedRows(2);  // row 0 has a mobile number, row 1 none
    registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Info3", u"3252");
    struct Case {
        int layout;
        size_t icons;
    };
    // Icons are drawn only in layout 3252, and only for row 0, because row 1 has no mobile number.
    // Every other layout draws none.
    for (const Case& c : {Case{3252, 1}, Case{3248, 0}, Case{3249, 0}, Case{3250, 0}, Case{3253, 0}}) {
        registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Info3", Utf8ToUtf16(std::to_string(c.layout)));
        Start();
        gdi::testing::ScopedRecorder recorder;
        List().Invalidate();
        t.PumpUntilIdle();
        size_t icons = 0;
        for (const gdi::testing::DrawRecord& d : recorder.Take())
            if (d.call.rfind("DrawIcon", 0) == 0) {
                ++icons;
                // Every icon starts at x = 240 - 37 = 203.
                EXPECT_EQ(d.rect.left, 240 - 37);
            }
        EXPECT_EQ(icons, c.icons) << c.layout;
        // The frame is destroyed so that the next Start builds a new one with the next layout.
        frame->DestroyWindow();
    }
}

TEST_F(FrameTest, TheListEndsAtTheInputPanel) {
    SeedRows(30);
    Start();
    CRect before;
    List().GetWindowRect(&before);
    SipShowIM(SIPF_ON);
    t.PumpUntilIdle();
    SIPINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(SipGetInfo(&info));
    CRect after;
    List().GetWindowRect(&after);
    // With the input panel shown, the list's bottom meets the panel's top while the list's top
    // stays where it was. Hiding the panel restores the old bottom.
    EXPECT_EQ(after.bottom, info.rcSipRect.top);
    EXPECT_EQ(after.top, before.top);
    SipShowIM(SIPF_OFF);
    t.PumpUntilIdle();
    List().GetWindowRect(&after);
    EXPECT_EQ(after.bottom, before.bottom);
}

TEST_F(FrameTest, SavingAnEditedContactAddsOrCommitsAndRefills) {
    SeedRows(2);
    Start();
    // A new contact: its edit copies become its parts; categories cleared stay so.
    frame->ClearContactFields();
    // A non-zero m_newContact makes the save add a new contact, which shows as row 2.
    frame->m_newContact = 1;
    frame->m_contact.EditFirstName = u"Zed";
    frame->m_contact.EditWorkCountry = u"Norway";
    frame->m_contact.MobileTel = u"0103";
    frame->SaveEditedContact();
    ASSERT_EQ(List().GetItemCount(), 3);
    EXPECT_EQ(List().GetItemText(2, 0), u"Zed ");
    // After the save the edit copies are emptied, so EditFirstName is blank.
    EXPECT_TRUE(frame->m_contact.EditFirstName.IsEmpty());

    // An existing one, the row last opened: committed in place.
    t.Tap(RowPoint(0).x, RowPoint(0).y);
    ASSERT_EQ(List().m_rowLastOpened, 0);
    frame->m_newContact = 0;
    // Each composite part's edit copy is first set to its live value, so that only the last name
    // changes.
    for (const CompositePart& p : kCompositeParts) frame->m_contact.*p.edit = frame->m_contact.*p.live;
    frame->m_contact.EditLastName = u"Changed";
    frame->SaveEditedContact();
    ASSERT_EQ(List().GetItemCount(), 3);
    // The change is committed in place: the count stays 3 and row 0 reads "Row Changed", with no
    // box shown.
    EXPECT_EQ(List().GetItemText(0, 0), u"Row Changed");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FrameTest, AFailedStartShowsItsTextAndRunsWithAnEmptyList) {
    SeedRows(3);
    // The fault fails the opening of the contacts folder during Start. It is cleared at once so
    // that the rest of the test runs normally.
    fault::Arm("poom", 3);  // the contacts folder
    Start();
    fault::Clear();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, u"Failure to obtain Contacts folder.");
    EXPECT_TRUE(IsWindow(hwnd));
    // The program keeps running after the failure box, with an empty list, and copy then reports
    // that nothing is selected.
    EXPECT_EQ(List().GetItemCount(), 0);
    t.Command(ID_CREATE_COPY);
    EXPECT_EQ(Boxes().back().text, u"There are no seleted items!");
    Close();
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(FrameTest, DiallingGoesOnlyThroughTheLauncherAndRefusesControlCharacters) {
    SeedRows(2);
    Start();
    frame->m_contact.MobileTel = u"010-1234";
    frame->m_contact.PagerTel = u"12\n34";
    // Three commands are sent. Only two launches are expected, and the first one carries the
    // mobile number after "DIAL,".
    List().SendMessage(WM_COMMAND, 32812);
    List().SendMessage(WM_COMMAND, 32820);
    List().SendMessage(WM_COMMAND, 32814);
    std::vector<user::testhooks::Call> launches;
    for (const auto& call : t.Calls())
        if (call.kind == "launch") launches.push_back(call);
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0].text, u"dialvex.exe");
    EXPECT_EQ(launches[0].detail, u"DIAL,010-1234");
    // The dial menu's pop-up is not in the program: it shows nothing.
    List().m_tapPoint = CPoint(40, 5);
    List().SendMessage(WM_COMMAND, ID_DIAL_MENU);
    t.PumpUntilIdle();
    EXPECT_EQ(frame->m_contact.MobileTel, u"0101");  // row 0's numbers were loaded
}

TEST_F(FrameTest, InfraredSendsTheSelectedContactsAndDeleteAllAsksFirst) {
    SeedRows(4);
    Start();
    // Taking the log first empties it, so only this test's sends are checked.
    poom::TakeInfraredLog();
    t.Command(ID_SEND_INFRARED);
    EXPECT_EQ(Boxes().back().text, u"There are no seleted items!");
    List().ModifyStyle(LVS_SINGLESEL, 0);
    List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    List().SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    t.Command(ID_SEND_INFRARED);
    // The log holds the contact IDs of rows 1 and 3, in row order.
    EXPECT_EQ(poom::TakeInfraredLog(), (std::vector<CEOID>{*frame->RowOid(1), *frame->RowOid(3)}));

    t.Answer("messagebox", IDNO);
    // Answered No, delete all keeps all four contacts. Answered Yes, it empties both the store and
    // the list.
    t.Command(ID_DELETE_ALL);
    EXPECT_EQ(Boxes().back().text, u"Do you want to delete all items?");
    EXPECT_EQ(Boxes().back().flags, UINT(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
    EXPECT_EQ(StoredCount(), 4);
    t.Answer("messagebox", IDYES);
    t.Command(ID_DELETE_ALL);
    EXPECT_EQ(StoredCount(), 0);
    EXPECT_EQ(List().GetItemCount(), 0);
}

TEST_F(FrameTest, TheListDrawsAnOverlongFirstTextFittedToHalfTheScreen) {
    gdi::testing::ScopedTestFont font;
    Seed("contact FirstName=ABCDEFGHIJKLMNOPQR Company=X\ncontact FirstName=Short Company=Y\n");
    Start();
    gdi::testing::ScopedRecorder recorder;
    List().Invalidate();
    t.PumpUntilIdle();
    std::vector<std::u16string> texts;
    for (const gdi::testing::DrawRecord& d : recorder.Take())
        if (!d.text.empty()) texts.push_back(d.text);
    // The first text, "ABCDEFGHIJKLMNOPQR ", is cut to 14 letters plus "...". "Short " fits whole,
    // and each company is drawn after its name.
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"ABCDEFGHIJKLMN...", u"X", u"Short ", u"Y"}));
}

}  // namespace
}  // namespace addrix
