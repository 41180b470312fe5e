// The file commands: the save question, Save and Save As through the file
// dialog, Open, the recent-file list and its menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/model/apperror.h"
#include "engine/model/password.h"
#include "fileio/tests/xlsx_package.h"
#include "lumo_fixture.h"
#include "platform/base/text.h"
#include "platform/kernel/registry.h"
#include "platform/user/menu.h"
#include "sheetapp/program/bands.h"
#include "sheetapp/files/files.h"
#include "sheetapp/files/recentfiles.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/cell_edit.h"
#include "engine/edit/autofit.h"
#include "fileio/workbook_file.h"
#include "sheetapp/window/calls.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public LumoTest {
protected:
    void SetUp() override {
        LumoTest::SetUp();
        fs::create_directories(device.dir() / "My Documents");
    }
    void Command(UINT id) {
        SendMessageW(app->hwndMain, WM_COMMAND, id, 0);
        harness.PumpUntilIdle();
    }
    fs::path OnDevice(const std::string& name) { return device.dir() / "My Documents" / name; }
    std::u16string Title() {
        WCHAR text[64] = {};
        GetWindowTextW(app->hwndMain, text, 64);
        return text;
    }
    std::u16string MenuText(UINT id) {
        WCHAR text[128] = {};
        GetMenuStringW(GetMainMenu(*app), id, text, 128, MF_BYCOMMAND);
        return text;
    }
    // The kinds of the hooked calls made so far, in order.
    std::vector<std::string> CallKinds() {
        std::vector<std::string> kinds;
        for (const auto& call : harness.Calls()) kinds.push_back(call.kind);
        return kinds;
    }
};

TEST(RecentFiles, TheListKeepsFourMostRecentFirstWithoutRepeats) {
    RecentFileList list;
    RecentFilesClear(list);
    EXPECT_EQ(RecentFileGet(list, 0), nullptr);
    for (const char16_t* path : {u"\\a.lu", u"\\b.lu", u"\\c.lu", u"\\d.lu", u"\\e.lu"}) RecentFilesAdd(list, path);
    EXPECT_EQ(std::u16string(RecentFileGet(list, 0)), u"\\e.lu");
    EXPECT_EQ(std::u16string(RecentFileGet(list, 3)), u"\\b.lu");  // \a.lu fell off
    EXPECT_EQ(RecentFileGet(list, 4), nullptr);
    // The same file in other letters moves up instead of coming twice.
    RecentFilesAdd(list, u"\\C.LU");
    EXPECT_EQ(std::u16string(RecentFileGet(list, 0)), u"\\C.LU");
    EXPECT_EQ(std::u16string(RecentFileGet(list, 1)), u"\\e.lu");
    EXPECT_EQ(std::u16string(RecentFileGet(list, 2)), u"\\d.lu");
    EXPECT_EQ(std::u16string(RecentFileGet(list, 3)), u"\\b.lu");
}

TEST(RecentFiles, LongPathsShowTheirLastThirtyCharacters) {
    const std::u16string forty = u"\\My Documents\\Reports\\2024\\q1-sales.lu";  // 38
    const std::u16string path40 = forty + u"xx";
    ASSERT_EQ(path40.size(), 40u);
    EXPECT_EQ(RecentMenuText(0, path40.c_str()), u"&1 ..." + path40.substr(10));
    const std::u16string thirty(30, u'a'), thirtyOne(31, u'b');
    EXPECT_EQ(RecentMenuText(3, thirty.c_str()), u"&4 " + thirty);
    EXPECT_EQ(RecentMenuText(1, thirtyOne.c_str()), u"&2 ..." + thirtyOne.substr(1));
}

