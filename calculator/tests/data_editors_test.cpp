// The data editors and the section writers: what an apply and a save write,
// byte for byte, and how the other sections survive.
#include <filesystem>
#include <fstream>

#include "calculator/data/data_files.h"
#include "calculator/dialogs/constant_edit_dlg.h"
#include "calculator/dialogs/nation_edit_dlg.h"
#include "calculator/dialogs/unit_edit_dlg.h"
#include "calculator/tests/numora_fixture.h"
#include "platform/kernel/paths.h"

namespace numora_test {
namespace {

namespace fs = std::filesystem;
using data_files::EditedSection;
using data_files::SectionLayout;

fs::path Host(const char16_t* path) { return device::HostPath(path); }

std::u16string ReadBack(const char16_t* path) { return data_files::ReadDataFile(path).value_or(u"<none>"); }

void Put(const char16_t* path, const std::u16string& text) {
    fs::create_directories(Host(path).parent_path());
    std::string bytes;
    for (char16_t c : text) bytes += std::string{char(c & 0xFF), char(c >> 8)};
    std::ofstream(Host(path), std::ios::binary) << bytes;
}

constexpr char16_t kFile[] = u"\\Program Files\\Numora\\Data\\T.txt";

TEST(SectionWriters, SavingTheCurrenciesTwicePutsThemFirst) {
    device::ScopedTempDevice dev;
    Put(kFile, u"%%MathConst%%\r\npi : pi\r\n%%End MathConst%%\r\n\r\n%%ExchNation%%\r\nUS Dollar : 1\r\nEuro : 1.1\r\n\r\n%%End ExchNation%%\r\n");
    for (int round = 0; round < 2; ++round) {
        EditedSection read = data_files::ReadSectionForEdit(kFile, u"ExchNation");
        ASSERT_TRUE(read.found);
        // The blank line before the closing marker ends the list.
        EXPECT_EQ(read.lines, (std::vector<std::u16string>{u"US Dollar : 1", u"Euro : 1.1"}));
        const std::vector<std::u16string> lines = read.lines;
        data_files::SaveSection(kFile, u"ExchNation", lines, read, SectionLayout::Currencies);
    }
    const std::u16string text = ReadBack(kFile);
    EXPECT_EQ(text.substr(0, 18), u"\r\n%%ExchNation%%\r\n");
    const auto items = data_files::SplitItems(*data_files::ExtractSection(text, u"ExchNation"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].name, u"Euro");
    EXPECT_EQ(data_files::ExtractSection(text, u"MathConst").value_or(u""), u"pi : pi\r\n");
}

TEST(SectionWriters, OneCategoryKeepsTheOthersAndTheCrGrowth) {
    device::ScopedTempDevice dev;
    const std::u16string others = u"%%PhysicsConst%%\r\nc : 1\r\n%%End PhysicsConst%%\r\n%%ChemistryConst%%\r\nR : 8\r\n%%End ChemistryConst%%\r\n%%OthersConst%%\r\nau : 1\r\n%%End OthersConst%%\r\n";
    Put(kFile, others);
    EditedSection read = data_files::ReadSectionForEdit(kFile, u"ChemistryConst");
    data_files::SaveSection(kFile, u"ChemistryConst", {u"R : 8", u"F : 96485"}, read, SectionLayout::Plain);
    EXPECT_EQ(ReadBack(kFile), u"%%ChemistryConst%%\r\nR : 8\r\nF : 96485\r\n%%End ChemistryConst%%\r\n"
                               u"%%PhysicsConst%%\r\nc : 1\r\n%%End PhysicsConst%%\r\r\n"
                               u"%%OthersConst%%\r\nau : 1\r\n%%End OthersConst%%\r\n");
}

TEST(SectionWriters, AMissingSectionGoesInFrontOfTheWholeText) {
    device::ScopedTempDevice dev;
    Put(kFile, u"%%End MathConst%%%%OthersConst%%\r\nx : 1\r\n%%End OthersConst%%");
    EditedSection read = data_files::ReadSectionForEdit(kFile, u"MathConst");
    EXPECT_FALSE(read.found);
    data_files::SaveSection(kFile, u"MathConst", {u"pi : pi"}, read, SectionLayout::Plain);
    EXPECT_EQ(ReadBack(kFile), u"%%MathConst%%\r\npi : pi\r\n%%End MathConst%%\r\n"
                               u"%%End MathConst%%%%OthersConst%%\r\nx : 1\r\n%%End OthersConst%%");
    // Saved again: the section is found now and replaced, nothing doubles.
    data_files::SaveSection(kFile, u"MathConst", {u"e : exp(1)"}, read, SectionLayout::Plain);
    const std::u16string text = ReadBack(kFile);
    EXPECT_EQ(text.find(u"pi : pi"), std::u16string::npos);
    EXPECT_NE(text.find(u"%%OthersConst%%"), std::u16string::npos);
    // The closing marker's character before it is kept when it is no line end.
    Put(kFile, u"x%%A%%\r\na : 1\r\n%%End A%%tail");
    read = data_files::ReadSectionForEdit(kFile, u"A");
    EXPECT_EQ(read.rest, u"x\r\ntail");
}

using EditorTest = NumoraTest;

TEST_F(EditorTest, UnitAddWithEnterRewritesTheFileAndTheViewReloads) {
    Start();
    Command(ID_MODE_UNITS);
    t.WhenIdle([&] {
        HWND dlg = GetActiveWindow();
        ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_EDIT_ADD, BN_CLICKED), 0);
        SetDlgItemTextW(dlg, IDC_EDIT_NAME, u"Fathom");
        SetDlgItemTextW(dlg, IDC_EDIT_VALUE, u"1/1.8288");
        t.Key("Enter");  // applies and is swallowed
        EXPECT_TRUE(IsWindow(dlg));
        ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_EDIT_DELETE, BN_CLICKED), 0);  // nothing selected
        ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_EDIT_ADD, BN_CLICKED), 0);
        SetDlgItemTextW(dlg, IDC_EDIT_NAME, u"No value");
        t.Key("Enter");  // a unit needs a value: nothing added
        ::SendMessageW(dlg, WM_COMMAND, IDCANCEL, 0);  // applies already saved
    });
    Command(ID_UNIT_CONFIG);
    const auto items = data_files::SplitItems(*data_files::ExtractSection(ReadBack(data_files::kUnitDataFile), u"Length"));
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items.back().name, u"Fathom");
    EXPECT_EQ(view->m_fromCombo.GetCount(), 11);
    const std::u16string text = ReadBack(data_files::kUnitDataFile);
    EXPECT_NE(text.find(u"%%Acceleration%%"), std::u16string::npos);
}

