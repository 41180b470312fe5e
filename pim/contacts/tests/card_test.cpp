// The card in this process: its two blocks as drawn, fitting long values,
// the notes page, a tap to the editor and a delete from the card.
#include <gtest/gtest.h>

#include "pim/contacts/views/show_view.h"
#include "pim/contacts/tests/addrix_fixture.h"
#include "platform/gdi/testing.h"
#include "platform/user/sip.h"

namespace addrix {
namespace {

// Records what the card view paints, so tests can check each text, its rectangle and its font
// height.
class CardTest : public testing::AddrixTest {
protected:
    // Here lfHeight tells the blocks apart: the tests expect 14 for the upper block's texts and 13
    // for the lower block's values.
    struct Line {
        std::u16string text;
        RECT rect;
        LONG fontHeight;
    };
    // What the card draws now, text by text.
    std::vector<Line> Drawn() {
        // The recorder must exist before the invalidate and pump, so the paint they cause is
        // captured. Records with empty text are dropped.
        gdi::testing::ScopedRecorder recorder;
        frame->m_pCardView->Invalidate();
        t.PumpUntilIdle();
        std::vector<Line> lines;
        for (const gdi::testing::DrawRecord& d : recorder.Take())
            if (!d.text.empty()) lines.push_back({d.text, d.rect, d.font.lfHeight});
        return lines;
    }
    // The returned pointer points into the vector passed in, so it is valid only while that vector
    // lives. It is nullptr when no text matches exactly.
    const Line* Find(const std::vector<Line>& lines, const std::u16string& text) {
        for (const Line& l : lines)
            if (l.text == text) return &l;
        return nullptr;
    }
    // A fixture member, built before each test body and destroyed after it, so it spans every
    // paint the test records.
    gdi::testing::ScopedTestFont font;
};

// With only a company, the upper block has exactly two size-14 texts and no "Name : " label.
// Opening the card hides the list and sets detail mode 1 with edit mode 0.
TEST_F(CardTest, OnlyACompanyGivesOneUpperLineAndAWorkCityShowsBesideItsLabel) {
    Seed("contact Company=Acme WorkCity=Paris MobileTel=0101\n");
    Start();
    OpenCard(0);
    ASSERT_NE(frame->m_pCardView, nullptr);
    EXPECT_FALSE(List().IsWindowVisible());
    EXPECT_EQ(frame->m_detailMode, 1);
    EXPECT_EQ(frame->m_editMode, 0);
    const std::vector<Line> lines = Drawn();
    int upper = 0;
    for (const Line& l : lines) upper += l.fontHeight == 14;
    EXPECT_EQ(upper, 2);  // the company's label and value
    const Line* company = Find(lines, u"Company : ");
    ASSERT_NE(company, nullptr);
    EXPECT_EQ(Find(lines, u"Name : "), nullptr);
    const Line* city = Find(lines, u"Paris");
    const Line* label = Find(lines, u"Work addr : ");
    ASSERT_TRUE(city && label);
    EXPECT_EQ(city->fontHeight, 13);
    // Beside each other on one line, below the mobile number.
    EXPECT_EQ((city->rect.top + city->rect.bottom) / 2, (label->rect.top + label->rect.bottom) / 2);
    // The value is drawn first and its label to its right, on the same line.
    EXPECT_GT(label->rect.left, city->rect.right);
    const Line* mobile = Find(lines, u"0101");
    ASSERT_NE(mobile, nullptr);
    EXPECT_LT(mobile->rect.top, city->rect.top);
}

// Every text of the card lies on the screen whole and meets no other: a
// label wider than its place reaches further left ("ategories :" lost its
// first letter), and a long value ends in "..." before its label.
TEST_F(CardTest, LabelsShowWholeAndLongValuesEndInDotsBeforeThem) {
    // Long Cyrillic values fill the card. Every text must lie within the screen width and must not
    // overlap a text on the same line, and exactly four texts must be cut.
    Seed(
        "contact FirstName=Александра LastName=Константинопольская MobileTel=\"+7 (912) 345-67-89 доб. 1234\" "
        "Categories=\"Деловые, Личные, Здоровье\" Anniversary=2001-06-01 "
        "Email1=alexandra.konstantinopolskaya@example.org\n");
    Start();
    OpenCard(0);
    const std::vector<Line> lines = Drawn();
    const int width = GetSystemMetrics(SM_CXSCREEN);
    for (const char16_t* label : {u"Categories : ", u"Anniversary : ", u"Mobile tel : ", u"Name : "})
        EXPECT_NE(Find(lines, label), nullptr) << Utf16ToUtf8(label);
    int cut = 0;
    for (const Line& a : lines) {
        EXPECT_GE(a.rect.left, 0) << Utf16ToUtf8(a.text);
        EXPECT_LE(a.rect.right, width) << Utf16ToUtf8(a.text);
        cut += a.text.ends_with(u"...");
        for (const Line& b : lines) {
            // Only texts with equal tops share a line; of such a pair, the left one must end at or
            // before the right one begins.
            if (&a != &b && a.rect.top == b.rect.top && a.rect.left < b.rect.left) {
                EXPECT_LE(a.rect.right, b.rect.left) << Utf16ToUtf8(a.text) << " | " << Utf16ToUtf8(b.text);
            }
        }
    }
    EXPECT_EQ(cut, 4) << "the name, the mobile number, the mail address and the categories";
}

// A birthday of 1889-12-31 is left out of the drawing, while an anniversary of 1950-06-01 is
// drawn.
TEST_F(CardTest, DatesOutsideTheYearsAreNotDrawn) {
    Seed("contact FirstName=Old Birthday=1889-12-31 Anniversary=1950-06-01\n");
    Start();
    OpenCard(0);
    const std::vector<Line> lines = Drawn();
    EXPECT_EQ(Find(lines, u"Birthday : "), nullptr);
    EXPECT_NE(Find(lines, u"Anniversary : "), nullptr);
}

// The page is 19 + 40 × 15 = 619 characters long. The drawn text must be shorter and end in dots,
// a second paint must give the same text, and Text(kWebPage) must still hold all 619 characters.
TEST_F(CardTest, ALongWebPageIsFittedTheSameOnEveryPaintAndKeptWhole) {
    std::string page = "http://example.org/";
    for (int i = 0; i < 40; ++i) page += "very-long-path/";
    Seed("contact FirstName=Web WebPage=" + page + "\n");
    Start();
    OpenCard(0);
    auto fitted = [&] {
        for (const Line& l : Drawn())
            if (l.text.starts_with(u"http")) return l.text;
        return std::u16string();
    };
    const std::u16string first = fitted();
    ASSERT_TRUE(first.ends_with(u"...")) << Utf16ToUtf8(first);
    EXPECT_LT(first.size(), page.size());
    EXPECT_EQ(fitted(), first);
    EXPECT_EQ(frame->m_pCardView->Text(CSHowView::kWebPage).GetLength(), int(page.size()));
}

TEST_F(CardTest, FitCardTextCutsOnlyWhatDoesNotFit) {
    HDC dc = CreateCompatibleDC(nullptr);
    const std::u16string huge(100000, u'm');
    SIZE one{};
    GetTextExtentPoint32W(dc, u"m", 1, &one);
    ASSERT_GT(one.cx, 0);
    // An empty text stays empty. "mm" in exactly two character widths is kept whole, so a text
    // that fits exactly is not cut.
    EXPECT_EQ(FitCardText(dc, u"", 10, 5), u"");
    EXPECT_EQ(FitCardText(dc, u"mm", 2 * one.cx, 0), u"mm");
    // 100000 characters are cut down to an extent no wider than the sum of the two numbers passed,
    // 160 + 45, and the result ends in dots.
    const CString cut = FitCardText(dc, CString(huge), 160, 45);
    SIZE width{};
    GetTextExtentPoint32W(dc, cut, cut.GetLength(), &width);
    EXPECT_LE(width.cx, 160 + 45);
    EXPECT_TRUE(cut.Str().ends_with(u"..."));
    // Nothing fits: one character and the dots all the same.
    EXPECT_EQ(FitCardText(dc, u"mmmm", 1, 0), u"m...");
    DeleteDC(dc);
}

TEST_F(CardTest, TheNotesPageShowsTheNotesAndATapOpensTheEditor) {
    Seed("contact FirstName=Ann Body=\"call back\"\n");
    Start();
    OpenCard(0);
    CSHowView& card = *frame->m_pCardView;
    // Tab 1 is the notes page, and its edit shows the Body field.
    TapTab(card.Tabs(), 1);
    EXPECT_EQ(card.Page(), 1);
    CString notes;
    card.Notes().GetWindowText(notes);
    EXPECT_EQ(notes, u"call back");
    EXPECT_TRUE(card.Notes().IsWindowVisible());

    CPoint middle(100, 100);
    ClientToScreen(card.m_hWnd, &middle);
    // The notes edit is hidden, so the tap at client point (100, 100) reaches the card itself.
    // That tap replaces the card with the editor: m_pCardView becomes nullptr and edit mode
    // becomes 1.
    card.Notes().ShowWindow(SW_HIDE);
    t.Tap(middle.x, middle.y);
    EXPECT_EQ(frame->m_pCardView, nullptr);
    ASSERT_NE(frame->m_pDetailView, nullptr);
    EXPECT_EQ(frame->m_editMode, 1);
    EXPECT_EQ(frame->m_pDetailView->Grid().GetItemText(kRowName, 1), u"Ann ");  // the joining rule's blank
}

TEST_F(CardTest, TheNotesPageRaisesThePanelAndItsTabsShowAboveIt) {
    Seed("contact FirstName=Ann\n");
    Start();
    OpenCard(0);
    CSHowView& card = *frame->m_pCardView;
    // The strip's bottom must not reach below the top of the input panel. Its pixel near the right
    // end must not be the card's white.
    TapTab(card.Tabs(), 1);
    SIPINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(SipGetInfo(&info));
    EXPECT_TRUE(info.fdwFlags & SIPF_ON);
    CRect strip;
    card.Tabs().GetWindowRect(&strip);
    EXPECT_LE(strip.bottom, info.rcSipRect.top);
    // The strip is painted (its face is not the card's white).
    EXPECT_NE(t.Pixel(strip.right - 5, strip.top + 10), RGB(255, 255, 255));
}

TEST_F(CardTest, DeleteOnACardDeletesThatContact) {
    Seed("contact FirstName=Ann\ncontact FirstName=Bob\ncontact FirstName=Cid\n");
    Start();
    // A tap on row 1 opens Bob's card. The queued IDYES answers the confirmation box that the
    // delete command shows.
    const CPoint row = RowPoint(1);
    t.Tap(row.x, row.y);
    ASSERT_NE(frame->m_pCardView, nullptr);
    EXPECT_EQ(frame->m_contact.FirstName, u"Bob");
    t.Answer("messagebox", IDYES);
    t.Command(ID_DELETE_SELECTED);
    // The delete takes the store from 3 contacts to 2. The list shows again, and the card is
    // hidden but still exists until back-to-list resets detail mode to 0.
    EXPECT_EQ(StoredCount(), 2);
    EXPECT_EQ(seed::Dump().find("Bob"), std::string::npos);
    EXPECT_TRUE(List().IsWindowVisible());
    EXPECT_FALSE(frame->m_pCardView->IsWindowVisible());
    t.Command(ID_BACK_TO_LIST);
    EXPECT_EQ(frame->m_detailMode, 0);
}

}  // namespace
}  // namespace addrix