TEST_F(FilesTest, TheRecentMenuHoldsTheEntriesOrAGreyedPlaceholder) {
    HMENU menu = GetMainMenu(*app);
    ASSERT_TRUE(menu);
    EXPECT_EQ(MenuText(ID_FILE_RECENT_EMPTY), u"(empty)");
    EXPECT_TRUE(GetMenuState(menu, ID_FILE_RECENT_EMPTY, MF_BYCOMMAND) & MF_GRAYED);
    AddRecentFile(*app, app->files, u"\\My Documents\\a.lu");
    AddRecentFile(*app, app->files, u"\\My Documents\\b.lu");
    EXPECT_EQ(GetMenuState(menu, ID_FILE_RECENT_EMPTY, MF_BYCOMMAND), kMenuStateNotFound);
    EXPECT_EQ(MenuText(ID_FILE_RECENT1), u"&1 \\My Documents\\b.lu");
    EXPECT_EQ(MenuText(ID_FILE_RECENT1 + 1), u"&2 \\My Documents\\a.lu");
    EXPECT_EQ(GetMenuState(menu, ID_FILE_RECENT1 + 2, MF_BYCOMMAND), kMenuStateNotFound);
}

TEST_F(FilesTest, SaveAsAddsTheFiltersExtensionAndTheFileReopensFromTheRecentMenu) {
    Enter(0, 0, u"41");
    Enter(1, 0, u"=A1+1");
    harness.Answer("filedialog", 1, u"\\My Documents\\book");
    Command(ID_FILE_SAVEAS);
    EXPECT_TRUE(fs::exists(OnDevice("book.lu")));
    EXPECT_EQ(Title(), u"book.lu");
    EXPECT_EQ(app->doc->modified, 0u);
    EXPECT_EQ(std::u16string(app->files.docDir), u"\\My Documents");
    EXPECT_EQ(MenuText(ID_FILE_RECENT1), u"&1 \\My Documents\\book.lu");

    Command(ID_FILE_NEW);
    EXPECT_EQ(Title(), u"Lumo");
    EXPECT_EQ(CellText(0, 0), u"");
    Command(ID_FILE_RECENT1);
    EXPECT_EQ(Title(), u"book.lu");
    EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), 42);
}

TEST_F(FilesTest, ANameEndingInADotGetsTheExtensionWithoutASecondDot) {
    lstrcpynW(app->doc->path, u"\\My Documents\\old.pxl", 260);
    harness.Answer("filedialog", 1, u"\\My Documents\\new.");
    Command(ID_FILE_SAVEAS);
    // The dialog offered the name without its extension, with the Pocket
    // Excel filter first, whose extension the new name takes.
    ASSERT_FALSE(harness.Calls().empty());
    EXPECT_EQ(harness.Calls()[0].detail, u"\\My Documents\\old");
    EXPECT_TRUE(fs::exists(OnDevice("new.pxl")));
    EXPECT_EQ(Title(), u"new.pxl");
}

TEST_F(FilesTest, NoToReplaceShowsTheDialogAgainAndWritesNothing) {
    std::ofstream(OnDevice("taken.lu")) << "keep";
    Enter(0, 0, u"1");
    harness.Answer("filedialog", 1, u"\\My Documents\\taken.lu");
    harness.Answer("messagebox", IDNO);
    Command(ID_FILE_SAVEAS);  // the second dialog is cancelled
    EXPECT_EQ(CallKinds(), (std::vector<std::string>{"filedialog", "messagebox", "filedialog"}));
    EXPECT_EQ(harness.Calls()[1].text, u"\\My Documents\\taken.lu already exists. Do you want to replace it?");
    EXPECT_EQ(harness.Calls()[2].detail, u"\\My Documents\\taken");
    EXPECT_EQ(fs::file_size(OnDevice("taken.lu")), 4u);
    EXPECT_EQ(app->doc->modified, 1u);
}

