// The editor and the composite-field dialog in this process: what the rows
// show, what closing asks and saves, the dialog's OK and Cancel, the notes
// page and its commands, dates in two locales.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pim/contacts/record/contact_dates.h"
#include "pim/contacts/fields/sub_field_dlg.h"
#include "pim/contacts/tests/addrix_fixture.h"
#include "platform/display/script.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/memory.h"
#include "platform/user/clipboard.h"

namespace addrix {
namespace {

class EditorTest : public testing::AddrixTest {
protected:
    // Ann carries composite parts (title, zip codes) and a birthday. Bob has almost nothing. Each
    // test starts at the list with these two rows.
    void SetUp() override {
        AddrixTest::SetUp();
        Seed(
            "contact FirstName=Ann LastName=Lee Title=Dr JobTitle=Chief HomeZip=111 HomeCity=Oslo OtherZip=222 "
            "Birthday=1990-05-01 Categories=VIP MobileTel=0101\n"
            "contact FirstName=Bob\n");
        Start();
    }
    // The composite-field dialog of the edit model, or nullptr while none is open.
    CSubFieldDlg* Dialog() { return frame->m_editModel.Dialog(); }
};

TEST_F(EditorTest, RowsShowTheContactAndDatesAsYearMonthDay) {
    // Opening the editor destroys the card view. Composite rows show joined values, so the home
    // address is city then zip: "Oslo 111". Title and zip are held in the contact's Edit copies.
    CDetailView& editor = OpenEditor(0);
    EXPECT_EQ(frame->m_editMode, 1);
    EXPECT_EQ(frame->m_pCardView, nullptr);
    CFieldGrid& grid = editor.Grid();
    ASSERT_EQ(grid.GetItemCount(), kEditorRows);
    EXPECT_EQ(grid.GetItemText(kRowName, 0), u"Name : ");
    EXPECT_EQ(grid.GetItemText(kRowName, 1), u"Ann Lee");
    EXPECT_EQ(grid.GetItemText(kRowJobTitle, 1), u"Chief");
    EXPECT_EQ(grid.GetItemText(kRowMobileTel, 1), u"0101");
    EXPECT_EQ(grid.GetItemText(kRowHomeAddress, 1), u"Oslo 111");
    EXPECT_EQ(grid.GetItemText(kRowCategories, 1), u"VIP");
    EXPECT_EQ(grid.GetItemText(kRowBirthday, 1), u"1990-05-01");
    EXPECT_EQ(grid.GetItemText(kRowAnniversary, 1), u"");
    EXPECT_EQ(grid.GetItemText(kRowChildren, 0), u"Children : ");
    EXPECT_EQ(frame->m_contact.EditTitle, u"Dr");
    EXPECT_EQ(frame->m_contact.EditHomeZip, u"111");
}

// Each row shows a label of its own, named in the row table: none is
// another row's or a message's text.
TEST_F(EditorTest, EveryRowHasALabelOfItsOwn) {
    // A label must end in ": ", and set::insert returns false in .second for a label already seen.
    CFieldGrid& grid = OpenEditor(0).Grid();
    std::set<std::u16string> labels;
    for (int row = 0; row < kEditorRows; ++row) {
        const CString label = grid.GetItemText(row, 0);
        EXPECT_TRUE(label.Str().ends_with(u": ")) << row << " " << Utf16ToUtf8(label.Str());
        EXPECT_TRUE(labels.insert(label.Str()).second) << row;
    }
}

TEST_F(EditorTest, AnUntouchedEditorAsksNothingAndWritesNothingInEitherLocale) {
    // The frame is restarted after each locale change so the new locale applies from the start. An
    // untouched editor must add no box and leave the store dump byte for byte the same.
    for (LCID locale : {nls::kEnglishUS, nls::kRussian}) {
        nls::SetUserDefault(locale);
        if (frame && IsWindow(hwnd)) frame->DestroyWindow();
        Start();
        const std::string before = seed::Dump();
        const size_t asked = Boxes().size();
        OpenEditor(0);
        Close();
        EXPECT_EQ(Boxes().size(), asked) << locale;
        EXPECT_EQ(seed::Dump(), before) << locale;
        EXPECT_TRUE(List().IsWindowVisible());
        // Saving it all the same keeps the birthday.
        const CString job = CString(u"Chef ") + CString(Utf8ToUtf16(std::to_string(locale)));
        OpenEditor(0).Grid().SetItemText(1, 1, job);
        t.Answer("messagebox", IDYES);
        Close();
        EXPECT_NE(seed::Dump().find("Birthday=\"1990-05-01\""), std::string::npos) << locale << "\n" << seed::Dump();
        EXPECT_NE(seed::Dump().find("JobTitle=\"Chef " + std::to_string(locale) + "\""), std::string::npos) << locale;
    }
}

TEST_F(EditorTest, NoLeavesTheStoreAndYesCommits) {
    const std::string before = seed::Dump();
    OpenEditor(0).Grid().SetItemText(1, 1, u"Boss");
    t.Answer("messagebox", IDNO);
    Close();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, u"Do you want to save?");
    // The save question uses MB_YESNO with the exclamation icon. No leaves the store untouched.
    EXPECT_EQ(Boxes()[0].flags, UINT(MB_YESNO | MB_ICONEXCLAMATION));
    EXPECT_EQ(seed::Dump(), before);
    EXPECT_TRUE(List().IsWindowVisible());
    EXPECT_EQ(frame->m_contact.JobTitle, u"");  // cleared

