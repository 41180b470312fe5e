// The command line: its split, and what NAME, TEL and NEW do to the frame on
// a seeded store.
#include <gtest/gtest.h>

#include "pim/contacts/program/command_line.h"
#include "pim/contacts/views/detail_view.h"
#include "pim/contacts/tests/addrix_fixture.h"

namespace addrix {
namespace {

// Blanks and tabs around the line are trimmed. The value is everything after the second comma, so
// "1,2,3" keeps its commas. With fewer than two commas, verb and field stay empty and the whole
// line becomes the value. ",," gives three empty parts.
TEST(CommandLineSplit, VerbFieldAndValue) {
    const struct {
        const char16_t* line;
        const char16_t *verb, *field, *value;
    } cases[] = {
        {u"NAME,,Ann", u"NAME", u"", u"Ann"},
        {u"  TEL,x,123 \t", u"TEL", u"x", u"123"},
        {u"NEW,MOBILE,1,2,3", u"NEW", u"MOBILE", u"1,2,3"},
        {u"NAME,Ann", u"NAME", u"", u"NAME,Ann"},  // one comma: the whole line is the value
        {u"NAME", u"", u"", u"NAME"},
        {u"", u"", u"", u""},
        {u",,", u"", u"", u""},
    };
    for (const auto& c : cases) {
        const CommandLineItems items = SplitCommandLine(c.line);
        EXPECT_EQ(items.verb, c.verb) << Utf16ToUtf8(c.line);
        EXPECT_EQ(items.field, c.field) << Utf16ToUtf8(c.line);
        EXPECT_EQ(items.value, c.value) << Utf16ToUtf8(c.line);
    }
}

// 200000 characters come through whole, with nothing cut off.
TEST(CommandLineSplit, AVeryLongLineIsSplitWhole) {
    std::u16string value(200000, u'7');
    const CommandLineItems items = SplitCommandLine(CString(u"TEL,," + value));
    EXPECT_EQ(items.verb, u"TEL");
    EXPECT_EQ(items.value.GetLength(), 200000);
}

// Keys match only as written: "MOBILE" and "Car" are found, but "mobile" and "CAR" give -1. In
// this number, every character that is not a digit is removed.
TEST(CommandLineSplit, NewKeysAreExactAndNumbersAreCleaned) {
    EXPECT_EQ(NewFieldRow(u"MOBILE"), 8);
    EXPECT_EQ(NewFieldRow(u"Car"), 10);
    EXPECT_EQ(NewFieldRow(u"Pager"), 9);
    EXPECT_EQ(NewFieldRow(u"RADIO"), 14);
    EXPECT_EQ(NewFieldRow(u"WORK1"), 4);
    EXPECT_EQ(NewFieldRow(u"HOME2"), 7);
    EXPECT_EQ(NewFieldRow(u"mobile"), -1);
    EXPECT_EQ(NewFieldRow(u"CAR"), -1);
    EXPECT_EQ(CleanTelNumber(u"(555) 123-45/6,7"), u"5551234567");
}

class CommandLineTest : public testing::AddrixTest {
protected:
    // Seeds four contacts without starting the frame; each Run call starts its own.
    void SetUp() override {
        AddrixTest::SetUp();
        Seed(
            "contact FirstName=Zed WorkTel1=999\n"
            "contact FirstName=Ann LastName=Lee MobileTel=5551234\n"
            "contact FirstName=Ann LastName=Moss\n"
            "contact FirstName=Tom PagerTel=\"(555) 123-45\"\n");
    }
    // The program started afresh with the line; the first name of the
    // contact the viewer shows, or "-" when the list stays.
    std::u16string Run(const char16_t* line) {
        // Destroying the earlier frame makes each line act on a fresh frame. The seeded store
        // stays the same across runs.
        if (frame && IsWindow(hwnd)) frame->DestroyWindow();
        Start();
        frame->ProcessCommandLine(line);
        t.PumpUntilIdle();
        if (!frame->m_pDetailView) {
            EXPECT_TRUE(List().IsWindowVisible()) << Utf16ToUtf8(line);
            EXPECT_EQ(frame->m_detailMode, 0);
            return u"-";
        }
        // Only a NEW line should leave edit mode 1. The returned name joins first and last with a
        // blank, so Tom, who has no last name, gives "Tom ".
        EXPECT_EQ(frame->m_editMode, SplitCommandLine(line).verb == u"NEW" ? 1 : 0) << Utf16ToUtf8(line);
        EXPECT_EQ(frame->m_detailMode, 1);
        EXPECT_FALSE(List().IsWindowVisible());
        return (frame->m_contact.FirstName + u" " + frame->m_contact.LastName).Str();
    }
};

// NAME finds the first contact whose name starts with the value, matching case ("ann" finds none),
// and ignores the field. TEL finds digits inside a stored number: "123" finds Ann Lee, and
// "55512345" finds Tom's pager once its signs are removed. The value itself is not cleaned, so
// "555-12345" finds nobody. An empty value opens the first contact, Zed. Verbs must be upper case
// and known.
TEST_F(CommandLineTest, NameAndTelOpenTheFirstMatchInTheViewer) {
    const struct {
        const char16_t* line;
        const char16_t* shown;
    } cases[] = {
        // clang-format off
        {u"NAME,,Ann", u"Ann Lee"},       {u"NAME,,ann", u"-"},          {u"NAME,x,Ann", u"Ann Lee"},
        {u"NAME,,Ann M", u"Ann Moss"},    {u"NAME,Ann", u"-"},           {u"NAME,,Ann Lee,x", u"-"},
        {u"TEL,,123", u"Ann Lee"},        {u"TEL,,55512345", u"Tom "},   {u"TEL,,555-12345", u"-"},
        {u"TEL,,", u"Zed "},              {u"NAME,,", u"Zed "},          {u"", u"-"},
        {u"NAME", u"-"},                  {u"  NAME,,Tom  ", u"Tom "},   {u"name,,Ann", u"-"},
        // clang-format on
        {u"DIAL,,Ann", u"-"},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.line), c.shown) << Utf16ToUtf8(c.line);
}

// A row changed in a viewer opened from the command line is dropped on close, with no box shown.
// The frame survives, the list returns and the detail view is destroyed.
TEST_F(CommandLineTest, TheViewerClosesWithoutAskingWhateverChanged) {
    Run(u"NAME,,Tom");
    ASSERT_TRUE(frame->m_pDetailView);
    frame->m_pDetailView->Grid().SetItemText(kRowJobTitle, 1, u"Boss");
    const std::string before = seed::Dump();
    Close();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(seed::Dump(), before);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(List().IsWindowVisible());
    EXPECT_EQ(frame->m_pDetailView, nullptr);
}

TEST_F(CommandLineTest, NewFillsTheNamedRowAndYesAddsTheContactWithTheCountry) {
    // The Country setting, with its leading blank, must appear unchanged in all three country
    // fields of the saved contact.
    registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Country", u" Japan");
    Run(u"NEW,MOBILE,5551234");
    ASSERT_TRUE(frame->m_pDetailView);
    EXPECT_EQ(frame->m_editMode, 1);
    EXPECT_EQ(frame->m_newContact, 1);
    EXPECT_EQ(frame->m_pDetailView->Grid().GetItemText(kRowMobileTel, 1), u"5551234");
    t.Answer("messagebox", IDYES);
    Close();
    // Yes on the single save box adds a fifth contact.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, u"Do you want to save?");
    EXPECT_EQ(StoredCount(), 5);
    const std::string dump = seed::Dump();
    EXPECT_NE(dump.find("MobileTel=\"5551234\""), std::string::npos) << dump;
    for (const char* country : {"WorkCountry=\" Japan\"", "HomeCountry=\" Japan\"", "OtherCountry=\" Japan\""})
        EXPECT_NE(dump.find(country), std::string::npos) << country;
    EXPECT_TRUE(List().IsWindowVisible());
}

TEST_F(CommandLineTest, AnUnknownKeyOpensAnEmptyEditorThatAsksNothing) {
    // "mobile" is not a key, so no row is filled. Closing that empty editor asks nothing and adds
    // nothing: the count stays 4.
    Run(u"NEW,mobile,5551234");
    ASSERT_TRUE(frame->m_pDetailView);
    EXPECT_EQ(frame->m_editMode, 1);
    for (int row = 0; row < kEditorRows; ++row) EXPECT_EQ(frame->m_pDetailView->Grid().GetItemText(row, 1), u"") << row;
    Close();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(StoredCount(), 4);
}

}  // namespace
}  // namespace addrix