TEST_F(FilesTest, ASaveThatWritesNothingIsNeverTakenForSaved) {
    Enter(0, 0, u"1");
    // A name whose extension is no format's is refused and said so.
    harness.Answer("filedialog", 1, u"\\My Documents\\t.ods");
    EXPECT_FALSE(SaveCommand(*app, app->files, true));
    EXPECT_FALSE(fs::exists(OnDevice("t.ods")));
    EXPECT_EQ(app->doc->modified, 1u);
    EXPECT_EQ(app->doc->path[0], 0);
    EXPECT_EQ(harness.Calls().back().text, LoadAppString(IDS_NO_SUCH_FORMAT));
    EXPECT_EQ(RecentFileGet(app->files.recentFiles, 0), nullptr);

    // A workbook with a password asks before it leaves the native format;
    // Cancel writes nothing.
    lstrcpynW(app->doc->password, u"pw", 20);
    app->doc->passwordCheck = PasswordChecksum(app->doc->password);
    harness.Answer("filedialog", 1, u"\\My Documents\\p.xls");
    harness.Answer("messagebox", IDCANCEL);
    EXPECT_FALSE(SaveCommand(*app, app->files, true));
    EXPECT_FALSE(fs::exists(OnDevice("p.xls")));
    EXPECT_FALSE(fs::exists(OnDevice("p.lu")));
    EXPECT_EQ(app->doc->modified, 1u);

    // "Save changes?" answered Yes with the save refused stops New.
    harness.Answer("messagebox", IDYES);
    harness.Answer("filedialog", 1, u"\\My Documents\\t.csv");
    Command(ID_FILE_NEW);
    EXPECT_EQ(CellText(0, 0), u"1");
    EXPECT_EQ(app->doc->modified, 1u);
}

// Saving as Excel 5.0/95 or Pocket Excel, formats with no name for Sumifs,
// asks first how many formulas become values: Cancel writes nothing, OK
// writes the values; a workbook whose formulas they all name is not asked.
TEST_F(FilesTest, SavingAsAFormatThatCannotNameAFunctionSaysHowManyFormulasBecomeValues) {
    Enter(0, 0, u"1");
    Enter(0, 1, u"=Sumifs(A1:A1,A1:A1,\">0\")");
    Enter(0, 2, u"=IfError(1/0,2)");
    Enter(0, 3, u"=Sum(A1:A3)");
    for (const char16_t* name : {u"\\My Documents\\v.xls", u"\\My Documents\\v.pxl"}) {
        const size_t before = harness.Calls().size();
        harness.Answer("filedialog", 1, name);
        harness.Answer("messagebox", IDCANCEL);
        EXPECT_FALSE(SaveCommand(*app, app->files, true));
        ASSERT_EQ(harness.Calls().size(), before + 2);
        EXPECT_EQ(harness.Calls()[before + 1].text,
                  u"Formulas that will become values: 2.\nTheir cells: Sheet1!A2, Sheet1!A3.");
        EXPECT_EQ(harness.Calls()[before + 1].flags & MB_TYPEMASK, UINT(MB_OKCANCEL));

        harness.Answer("filedialog", 1, name);
        harness.Answer("messagebox", IDOK);
        EXPECT_TRUE(SaveCommand(*app, app->files, true));
        EXPECT_EQ(std::u16string(app->doc->path), name);
    }
    EXPECT_TRUE(fs::exists(OnDevice("v.xls")));
    EXPECT_TRUE(fs::exists(OnDevice("v.pxl")));

    Enter(0, 1, u"2");
    Enter(0, 2, u"3");
    const size_t before = harness.Calls().size();
    harness.Answer("filedialog", 1, u"\\My Documents\\w.xls");
    EXPECT_TRUE(SaveCommand(*app, app->files, true));
    EXPECT_EQ(harness.Calls().size(), before + 1);  // the file dialog only
}

