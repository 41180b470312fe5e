// The category picker over the editor in this process: opened from the
// categories row, ticked names into the contact, names added and deleted
// kept in the list the program reads.
#include <gtest/gtest.h>

#include "pim/contacts/tests/addrix_fixture.h"

namespace addrix {
namespace {

// Each test starts from two seeded contacts: row 0 has the category VIP and row 1 has no
// categories.
class PickerTest : public testing::AddrixTest {
protected:
    void SetUp() override {
        AddrixTest::SetUp();
        Seed("contact FirstName=Ann Categories=VIP\ncontact FirstName=Bob\n");
        Start();
    }
    // The picker opens from the editor's categories row. The reference is the frame's current
    // picker and stays valid until a Close removes it.
    CCategoryPicker& OpenPicker(int row) {
        CFieldGrid& grid = OpenEditor(row).Grid();
        TapCell(grid, kRowCategories);
        EXPECT_NE(frame->m_pPicker, nullptr);
        return *frame->m_pPicker;
    }
    // Names reads column 0 of every row, in the order the picker shows them.
    std::vector<std::u16string> Names(CCategoryPicker& picker) {
        std::vector<std::u16string> names;
        for (int i = 0; i < picker.List().GetItemCount(); ++i) names.push_back(picker.List().GetItemText(i, 0).Str());
        return names;
    }
    // A name that is not in the list gives names.size(), because std::find returns end. That index
    // is one past the last row.
    int RowOf(CCategoryPicker& picker, const std::u16string& name) {
        const std::vector<std::u16string> names = Names(picker);
        return int(std::find(names.begin(), names.end(), name) - names.begin());
    }
};

// The list is the stored defaults followed by the contact's own VIP, merged in. Only the contact's
// names start ticked.
TEST_F(PickerTest, TheCategoriesRowOpensThePickerOverTheEditorWithTheContactsNamesTicked) {
    CCategoryPicker& picker = OpenPicker(0);
    CRect r;
    picker.GetWindowRect(&r);
    frame->ScreenToClient(&r);
    // The picker's top sits right under the command bar in frame client coordinates, so it covers
    // the editor below it.
    EXPECT_EQ(r.top, kCommandBarHeight);
    EXPECT_EQ(Names(picker), (std::vector<std::u16string>{u"Persnal", u"Business", u"VIP"}));
    EXPECT_TRUE(picker.List().GetCheck(2));
    EXPECT_FALSE(picker.List().GetCheck(0));
}

// Ticking Business and then VIP gives "Business,VIP", joined in list order. Closing the picker
// asks nothing, and only the editor's close asks whether to save.
TEST_F(PickerTest, TickedNamesBecomeTheContactsCategoriesOnSaving) {
    CCategoryPicker& picker = OpenPicker(0);
    picker.List().SetCheck(1, TRUE);
    Close();  // the picker goes, the editor stays
    EXPECT_EQ(frame->m_pPicker, nullptr);
    ASSERT_NE(frame->m_pDetailView, nullptr);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(frame->m_contact.EditCategories, u"Business,VIP");
    EXPECT_EQ(frame->m_pDetailView->Grid().GetItemText(kRowCategories, 1), u"Business,VIP");
    t.Answer("messagebox", IDYES);
    Close();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(seed::Dump().find("Categories=\"Business,VIP\""), std::string::npos) << seed::Dump();
}

// With no row ticked, the saved contact has no VIP left anywhere in the dump.
TEST_F(PickerTest, UntickingEveryNameAndSavingClearsThem) {
    CCategoryPicker& picker = OpenPicker(0);
    picker.List().SetCheck(RowOf(picker, u"VIP"), FALSE);
    Close();
    t.Answer("messagebox", IDYES);
    Close();
    EXPECT_EQ(seed::Dump().find("VIP"), std::string::npos) << seed::Dump();
}

// In these tests, kCategoryBarMsg with wParam 1 adds the name passed in lParam, and wParam 0
// deletes the selected row. A second add of the same name shows one message box and changes
// nothing.
TEST_F(PickerTest, AnAddedNameIsThereWhenThePickerOpensAgainAndADuplicateIsRefused) {
    CCategoryPicker& picker = OpenPicker(1);
    picker.SendMessage(kCategoryBarMsg, 1, reinterpret_cast<LPARAM>(u"Friends"));
    picker.SendMessage(kCategoryBarMsg, 1, reinterpret_cast<LPARAM>(u"Friends"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, u"Exist same one!");
    EXPECT_EQ(Setting(u"Contact_ALLCATEGORIES"), u"Persnal,Business,VIP,Friends");
    const std::optional<registry::Value> card =
        registry::ReadValue(HKEY_LOCAL_MACHINE, kContactKey, u"YORVOCARD_ALLCATEGORIES");
    ASSERT_TRUE(card);
    // The card copy is REG_MULTI_SZ. Its byte count is exactly two per character of the joined
    // text, so no terminator is counted in it.
    EXPECT_EQ(card->type, DWORD(REG_MULTI_SZ));
    EXPECT_EQ(card->bytes.size(), std::u16string(u"Persnal,Business,VIP,Friends").size() * 2);
    Close();  // the picker
    Close();  // the editor, untouched
    EXPECT_EQ(Boxes().size(), 1u);
    frame->RefillContactList();  // an enumeration merges the contacts' names in
    CCategoryPicker& again = OpenPicker(1);
    EXPECT_EQ(Names(again), (std::vector<std::u16string>{u"Persnal", u"Business", u"VIP", u"Friends"}));
    // A deleted name goes from the list too.
    again.List().SetItemState(RowOf(again, u"Friends"), LVIS_SELECTED, LVIS_SELECTED);
    again.SendMessage(kCategoryBarMsg, 0, 0);
    EXPECT_EQ(Setting(u"Contact_ALLCATEGORIES"), u"Persnal,Business,VIP");
}

// While the editor is open, ID_BACK_TO_LIST goes to the editor and does not close it.
// frame->BackToList() closes the picker and the editor together and asks once. IDNO keeps the
// stored VIP and drops the tick.
TEST_F(PickerTest, BackToListFromThePickerAsksAboutTheEditor) {
    OpenPicker(0).List().SetCheck(0, TRUE);
    t.Answer("messagebox", IDNO);
    t.Command(ID_BACK_TO_LIST);  // the editor takes every command while it is open
    EXPECT_NE(frame->m_pDetailView, nullptr);
    frame->BackToList();
    EXPECT_EQ(frame->m_pPicker, nullptr);
    EXPECT_EQ(frame->m_pDetailView, nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(seed::Dump().find("Categories=\"VIP\""), std::string::npos);
}

}  // namespace
}  // namespace addrix
