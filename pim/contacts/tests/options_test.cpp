// The options page in this process: the country names, what the page writes
// back into the frame and the registry, and the list that follows.
#include <gtest/gtest.h>

#include "pim/contacts/views/option_view.h"
#include "pim/contacts/tests/addrix_fixture.h"

namespace addrix {
namespace {

// OptionsTest adds Open to the shared fixture. Open sends ID_OPTIONS and checks that the frame
// holds the page in m_optionsMode 1. The returned reference is the frame's current page, so after
// a second Open or a Close it may no longer refer to a live page.
class OptionsTest : public testing::AddrixTest {
protected:
    COptionView& Open() {
        t.Command(ID_OPTIONS);
        EXPECT_NE(frame->m_pOptionView, nullptr);
        EXPECT_EQ(frame->m_optionsMode, 1);
        return *frame->m_pOptionView;
    }
};

// The country text has 51 names. Most keep a leading blank, and the sort puts those first. The
// blank is part of the name: Japan is stored and compared as " Japan".
TEST(CountryNames, FortyFiveWithALeadingBlankAndSixWithout) {
    CString text;
    // LoadString reads from the current resource handle, so the handle must point at the program's
    // resource module before the string is loaded.
    AfxSetResourceHandle(addrixResourceModule());
    ASSERT_TRUE(text.LoadString(IDS_COUNTRIES));
    const std::vector<CString> names = SplitCountries(text);
    ASSERT_EQ(names.size(), 51u);
    std::vector<std::u16string> plain;
    // Only names without the leading blank are kept here, and the list must match exactly and in
    // order.
    for (const CString& n : names)
        if (!n.Str().starts_with(u" ")) plain.push_back(n.Str());
    EXPECT_EQ(plain, (std::vector<std::u16string>{u"Argentina", u"Kenya", u"Panama", u"Russia", u"Switzerland",
                                                  u"Venezuela"}));
    EXPECT_EQ(names[24], u" Japan");
    // SplitCountries(",a") gives one entry and SplitCountries("a,,b") gives two, so an empty field
    // does not count as a name like the others.
    EXPECT_EQ(SplitCountries(u",a").size(), 1u);  // a comma first ends the list
    EXPECT_EQ(SplitCountries(u"a,,b").size(), 2u);
}

// A selection made on the page reaches the frame, the registry value Country and the next new
// contact, with the blank kept at every step.
TEST_F(OptionsTest, JapanIsStoredWithItsBlankAndBecomesTheNextContactsCountry) {
    Start();
    COptionView& page = Open();
    EXPECT_EQ(page.CountryBox().GetCount(), 51);
    CString first;
    page.CountryBox().GetLBText(0, first);
    EXPECT_TRUE(first.Str().starts_with(u" "));  // sorted: the blank ones first
    // FindStringExact searches the whole box when its start is -1, and it needs the blank to
    // match.
    const int japan = page.CountryBox().FindStringExact(-1, u" Japan");
    ASSERT_GE(japan, 0);
    page.CountryBox().SetCurSel(japan);
    // Closing the page writes its controls back and shows the list again.
    Close();
    EXPECT_EQ(frame->m_optionsMode, 0);
    EXPECT_EQ(frame->m_pOptionView, nullptr);
    EXPECT_TRUE(List().IsWindowVisible());
    EXPECT_EQ(Setting(u"Country"), u" Japan");
    t.Command(ID_NEW_CONTACT);
    // A new contact gets the stored country in its home, work and other addresses alike.
    EXPECT_EQ(frame->m_contact.HomeCountry, u" Japan");
    EXPECT_EQ(frame->m_contact.WorkCountry, u" Japan");
    EXPECT_EQ(frame->m_contact.OtherCountry, u" Japan");
}

// The letter bar's visibility and the list font follow the page's boxes. They survive a restart
// only because a close from the list writes the settings.
TEST_F(OptionsTest, UntickingTheTabsLiftsTheListAlsoAfterARestartAndBoldComesWithTheList) {
    Start();
    CRect before;
    List().GetWindowRect(&before);
    COptionView& page = Open();
    EXPECT_EQ(page.TabsBox().GetCheck(), BST_CHECKED);
    EXPECT_EQ(page.BoldBox().GetCheck(), BST_UNCHECKED);
    page.TabsBox().SetCheck(BST_UNCHECKED);
    page.BoldBox().SetCheck(BST_CHECKED);
    Close();
    CRect after;
    List().GetWindowRect(&after);
    // With the letter bar hidden, the list's top moves up by 17.
    EXPECT_EQ(before.top - after.top, 17);
    EXPECT_FALSE(frame->m_letterBar.IsWindowVisible());
    EXPECT_EQ(HGDIOBJ(List().SendMessage(WM_GETFONT)), HGDIOBJ(frame->m_boldFont));
    Close();  // from the list: the program ends and keeps the settings
    EXPECT_FALSE(IsWindow(hwnd));
    Start();
    EXPECT_FALSE(frame->m_letterBar.IsWindowVisible());
    CRect restarted;
    List().GetWindowRect(&restarted);
    EXPECT_EQ(restarted.top, after.top);
}

// The registry is changed after Start. The untouched page still writes "Chile" and "56" back, so
// the page writes the values the frame read at start, not what the registry holds now.
TEST_F(OptionsTest, ClosingTheUntouchedPageRewritesCountryAndRegion) {
    registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Country", u"Chile");
    registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Region", u"56");
    Start();
    registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Country", u"elsewhere");
    registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Region", u"0");
    Open();
    Close();
    EXPECT_EQ(Setting(u"Country"), u"Chile");
    EXPECT_EQ(Setting(u"Region"), u"56");
}

// A second Options destroys the first page after that page has written its boxes back. While a
// card is open, Options opens nothing.
TEST_F(OptionsTest, OptionsAgainReplacesThePageAndIsOffOnACard) {
    Seed("contact FirstName=Ann\n");
    Start();
    COptionView& first = Open();
    const HWND firstPage = first.m_hWnd;
    first.TabsBox().SetCheck(BST_UNCHECKED);
    // What the user sees: the first page gone, one page in its place (the
    // object may well lie where the first one did).
    COptionView& second = Open();
    EXPECT_FALSE(::IsWindow(firstPage));
    ASSERT_TRUE(::IsWindow(second.m_hWnd));
    EXPECT_TRUE(second.IsWindowVisible());
    // Children of the frame whose control id is IDC_VIEW are counted, so a page left behind would
    // make the count 2.
    int pages = 0;
    for (HWND child = ::GetWindow(frame->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        pages += ::GetDlgCtrlID(child) == int(IDC_VIEW);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(second.TabsBox().GetCheck(), BST_UNCHECKED);  // the first wrote it back
    Close();
    // OpenCard(0) opens the first contact's card, and ID_OPTIONS must then leave m_pOptionView
    // null.
    OpenCard(0);
    t.Command(ID_OPTIONS);
    EXPECT_EQ(frame->m_pOptionView, nullptr);
}

}  // namespace
}  // namespace addrix