// The question names the cells of the first formulas that become values, by
// sheet, row and column, and counts the rest, in each interface language.
TEST_F(FilesTest, TheQuestionBeforeFormulasBecomeValuesNamesTheirCells) {
    for (int row = 0; row < 3; ++row) Enter(2, row, u"=IfError(1/0,2)");
    Enter(0, 4, u"=Sumifs(A1:A1,A1:A1,\">0\")");
    Enter(1, 4, u"=Sum(A1:A3)");
    Enter(3, 9, u"=XLookup(1,A1:A2,B1:B2)");
    struct Case {
        DWORD language;
        std::u16string question;
    };
    const Case cases[] = {
        {0x409, u"Formulas that will become values: 5.\nTheir cells: Sheet1!C1, Sheet1!C2, Sheet1!C3 and 2 more."},
        {0x419, u"Формул, которые станут значениями: 5.\nИх ячейки: Sheet1!C1, Sheet1!C2, Sheet1!C3 и ещё 2."},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", c.language), ERROR_SUCCESS);
        const size_t before = harness.Calls().size();
        harness.Answer("messagebox", IDCANCEL);
        EXPECT_FALSE(SaveWorkbook(*app, app->files, u"\\My Documents\\v.xls"));
        ASSERT_EQ(harness.Calls().size(), before + 1);
        EXPECT_EQ(harness.Calls()[before].text, c.question);
    }
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 0), ERROR_SUCCESS);
    // One more than the cells named is named rather than counted.
    Enter(0, 4, u"1");
    const size_t before = harness.Calls().size();
    harness.Answer("messagebox", IDOK);
    EXPECT_TRUE(SaveWorkbook(*app, app->files, u"\\My Documents\\v.pxl"));
    ASSERT_EQ(harness.Calls().size(), before + 1);
    EXPECT_EQ(harness.Calls()[before].text,
              u"Formulas that will become values: 4.\nTheir cells: Sheet1!C1, Sheet1!C2, Sheet1!C3, Sheet1!D10.");
    EXPECT_FALSE(fs::exists(OnDevice("v.xls")));
    EXPECT_TRUE(fs::exists(OnDevice("v.pxl")));
}

// Saving a workbook with a password as Excel says what each answer does:
// Yes writes the Excel copy without protection, No saves the workbook as .lu
// with its password, and nothing unprotected is written after No.
TEST_F(FilesTest, APasswordWorkbookSavedAsExcelSaysWhatHappens) {
    Enter(0, 0, u"1");
    lstrcpynW(app->doc->password, u"pw", 20);
    app->doc->passwordCheck = PasswordChecksum(app->doc->password);

    harness.Answer("filedialog", 1, u"\\My Documents\\kept.xls");
    harness.Answer("messagebox", IDNO);
    EXPECT_TRUE(SaveCommand(*app, app->files, true));
    EXPECT_FALSE(fs::exists(OnDevice("kept.xls")));
    ASSERT_TRUE(fs::exists(OnDevice("kept.lu")));
    EXPECT_EQ(std::u16string(app->doc->path), u"\\My Documents\\kept.lu");
    EXPECT_EQ(std::u16string(RecentFileGet(app->files.recentFiles, 0)), u"\\My Documents\\kept.lu");
    const std::u16string question = harness.Calls()[1].text;
    EXPECT_NE(question.find(u"Yes: save this copy without password protection."), std::u16string::npos);
    EXPECT_NE(question.find(u"No: save it as a Lumo workbook (.lu) instead."), std::u16string::npos);
    EXPECT_EQ(harness.Calls()[1].flags & MB_TYPEMASK, UINT(MB_YESNOCANCEL));

    harness.Answer("filedialog", 1, u"\\My Documents\\plain.xls");
    harness.Answer("messagebox", IDYES);
    EXPECT_TRUE(SaveCommand(*app, app->files, true));
    EXPECT_TRUE(fs::exists(OnDevice("plain.xls")));
    EXPECT_FALSE(fs::exists(OnDevice("plain.lu")));

    // No over an existing .lu asks before replacing it; No there writes nothing.
    std::ofstream(OnDevice("taken.lu")) << "keep";
    harness.Answer("filedialog", 1, u"\\My Documents\\taken.xls");
    harness.Answer("messagebox", IDNO);
    harness.Answer("messagebox", IDNO);
    EXPECT_FALSE(SaveCommand(*app, app->files, true));
    EXPECT_EQ(fs::file_size(OnDevice("taken.lu")), 4u);
    EXPECT_FALSE(fs::exists(OnDevice("taken.xls")));
}

