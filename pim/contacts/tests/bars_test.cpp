// The contact bar and the letter tabs in this process: the search as one
// types, the reset button, the layout menu, the input panel, and the jumps.
#include <gtest/gtest.h>

#include "pim/contacts/views/abc_bar.h"
#include "pim/contacts/tests/addrix_fixture.h"
#include "platform/user/screen.h"
#include "platform/user/sip.h"
#include "platform/user/user.h"

namespace addrix {
namespace {

// Adds helpers that read the list's first column, tap the letter bar, and report the rows a
// letter-tab jump leaves both focused and selected.
class BarsTest : public testing::AddrixTest {
protected:
    // Returns the column 0 text of every list row, in display order. The expected values end in a
    // blank, as "Al " for a first name with no last name.
    std::vector<std::u16string> Firsts() {
        std::vector<std::u16string> out;
        for (int i = 0; i < List().GetItemCount(); ++i) out.push_back(List().GetItemText(i, 0).Str());
        return out;
    }
    // GetWindowRect already gives screen coordinates, so the centre can go to t.Tap as it is, with
    // no ClientToScreen.
    CPoint ScreenCentre(CWnd& w) {
        CRect r;
        w.GetWindowRect(&r);
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Taps a letter tab at its horizontal middle, 8 pixels below the bar's client top. Declaring
    // TapTab here hides the fixture's TapTab(CIconTabCtrl&, int), so inside BarsTest only this
    // one-argument form can be called unqualified.
    void TapTab(int tab) {
        const CRect r = frame->m_letterBar.TabRect(tab);
        CPoint p((r.left + r.right) / 2, 8);
        ClientToScreen(frame->m_letterBar.m_hWnd, &p);
        t.Tap(p.x, p.y);
    }
    // Counts a row only when it has both bits. A row that a tap has merely selected, as Clark is
    // below, is left out.
    std::vector<int> FocusedAndSelected() {
        std::vector<int> out;
        for (int i = 0; i < List().GetItemCount(); ++i)
            if (List().GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED) == (LVIS_SELECTED | LVIS_FOCUSED))
                out.push_back(i);
        return out;
    }
};

// The store order is bob, Anna, andy, Al. Matching ignores case, and a filtered list comes as Al,
// andy, Anna, which is not store order. Emptying the box brings back all four in store order, bob
// first.
TEST_F(BarsTest, TypingFiltersAtEveryCharacterAndEmptyingShowsAllInStoreOrder) {
    Seed("contact FirstName=bob\ncontact FirstName=Anna\ncontact FirstName=andy\ncontact FirstName=Al\n");
    Start();
    CSearchEdit& search = frame->m_contactBar.SearchEdit();
    const CPoint p = ScreenCentre(search);
    t.Tap(p.x, p.y);
    t.Type(u"a");
    EXPECT_EQ(Firsts(), (std::vector<std::u16string>{u"Al ", u"andy ", u"Anna "}));
    t.Type(u"n");
    EXPECT_EQ(Firsts(), (std::vector<std::u16string>{u"andy ", u"Anna "}));
    // One Backspace leaves "a", which matches three rows again. The second empties the box.
    t.Key("Backspace");
    EXPECT_EQ(Firsts().size(), 3u);
    t.Key("Backspace");
    EXPECT_EQ(Firsts(), (std::vector<std::u16string>{u"bob ", u"Anna ", u"andy ", u"Al "}));
}

TEST_F(BarsTest, ResetShowsAllAndKeepsTheTextAndALayoutChosenInASearchShowsAll) {
    Seed("contact FirstName=bob MobileTel=0101\ncontact FirstName=Anna\ncontact FirstName=andy\n");
    Start();
    CContactBar& bar = frame->m_contactBar;
    EXPECT_EQ(bar.LayoutCaption(), u"Name: Company");
    // Setting the text directly filters with no typing: "an" matches Anna and andy but not bob.
    bar.SearchEdit().SetWindowText(u"an");
    EXPECT_EQ(Firsts().size(), 2u);
    const CPoint reset = ScreenCentre(bar.ResetButton());
    t.Tap(reset.x, reset.y);
    EXPECT_EQ(Firsts().size(), 3u);
    CString text;
    bar.SearchEdit().GetWindowText(text);
    EXPECT_EQ(text, u"an");
    bar.SearchEdit().SetWindowText(u"and");
    EXPECT_EQ(Firsts(), (std::vector<std::u16string>{u"andy "}));

    // The layout menu: "Name : Mobile tel" is its fourth entry.
    const CPoint layout = ScreenCentre(bar.LayoutButton());
    // The keys are queued before the tap because the tap enters the pop-up menu's own loop. Only a
    // WhenIdle callback run inside that loop can deliver them to the menu.
    t.WhenIdle([] { testing::Press({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}); });
    t.Tap(layout.x, layout.y);
    t.PumpUntilIdle();
    // Choosing a layout drops the filter, so all three rows come back. Column 1 then shows the
    // mobile numbers, and bob's 0101 is in row 0.
    EXPECT_EQ(frame->m_layout, kLayoutNameMobileTel);
    EXPECT_EQ(List().m_layout, kLayoutNameMobileTel);
    EXPECT_EQ(Firsts().size(), 3u);
    EXPECT_EQ(List().GetItemText(0, 1), u"0101");
    CString caption;
    bar.LayoutButton().GetWindowText(caption);
    EXPECT_EQ(caption, u"Name:Mobile tel");
    // Closing stores the layout under the setting Info3. Starting again reads it back, so both the
    // button caption and m_layout are restored.
    Close();
    EXPECT_EQ(Setting(u"Info3"), u"3252");
    Start();
    EXPECT_EQ(frame->m_contactBar.LayoutCaption(), u"Name:Mobile tel");
    EXPECT_EQ(frame->m_layout, kLayoutNameMobileTel);
}

// Each control's window rectangle is mapped into the bar's client coordinates. The expected pixel
// values are fixed for the default screen.
TEST_F(BarsTest, TheBarsControlsLieWhereTheyShould) {
    Start();
    CContactBar& bar = frame->m_contactBar;
    auto place = [&](CWnd& w) {
        CRect r;
        w.GetWindowRect(&r);
        bar.ScreenToClient(&r);
        return r;
    };
    EXPECT_EQ(place(bar.LayoutButton()), CRect(5, 4, 105, 21));
    EXPECT_EQ(place(bar.ResetButton()), CRect(115, 4, 131, 20));
    EXPECT_EQ(place(bar.SearchEdit()), CRect(135, 3, 235, 21));
}

TEST_F(BarsTest, TappingTheSearchShowsThePanelAndLeavingKeepsIt) {
    Seed("contact FirstName=Ann\n");
    Start();
    // The panel is turned off first, so SIPF_ON after the tap can only come from tapping the
    // search box. Moving focus to the list afterwards leaves it on.
    SipShowIM(SIPF_OFF);
    t.PumpUntilIdle();
    const CPoint p = ScreenCentre(frame->m_contactBar.SearchEdit());
    t.Tap(p.x, p.y);
    SIPINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(SipGetInfo(&info));
    EXPECT_TRUE(info.fdwFlags & SIPF_ON);
    frame->m_list.SetFocus();
    t.PumpUntilIdle();
    ASSERT_TRUE(SipGetInfo(&info));
    EXPECT_TRUE(info.fdwFlags & SIPF_ON);
}

// In the cases shown, digits, '@', and A or B in either case give tab 0. '{', Cyrillic and Hangul
// fall into the last tab, 8. '#', blank, '/', '[', '^' and '`' give -1, meaning no tab.
TEST(LetterTabs, WhichTabFindsWhichFirstCharacter) {
    const std::pair<char16_t, int> cases[] = {
        {u'0', 0},  {u'9', 0},  {u'@', 0},  {u'A', 0},  {u'B', 0},  {u'a', 0},  {u'b', 0},
        {u'C', 1},  {u'e', 1},  {u'F', 2},  {u'k', 3},  {u'L', 4},  {u'q', 5},  {u'T', 6},
        {u'W', 7},  {u'w', 7},  {u'X', 8},  {u'z', 8},  {u'x', 8},  {u'{', 8},  {u'Я', 8},
        {u'가', 8}, {u'#', -1}, {u' ', -1}, {u'[', -1}, {u'`', -1}, {u'/', -1}, {u'^', -1},
    };
    for (const auto& [c, tab] : cases) EXPECT_EQ(LetterTabOf(c), tab) << int(c);
}

// List rows are in store order: Adams 0, Baker 1, Clark 2, Brown 3, 7up 4, #tag 5, Юрий 6, 민수 7,
// [x] 8.
TEST_F(BarsTest, TheAbTabWalksRoundAndATappedRowStartsItAgain) {
    Seed(
        "contact FirstName=Adams\ncontact FirstName=Baker\ncontact FirstName=Clark\ncontact FirstName=Brown\n"
        "contact FirstName=7up\ncontact FirstName=#tag\ncontact FirstName=Юрий\ncontact FirstName=민수\n"
        "contact FirstName=[x]\n");
    Start();
    // Tab 0 walks forward through its rows 0, 1, 3, 4 and wraps to 0. It skips Clark, which
    // belongs to tab 1, and #tag, which has no tab.
    for (int expected : {0, 1, 3, 4, 0}) {
        TapTab(0);
        EXPECT_EQ(FocusedAndSelected(), std::vector<int>{expected});
    }
    // A tap on Clark selects it without focus (and opens its card).
    const CPoint clark = RowPoint(2);
    // After the tap on Clark, the next tab 0 tap lands on row 0 instead of row 1, which would
    // follow from the last jump to Adams.
    t.Tap(clark.x, clark.y);
    frame->BackToList();
    t.PumpUntilIdle();
    EXPECT_TRUE(FocusedAndSelected().empty());
    TapTab(0);
    EXPECT_EQ(FocusedAndSelected(), std::vector<int>{0});
    // Tab 8 alternates between Юрий (6) and 민수 (7). [x] in row 8 has no tab and is never reached.
    for (int expected : {6, 7, 6}) {
        TapTab(8);
        EXPECT_EQ(FocusedAndSelected(), std::vector<int>{expected});
    }
    // A double tap jumps twice: from Clark past Brown to 7up.
    TapTab(1);
    EXPECT_EQ(FocusedAndSelected(), std::vector<int>{2});
    TapTab(0);
    TapTab(0);
    EXPECT_EQ(FocusedAndSelected(), std::vector<int>{4});
}

// In the name layout, neither "#tag" nor " lead" (which starts with a blank) belongs to any tab,
// so every tap selects nothing. In the company layout, Zeta is found by tab 8 in row 0 and Acme by
// tab 0 in row 1.
TEST_F(BarsTest, NoTabFindsASignOrABlankAndCompanyLayoutJumpsByCompany) {
    Seed("contact FirstName=#tag Company=Zeta\ncontact FirstName=\" lead\" Company=Acme\n");
    Start();
    for (int tab = 0; tab < kLetterTabs; ++tab) {
        TapTab(tab);
        EXPECT_TRUE(FocusedAndSelected().empty()) << tab;
    }
    frame->m_contactBar.ChooseLayout(ID_LAYOUT_COMPANY_NAME);
    TapTab(8);
    EXPECT_EQ(FocusedAndSelected(), std::vector<int>{0});
    TapTab(0);
    EXPECT_EQ(FocusedAndSelected(), std::vector<int>{1});
}

// On a wider screen the letter tabs share the whole bar, a tap on the last
// one jumps, and the search box fills the bar's right half as on the
// handheld's screen; back on it, both are as they were.
TEST_F(BarsTest, TheTabsAndTheSearchBoxFollowTheScreensWidth) {
    Seed("contact FirstName=Zed\ncontact FirstName=Anna\n");
    Start();
    const CRect handheldTab = frame->m_letterBar.TabRect(8);
    CRect search;
    frame->m_contactBar.SearchEdit().GetWindowRect(&search);
    const CRect handheldSearch = search;
    EXPECT_EQ(handheldSearch.right, 235);
    // For each size, the last tab must reach the right screen edge, and the search box must end 5
    // pixels short of it. A tap on tab 8 must still jump to Zed.
    for (auto [width, height] : {std::pair{480, 800}, std::pair{1280, 720}}) {
        ASSERT_TRUE(user::ChangeScreenSize(width, height));
        t.PumpUntilIdle();
        const CRect last = frame->m_letterBar.TabRect(8);
        EXPECT_GE(last.right, width) << width << "x" << height;
        EXPECT_LT(last.left, width) << width << "x" << height;
        frame->m_contactBar.SearchEdit().GetWindowRect(&search);
        EXPECT_EQ(search.right, width - 5) << width << "x" << height;
        TapTab(8);
        const std::vector<int> jumped = FocusedAndSelected();
        ASSERT_EQ(jumped.size(), 1u) << width << "x" << height;
        EXPECT_EQ(Firsts()[size_t(jumped[0])], u"Zed ") << width << "x" << height;
        // Clearing the selection and focus makes the next size's jump start from nothing. It also
        // makes FocusedAndSelected see only that jump.
        List().SetItemState(jumped[0], 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // Going back to the default size must give exactly the rectangles measured before any change.
    ASSERT_TRUE(user::ChangeScreenSize(screen::kDefaultWidth, screen::kDefaultHeight));
    t.PumpUntilIdle();
    EXPECT_EQ(frame->m_letterBar.TabRect(8), handheldTab);
    frame->m_contactBar.SearchEdit().GetWindowRect(&search);
    EXPECT_EQ(search, handheldSearch);
}

}  // namespace
}  // namespace addrix