    OpenEditor(0).Grid().SetItemText(1, 1, u"Boss");
    t.Answer("messagebox", IDYES);
    Close();
    EXPECT_NE(seed::Dump().find("JobTitle=\"Boss\""), std::string::npos);
    EXPECT_EQ(StoredCount(), 2);
}

// While "Do you want to save?" is up the editor behind it hears no pen and
// no keys: a tap on a row opens no editor, and nothing typed then is saved.
TEST_F(EditorTest, WhileSaveAsksTheGridBehindTheBoxOpensNoEditor) {
    // With the test hooks removed, the real message box runs its own modal loop. The nested
    // WhenIdle lets the pen and typed keys be processed before the grid's text editor is checked
    // and Enter picks Yes. The hooks are installed again after Close.
    CFieldGrid& grid = OpenEditor(0).Grid();
    grid.SetItemText(kRowJobTitle, 1, u"Boss");
    const CPoint department = CellPoint(grid, kRowDepartment);  // above where the box comes
    bool editorDuring = true;
    user::testhooks::Uninstall();  // the real box, with its own loop
    t.WhenIdle([&] {
        user::InjectPenDown(department.x, department.y);
        user::InjectPenUp(department.x, department.y);
        display::TypeText(u"XYZ");
        t.WhenIdle([&] {
            editorDuring = grid.TextEditor() != nullptr;
            display::PressKey("Enter");  // Yes
        });
    });
    Close();
    user::testhooks::Install();
    EXPECT_FALSE(editorDuring);
    EXPECT_NE(seed::Dump().find("JobTitle=\"Boss\""), std::string::npos);
    EXPECT_EQ(seed::Dump().find("XYZ"), std::string::npos) << seed::Dump();
}

// A birthday typed into the picker (2, Right, 20, 2024) and ended with Enter
// is the row's date, and saving keeps it.
TEST_F(EditorTest, ABirthdayTypedIntoThePickerIsSaved) {
    // Under US English, the picker takes month, then day, then year: 2, then Right, then 20, then
    // 2024 gives 2024-02-20. Enter closes the picker, and the row shows the year-month-day form.
    nls::SetUserDefault(nls::kEnglishUS);
    CFieldGrid& grid = OpenEditor(1).Grid();  // Bob, without a birthday
    TapCell(grid, kRowBirthday);
    ASSERT_NE(grid.DateEditor(), nullptr);
    t.Type(u"2");
    t.Key("Right");
    t.Type(u"202024");
    t.Key("Enter");
    EXPECT_EQ(grid.DateEditor(), nullptr);
    EXPECT_EQ(grid.GetItemText(kRowBirthday, 1), u"2024-02-20");
    t.Answer("messagebox", IDYES);
    Close();
    EXPECT_NE(seed::Dump().find("Birthday=\"2024-02-20\""), std::string::npos) << seed::Dump();
}

// A long address ends with "..." before its row's icon, and a long number
// with "..." inside its cell, instead of running under the icon or being
// clipped mid-letter.
TEST_F(EditorTest, LongValuesEndInDotsBeforeTheIconAndInsideTheirCells) {
    Seed(
        "contact FirstName=Long HomeStreet=\"Проспект Мира, дом 119, строение 536, квартира 1024\" HomeCity=Москва "
        "MobileTel=\"+7 (912) 345-67-89 доб. 1234 и ещё\"\n");
    // A contact seeded after Start is not in the list until it is refilled, so row 2 would not
    // exist without this call.
    frame->RefillContactList();
    CFieldGrid& grid = OpenEditor(2).Grid();
    ASSERT_EQ(grid.GetItemText(kRowHomeAddress, 1).Left(8), u"Проспект");
    // The address must end before screen width - 37. The number must end within its own cell's
    // right edge.
    const int iconLeft = GetSystemMetrics(SM_CXSCREEN) - 37;
    struct Row {
        int row;
        const char16_t* start;
    };
    for (const Row& r : {Row{kRowHomeAddress, u"Проспект"}, Row{kRowMobileTel, u"+7"}}) {
        grid.EnsureVisible(r.row, FALSE);
        t.PumpUntilIdle();
        const RECT cell = grid.GetCellRect(r.row, 1);
        const LONG end = r.row == kRowHomeAddress ? iconLeft : cell.right;
        bool seen = false;
        for (const auto& d : TextsDrawn(grid))
            if (d.text.starts_with(r.start)) {
                seen = true;
                EXPECT_TRUE(d.text.ends_with(u"...")) << Utf16ToUtf8(d.text);
                EXPECT_LE(d.rect.right, end) << Utf16ToUtf8(d.text);
            }
        EXPECT_TRUE(seen) << r.row;
    }
}

TEST_F(EditorTest, TypingIntoAnEmptyNameRowGoesToTheFirstName) {
    // NewContact opens an empty editor. Text typed into the empty name row lands in EditFirstName,
    // and the non-ASCII "Zoë" must survive saving.
    frame->NewContact();
    t.PumpUntilIdle();
    CFieldGrid& grid = frame->m_pDetailView->Grid();
    TapCell(grid, kRowName);
    ASSERT_NE(grid.TextEditor(), nullptr);
    t.Type(u"Zoë");
    t.Key("Enter");
    EXPECT_EQ(frame->m_contact.EditFirstName, u"Zoë");
    EXPECT_EQ(grid.GetItemText(kRowName, 1), u"Zoë");
    t.Answer("messagebox", IDYES);
    Close();
    EXPECT_NE(seed::Dump().find("FirstName=\"Zoë\""), std::string::npos);
}

TEST_F(EditorTest, EachAddressDialogShowsItsOwnPostalCode) {
    CFieldGrid& grid = OpenEditor(0).Grid();
    // Each address dialog shows its own zip in row 0 and "Country:" in row 4. The name dialog
    // shows the title in row 0 and "First:" in row 1.
    const std::pair<int, const char16_t*> cases[] = {{kRowHomeAddress, u"111"}, {kRowOtherAddress, u"222"}};
    for (const auto& [row, zip] : cases) {
        frame->m_editModel.OpenCompositeDialog(grid, row);
        t.PumpUntilIdle();
        ASSERT_NE(Dialog(), nullptr);
        EXPECT_EQ(Dialog()->Grid().GetItemText(0, 0), u"Zip:");
        EXPECT_EQ(Dialog()->Grid().GetItemText(0, 1), zip);
        EXPECT_EQ(Dialog()->Grid().GetItemText(4, 0), u"Country:");
    }
    frame->m_editModel.OpenCompositeDialog(grid, kRowName);
    t.PumpUntilIdle();
    EXPECT_EQ(Dialog()->Grid().GetItemText(0, 1), u"Dr");
    EXPECT_EQ(Dialog()->Grid().GetItemText(1, 0), u"First:");
}

TEST_F(EditorTest, OkRecomposesTheRowAtOnceAndTheStoreOnlyOnSaving) {
    CFieldGrid& grid = OpenEditor(0).Grid();
    frame->m_editModel.OpenCompositeDialog(grid, kRowHomeAddress);
    t.PumpUntilIdle();
    ASSERT_NE(Dialog(), nullptr);
    // Tapping row 1 opens the dialog's text editor. Enter commits the city to EditHomeCity and
    // marks the Home composite changed.
    TapCell(Dialog()->Grid(), 1);
    ASSERT_NE(Dialog()->Grid().TextEditor(), nullptr);
    Dialog()->Grid().TextEditor()->SetWindowText(u"Paris");
    t.Key("Enter");
    EXPECT_EQ(frame->m_contact.EditHomeCity, u"Paris");
    EXPECT_TRUE(grid.IsCompositeChanged(Composite::Home));
    // OK closes the dialog and at once rebuilds the row as "Paris 111". The store changes only
    // when Yes saves.
    Dialog()->SendMessage(WM_COMMAND, IDOK);
    t.PumpUntilIdle();
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(grid.GetItemText(kRowHomeAddress, 1), u"Paris 111");
    EXPECT_EQ(seed::Dump().find("Paris"), std::string::npos);
    t.Answer("messagebox", IDYES);
    Close();
    EXPECT_NE(seed::Dump().find("HomeCity=\"Paris\""), std::string::npos);
}

TEST_F(EditorTest, CancelDoesNotRecompose) {
    CFieldGrid& grid = OpenEditor(0).Grid();
    frame->m_editModel.OpenCompositeDialog(grid, kRowHomeAddress);
    t.PumpUntilIdle();
    // The text is set straight on the dialog grid. After Cancel, neither the row nor EditHomeCity
    // shows it.
    Dialog()->Grid().SetItemText(1, 1, u"Rome");
    Dialog()->SendMessage(WM_COMMAND, IDCANCEL);
    t.PumpUntilIdle();
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(grid.GetItemText(kRowHomeAddress, 1), u"Oslo 111");
    EXPECT_EQ(frame->m_contact.EditHomeCity, u"Oslo");
}

TEST_F(EditorTest, TheNotesTabClosesTheDialogKeepingItsEdits) {
    CDetailView& editor = OpenEditor(0);
    frame->m_editModel.OpenCompositeDialog(editor.Grid(), kRowName);
    t.PumpUntilIdle();
    Dialog()->Grid().SetItemText(1, 1, u"Anna");
    // Switching to the notes tab closes the dialog but keeps "Anna": it reaches EditFirstName and
    // the rebuilt name row. The grid is hidden and the notes are shown.
    TapTab(*editor.Tabs(), 1);
    EXPECT_EQ(editor.Page(), 1);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(frame->m_contact.EditFirstName, u"Anna");
    EXPECT_EQ(editor.Grid().GetItemText(kRowName, 1), u"Anna Lee");
    EXPECT_TRUE(editor.Notes().IsWindowVisible());
    EXPECT_FALSE(editor.Grid().IsWindowVisible());
}

TEST_F(EditorTest, CutOnTheNotesPageFillsTheClipboard) {
    CDetailView& editor = OpenEditor(0);
    TapTab(*editor.Tabs(), 1);
    ASSERT_EQ(editor.Page(), 1);
    editor.Notes().SetWindowText(u"call back");
    // Both commands act on the notes edit, so Cut empties it and fills the clipboard.
    t.Command(ID_EDIT_SELECT_ALL);
    t.Command(ID_EDIT_CUT);
    CString notes;
    editor.Notes().GetWindowText(notes);
    EXPECT_EQ(notes, u"");
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(data, nullptr);
    std::u16string text;
    const auto* block = static_cast<const char16_t*>(LocalLock(data));
    // The read stops at the block's size in char16_t units or at the first NUL, whichever comes
    // first.
    for (size_t i = 0; block && i < LocalSize(data) / 2 && block[i]; ++i) text.push_back(block[i]);
    LocalUnlock(data);
    EXPECT_EQ(text, u"call back");
    CloseClipboard();
}

TEST_F(EditorTest, ClearingEveryCategoryAndSavingClearsThem) {
    OpenEditor(0);
    // Setting the categories copy to empty, then saving, must remove VIP from the store after a
    // single save box.
    frame->m_editModel.SetCopy(ContactCopy::Categories, u"");
    t.Answer("messagebox", IDYES);
    Close();
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(seed::Dump().find("VIP"), std::string::npos) << seed::Dump();
}

TEST_F(EditorTest, ClosingWhileTypingInARowAsksOnceAndTheProgramRunsOn) {
    CFieldGrid& grid = OpenEditor(0).Grid();
    // Closing while the row's text editor is still open commits "Sales" and asks once. The frame
    // survives and the list returns.
    TapCell(grid, kRowDepartment);
    ASSERT_NE(grid.TextEditor(), nullptr);
    t.Type(u"Sales");
    t.Answer("messagebox", IDYES);
    Close();
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(frame->m_pDetailView, nullptr);
    EXPECT_TRUE(List().IsWindowVisible());
    EXPECT_NE(seed::Dump().find("Department=\"Sales\""), std::string::npos);
}

TEST_F(EditorTest, WhileTheEditorIsOpenOnlyItTakesCommands) {
    OpenEditor(0);
    // The command is taken (Command returns true) yet starts no new contact. Options opens no
    // view, and delete shows no box.
    EXPECT_TRUE(t.Command(ID_NEW_CONTACT));
    EXPECT_EQ(frame->m_newContact, 0);
    t.Command(ID_OPTIONS);
    EXPECT_EQ(frame->m_pOptionView, nullptr);
    t.Command(ID_DELETE_SELECTED);
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace addrix