TEST_F(EditorTest, ConstantsSortInChangesKeepTheirPlaceAndDoubleClickInserts) {
    Start();
    Command(ID_MODE_ENGINEERING);
    t.WhenIdle([&] {
        HWND dlg = GetActiveWindow();
        auto* editor = dynamic_cast<CConstantEditDlg*>(CWnd::FromHandlePermanent(dlg));
        ASSERT_NE(editor, nullptr);
        ::SendDlgItemMessageW(dlg, IDC_CONST_CATEGORY, CB_SETCURSEL, 2, 0);  // Math
        ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_CONST_CATEGORY, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dlg, IDC_CONST_CATEGORY)));
        ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_EDIT_ADD, BN_CLICKED), 0);
        SetDlgItemTextW(dlg, IDC_EDIT_NAME, u"Apery constant");
        SetDlgItemTextW(dlg, IDC_EDIT_VALUE, u"1.2020569");
        t.Key("Enter");
        const auto lines = editor->Lines();
        EXPECT_EQ(lines[0], u"Apery constant : 1.2020569");  // sorted in
        // Change the first into a name that sorts last: it keeps its place.
        ::SendDlgItemMessageW(dlg, IDC_EDIT_LIST, LB_SETCURSEL, 0, 0);
        ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_EDIT_CHANGE, BN_CLICKED), 0);
        SetDlgItemTextW(dlg, IDC_EDIT_NAME, u"Zeta(3)");
        t.Key("Enter");
        EXPECT_EQ(editor->Lines()[0], u"Zeta(3) : 1.2020569");
        ::SendDlgItemMessageW(dlg, IDC_EDIT_LIST, LB_SETCURSEL, 0, 0);
        ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_EDIT_LIST, LBN_DBLCLK),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dlg, IDC_EDIT_LIST)));
    });
    Command(ID_CONSTANTS);
    EXPECT_EQ(Entry(), "( 1.2020569)");
    const std::u16string text = ReadBack(data_files::kDataFile);
    EXPECT_NE(text.find(u"Zeta(3) : 1.2020569"), std::u16string::npos);
    for (const char16_t* s : {u"PhysicsConst", u"ChemistryConst", u"OthersConst", u"ExchNation"})
        EXPECT_TRUE(data_files::ExtractSection(text, s)) << U8(s);
}

TEST_F(EditorTest, NationCancelDiscardsAndOkSavesAndReloads) {
    Start();
    Command(ID_MODE_EXCHANGE);
    const std::u16string before = ReadBack(data_files::kDataFile);
    t.WhenIdle([&] {
        HWND dlg = GetActiveWindow();
        ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_NATION_ADD, BN_CLICKED), 0);
        SetDlgItemTextW(dlg, IDC_NATION_NAME, u"Gold coin");
        t.Key("Enter");  // a currency may have an empty value
        ::SendMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    Command(ID_CURRENCY_CONFIG);
    EXPECT_EQ(ReadBack(data_files::kDataFile), before);
    t.WhenIdle([&] {
        HWND dlg = GetActiveWindow();
        ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_NATION_ADD, BN_CLICKED), 0);
        SetDlgItemTextW(dlg, IDC_NATION_NAME, u"Gold coin");
        t.Key("Enter");
        ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
    });
    Command(ID_CURRENCY_CONFIG);
    const auto items = data_files::SplitItems(*data_files::ExtractSection(ReadBack(data_files::kDataFile), u"ExchNation"));
    EXPECT_EQ(items.back().name, u"Gold coin");
    EXPECT_EQ(items.back().value, u" ");
    EXPECT_EQ(view->m_fromCombo.GetCount(), int(items.size()));
}

}  // namespace
}  // namespace numora_test