// A text file opens in the layout the user confirms, proposed from its first
// lines; Cancel opens nothing. Saved as text, the dialog proposes the layout
// it was read in, and the file comes back as it went.
TEST_F(FilesTest, ATextFileOpensAndSavesInTheLayoutTheUserConfirms) {
    const std::string csv = "Name;Amount;Date\r\nM\xC3\xBCller;1 234,56;31.12.2024\r\n\"Lee; Ann\";7,25;01.02.2024\r\n";
    std::ofstream(OnDevice("data.csv"), std::ios::binary) << csv;
    Enter(0, 0, u"kept");
    app->doc->modified = 0;
    harness.WhenIdle([] { Click(GetActiveWindow(), IDCANCEL); });
    EXPECT_FALSE(OpenWorkbook(*app, app->files, u"\\My Documents\\data.csv"));
    EXPECT_EQ(CellText(0, 0), u"kept");

    std::vector<int> proposed;
    harness.WhenIdle([&proposed] {
        HWND dialog = GetActiveWindow();
        for (int id : {IDC_TEXT_SEPARATOR, IDC_TEXT_DECIMAL, IDC_TEXT_GROUP, IDC_TEXT_DATES})
            proposed.push_back(int(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0)));
        Click(dialog, IDOK);
    });
    ASSERT_TRUE(OpenWorkbook(*app, app->files, u"\\My Documents\\data.csv"));
    EXPECT_EQ(proposed, (std::vector<int>{1, 1, 1, 0}));  // semicolon, comma, space, day first
    ASSERT_NE(Value(1, 1), nullptr);
    EXPECT_EQ(Value(1, 1)->Type(), kValueNumber);
    EXPECT_DOUBLE_EQ(Value(1, 1)->Number(), 1234.56);
    EXPECT_EQ(Value(2, 1)->Type(), kValueDate);
    // The dates' column is as wide as they need.
    EXPECT_GT(ColumnWidth(Sheet().columns, 2), Sheet().columns.defaultWidth);
    EXPECT_EQ(ColumnWidth(Sheet().columns, 2), int(ColumnWidthForPixels(SheetAutofitColumn(Sheet(), 2))));

    std::u16string caption;
    harness.WhenIdle([&caption] {
        WCHAR text[64] = {};
        GetWindowTextW(GetActiveWindow(), text, 64);
        caption = text;
        Click(GetActiveWindow(), IDOK);
    });
    ASSERT_TRUE(SaveWorkbook(*app, app->files, u"\\My Documents\\again.csv"));
    EXPECT_EQ(caption, u"Save as Text");
    std::ifstream in(OnDevice("again.csv"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), csv);
}

TEST_F(FilesTest, NoToSaveChangesKeepsTheWorkbookModifiedWhenTheOpenIsCancelled) {
    Enter(0, 0, u"1");
    harness.Answer("messagebox", IDNO);
    Command(ID_FILE_OPEN);  // the Open dialog is cancelled
    EXPECT_EQ(CallKinds(), (std::vector<std::string>{"messagebox", "filedialog"}));
    EXPECT_EQ(harness.Calls()[0].text, u"Save changes?");
    EXPECT_EQ(CellText(0, 0), u"1");
    EXPECT_EQ(app->doc->modified, 1u);
    // Cancel stops before the dialog.
    harness.Answer("messagebox", IDCANCEL);
    Command(ID_FILE_NEW);
    EXPECT_EQ(CellText(0, 0), u"1");
}

TEST_F(FilesTest, OpenTakesTheFiltersExtensionAndACsvFileStaysUntitled) {
    std::ofstream(OnDevice("data.csv")) << "5,6\n";
    app->files.openFilterIndex = 5;  // Text Files
    harness.Answer("filedialog", 1, u"\\My Documents\\data");
    harness.WhenIdle([] { Click(GetActiveWindow(), IDOK); });  // the layout proposed
    Command(ID_FILE_OPEN);
    EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), 6);
    EXPECT_EQ(Title(), u"Lumo");
    EXPECT_EQ(app->doc->path[0], 0);
    EXPECT_EQ(MenuText(ID_FILE_RECENT1), u"&1 \\My Documents\\data.csv");
    EXPECT_EQ(app->files.openFilterIndex, 5u);
}

// The window keeps no copy of the workbook: one that a file brings into the
// window's session, through the file layer alone, is the one it shows.
TEST_F(FilesTest, TheWindowShowsTheWorkbookItsSessionHolds) {
    EXPECT_EQ(app->doc.session, &app->session->Get());
    Enter(0, 0, u"saved");
    ASSERT_TRUE(WorkbookSave(*app->doc, u"\\My Documents\\kept.lu", kFileNative));
    Enter(0, 0, u"changed");
    ASSERT_TRUE(WorkbookOpen(*app->doc.session, u"\\My Documents\\kept.lu")) << AppErrorPending();
    EXPECT_EQ(app->doc, app->session->Get().document);
    CallsOf(*app).resetViewAfterLoad();
    EXPECT_EQ(CellText(0, 0), u"saved");
    CloseWorkbook(*app);
    EXPECT_EQ(app->doc, nullptr);
    EXPECT_EQ(NewWorkbook(*app, 2), 1);
    EXPECT_EQ(app->doc, app->session->Get().document);
    EXPECT_EQ(app->doc->sheets.size, 2);
    CallsOf(*app).resetViewAfterLoad();
}

TEST_F(FilesTest, ARecentFileThatIsGoneIsSaidSoAndStaysOnTheList) {
    AddRecentFile(*app, app->files, u"\\My Documents\\gone.lu");
    Enter(0, 0, u"7");
    app->doc->modified = 0;
    Command(ID_FILE_RECENT1);
    ASSERT_EQ(harness.Calls().size(), 1u);
    EXPECT_EQ(harness.Calls()[0].text, u"Could not find '\\My Documents\\gone.lu'.");
    EXPECT_EQ(CellText(0, 0), u"7");
    EXPECT_EQ(MenuText(ID_FILE_RECENT1), u"&1 \\My Documents\\gone.lu");
}

}  // namespace

// An Excel file whose formulas were kept as values (and whose headers and
// footers were left out) says so once when it opens; saving over it asks
// first, and No leaves the file as it was.
TEST_F(FilesTest, AnExcelFileNotReadWholeIsToldOnOpenAndAsksBeforeItIsSavedOver) {
    fs::copy_file(SUITE_SOURCE_DIR "/fileio/tests/fixtures/formulas.xls", OnDevice("formulas.xls"));
    const auto original = fs::file_size(OnDevice("formulas.xls"));
    ASSERT_TRUE(OpenWorkbook(*app, app->files, u"\\My Documents\\formulas.xls"));
    ASSERT_EQ(CallKinds(), (std::vector<std::string>{"messagebox"}));
    EXPECT_EQ(harness.Calls()[0].text,
              u"Formulas with functions or links Lumo cannot calculate: 1. Each keeps the value Excel stored.\n"
              u"Left out, as Lumo has no place for them: headers, footers and page breaks.");

    Enter(5, 5, u"1");
    harness.Answer("messagebox", IDNO);
    Command(ID_FILE_SAVE);
    ASSERT_EQ(CallKinds().size(), 2u);
    EXPECT_EQ(harness.Calls()[1].text,
              u"Save over formulas.xls? Lumo did not read all of it:\n\nFormulas that will become values: 1.\n"
              u"Will be lost: headers, footers and page breaks.");
    EXPECT_EQ(fs::file_size(OnDevice("formulas.xls")), original);
    EXPECT_EQ(app->doc->modified, 1u);

    // Yes saves; the file then holds what the workbook holds: no more asking.
    harness.Answer("messagebox", IDYES);
    Command(ID_FILE_SAVE);
    EXPECT_EQ(app->doc->modified, 0u);
    EXPECT_NE(fs::file_size(OnDevice("formulas.xls")), original);
    Enter(5, 6, u"2");
    Command(ID_FILE_SAVE);
    EXPECT_EQ(CallKinds().size(), 3u);
    EXPECT_EQ(app->doc->modified, 0u);
}

// A workbook another program wrote without stored values (as openpyxl does)
// opens computed; a formula Lumo cannot compute keeps its text for the
// formula bar and shows #NAME?, and the message says so. Saved as .xls, where
// such a formula cannot go, Lumo asks first.
TEST_F(FilesTest, AWorkbookWithoutStoredValuesOpensComputedAndKeepsWhatItCannotCompute) {
    XlsxBook book;
    book.sheets = {{"Data",
                    "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"
                    "<row r=\"3\"><c r=\"A3\"><f>A1+A2*2</f></c></row>"
                    "<row r=\"4\"><c r=\"A4\"><f>GCD(A1/0,0)</f></c></row></sheetData>"}};
    const std::vector<uint8_t> bytes = book.Zip();
    std::ofstream(OnDevice("peer.xlsx"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(OpenWorkbook(*app, app->files, u"\\My Documents\\peer.xlsx"));
    ASSERT_EQ(CallKinds(), (std::vector<std::string>{"messagebox"}));
    EXPECT_EQ(harness.Calls()[0].text,
              u"Formulas Lumo cannot calculate: 1. Each keeps its text and the value stored with it.\n"
              u"Of those, stored without a value and shown as #NAME?: 1.");
    ASSERT_NE(Value(0, 2), nullptr);
    EXPECT_EQ(Value(0, 2)->Number(), 5.0);
    EXPECT_EQ(CellText(0, 2), u"=A1+A2*2");
    EXPECT_EQ(CellText(0, 3), u"=GCD(A1/0,0)");
    ASSERT_NE(Value(0, 3), nullptr);
    EXPECT_EQ(Value(0, 3)->ErrorCode(), uint32_t(kValueErrName));

    harness.Answer("messagebox", IDOK);
    ASSERT_TRUE(SaveWorkbook(*app, app->files, u"\\My Documents\\peer.xls"));
    // The question before saving says it, and nothing after repeats it.
    ASSERT_EQ(CallKinds().size(), 2u);
    EXPECT_EQ(harness.Calls()[1].text, u"Formulas that will become values: 1.\nTheir cells: Data!A4.");
}

// The lines of the open message: texts a cell cannot hold, cut on open, have
// a line of their own beside those only an edit would cut.
TEST(ChangesOnOpen, ALineForEachKindOfChange) {
    struct Case {
        XlsReadNotes notes;
        std::u16string told;
    };
    const std::u16string longLine = u"Texts longer than 1023 characters: 2. Editing one keeps its first 1023.";
    const std::u16string cutLine = u"Texts longer than 32764 characters: 3. Each keeps only its first 32764.";
    const Case cases[] = {
        {XlsReadNotes{}, u""},
        {XlsReadNotes{0, false, 2, 0}, longLine},
        {XlsReadNotes{0, false, 0, 3}, cutLine},
        {XlsReadNotes{0, true, 2, 3},
         u"Cells past row 16384 or column IV were left out.\n" + longLine + u"\n" + cutLine},
        {XlsReadNotes{.mergedRanges = 4, .hyperlinks = 5},
         u"Merged ranges read as their separate cells: 4.\n"
         u"Hyperlinks left out: 5. Their cells keep their texts."},
        {XlsReadNotes{.formatsShownAsGeneral = 2},
         u"Number formats Lumo cannot show, shown as General and saved as they came: 2."},
        {XlsReadNotes{.dropped = kDroppedComments | kDroppedCharts | kDroppedOther},
         u"Left out, as Lumo has no place for them: comments, charts, other objects."},
    };
    for (const Case& c : cases) EXPECT_EQ(ChangesOnOpen(c.notes), c.told);
}
