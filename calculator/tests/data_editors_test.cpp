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
#include "platform/user/testhooks.h"

namespace numora_test {
namespace {

namespace fs = std::filesystem;
using data_files::EditedSection;
using data_files::SectionLayout;

// A device path mapped to its place on the host.
fs::path Host(const char16_t* path) { return device::HostPath(path); }

std::u16string ReadBack(const char16_t* path) { return data_files::ReadDataFile(path).value_or(u"<none>"); }

// Writes UTF-16 little-endian without a byte order mark and creates the folders first.
void Put(const char16_t* path, const std::u16string& text) {
    fs::create_directories(Host(path).parent_path());
    std::string bytes;
    for (char16_t c : text) bytes += std::string{char(c & 0xFF), char(c >> 8)};
    std::ofstream(Host(path), std::ios::binary) << bytes;
}

// A scratch data file in the device's data folder.
constexpr char16_t kFile[] = u"\\Program Files\\Numora\\Data\\T.txt";

// The raw bytes of a file, for comparing without decoding.
std::string Bytes(const char16_t* path) {
    std::ifstream in(Host(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Little-endian bytes of a text, for searching inside raw file bytes.
std::string Le(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) bytes += std::string{char(c & 0xFF), char(c >> 8)};
    return bytes;
}

// The file has a note after an opening marker, a blank line inside ExchNation, and a tail with no
// line end. Reading and saving the same lines, twice in a row, must reproduce it exactly. The
// Currencies layout writes the blank line back.
TEST(SectionWriters, SavingTheSameLinesLeavesEveryByte) {
    device::ScopedTempDevice dev;
    const std::u16string file =
        u"%%MathConst%%\r\npi : pi\r\n%%End MathConst%%\r\n\r\n%%ExchNation%% rates\r\n"
        u"US Dollar : 1\r\nEuro : 1.1\r\n\r\n%%End ExchNation%%\r\ntail";
    Put(kFile, file);
    for (int round = 0; round < 2; ++round) {
        const EditedSection read = data_files::ReadSectionForEdit(kFile, u"ExchNation");
        ASSERT_TRUE(read.found);
        // The blank line before the closing marker ends the list.
        EXPECT_EQ(read.lines, (std::vector<std::u16string>{u"US Dollar : 1", u"Euro : 1.1"}));
        EXPECT_EQ(data_files::SaveSection(kFile, u"ExchNation", read.lines, SectionLayout::Currencies),
                  data_files::SaveResult::Saved);
        EXPECT_EQ(ReadBack(kFile), file);
    }
}

// A Plain save replaces only the lines between the markers. The note after the opening marker and
// the neighbouring sections stay.
TEST(SectionWriters, OneCategoryRewritesOnlyItsLines) {
    device::ScopedTempDevice dev;
    const std::u16string physics = u"%%PhysicsConst%%\r\nc : 1\r\n%%End PhysicsConst%%\r\n";
    const std::u16string others = u"%%OthersConst%%\r\nau : 1\r\n%%End OthersConst%%\r\n";
    Put(kFile, physics + u"%%ChemistryConst%% note\r\nR : 8\r\n%%End ChemistryConst%%\r\n" + others);
    data_files::SaveSection(kFile, u"ChemistryConst", {u"R : 8", u"F : 96485"}, SectionLayout::Plain);
    EXPECT_EQ(ReadBack(kFile),
              physics + u"%%ChemistryConst%% note\r\nR : 8\r\nF : 96485\r\n%%End ChemistryConst%%\r\n" + others);
}

// A closing marker without its opening marker is not a section. The new section is written in
// front of everything, including that stray marker.
TEST(SectionWriters, AMissingSectionGoesInFrontOfTheWholeFile) {
    device::ScopedTempDevice dev;
    const std::u16string rest = u"%%End MathConst%%%%OthersConst%%\r\nx : 1\r\n%%End OthersConst%%";
    Put(kFile, rest);
    EXPECT_FALSE(data_files::ReadSectionForEdit(kFile, u"MathConst").found);
    data_files::SaveSection(kFile, u"MathConst", {u"pi : pi"}, SectionLayout::Plain);
    EXPECT_EQ(ReadBack(kFile), u"%%MathConst%%\r\npi : pi\r\n%%End MathConst%%\r\n" + rest);
    // Saved again: the section is found now and replaced, nothing doubles.
    data_files::SaveSection(kFile, u"MathConst", {u"e : exp(1)"}, SectionLayout::Plain);
    EXPECT_EQ(ReadBack(kFile), u"%%MathConst%%\r\ne : exp(1)\r\n%%End MathConst%%\r\n" + rest);
    // A missing file is made; the currencies get their blank lines.
    fs::remove(Host(kFile));
    data_files::SaveSection(kFile, u"ExchNation", {u"Euro : 1.1"}, SectionLayout::Currencies);
    // The Currencies layout puts a blank line before the opening marker and another before the
    // closing one.
    EXPECT_EQ(ReadBack(kFile), u"\r\n%%ExchNation%%\r\nEuro : 1.1\r\n\r\n%%End ExchNation%%\r\n");
}

// The bytes of a section, from its opening marker to the end of its
// closing marker, found in a file's bytes ("" when it is not whole there).
std::string SectionBytes(const std::string& bytes, const std::u16string& name) {
    const std::string open = Le(u"%%" + name + u"%%"), close = Le(u"%%End " + name + u"%%");
    // Only even offsets count. A match at an odd offset would straddle two UTF-16 units, so the
    // search continues one byte further.
    size_t from = bytes.find(open);
    while (from != std::string::npos && from % 2) from = bytes.find(open, from + 1);
    if (from == std::string::npos) return "";
    size_t to = bytes.find(close, from);
    while (to != std::string::npos && to % 2) to = bytes.find(close, to + 1);
    if (to == std::string::npos) return "";
    return bytes.substr(from, to + close.size() - from);
}

// Damaged data files and an editor's save: either the file is left as it
// was, or every other section that was whole in it stays byte for byte.
TEST(SectionWriters, DamagedFilesKeepEveryOtherSection) {
    const std::vector<std::u16string> unitSections = {
        u"Length", u"Area",   u"Volume", u"Mass",   u"Density",       u"Pressure & Stress", u"Speed",
        u"Power",  u"Energy", u"Force",  u"Torque", u"Concentration", u"Acceleration",      u"Others"};
    const std::vector<std::u16string> dataSections = {u"PhysicsConst", u"ChemistryConst", u"MathConst", u"OthersConst",
                                                      u"ExchNation"};
    // The damage types are a NUL unit before the second section's marker, the file cut to an even
    // or an odd half, or 2 MiB of 'x' appended (1<<20 units).
    enum class Damage { NulBeforeSecond, CutInHalf, CutInHalfOdd, TwoMegabytes };
    struct Case {
        Damage damage;
        bool unitFile;
        const char16_t* saved;
        // The NUL and oversize cases must be refused as NotWhole and left byte for byte. The cut
        // files are expected to save.
        bool leftAlone;  // the file could not be read whole
    } cases[] = {
        {Damage::NulBeforeSecond, true, u"Length", true},
        {Damage::NulBeforeSecond, true, u"Others", true},
        {Damage::NulBeforeSecond, false, u"PhysicsConst", true},
        {Damage::NulBeforeSecond, false, u"ExchNation", true},
        {Damage::CutInHalf, true, u"Length", false},
        {Damage::CutInHalf, true, u"Others", false},
        {Damage::CutInHalfOdd, true, u"Mass", false},
        {Damage::CutInHalf, false, u"ExchNation", false},
        {Damage::TwoMegabytes, true, u"Length", true},
        {Damage::TwoMegabytes, false, u"MathConst", true},
    };
    for (const Case& c : cases) {
        device::ScopedTempDevice dev;
        // MFC resource lookups are pointed at Numora's module before the default data files are
        // installed.
        AfxSetResourceHandle(numoraResourceModule());
        data_files::InstallDefaultData();
        const char16_t* path = c.unitFile ? data_files::kUnitDataFile : data_files::kDataFile;
        const std::vector<std::u16string>& sections = c.unitFile ? unitSections : dataSections;
        std::string bytes = Bytes(path);
        switch (c.damage) {
            case Damage::NulBeforeSecond:
                bytes.insert(bytes.find(Le(u"%%" + sections[1] + u"%%")), std::string(2, '\0'));
                break;
            // Division binds before &, so an odd half is rounded down to even; for example, 1003
            // bytes becomes 501, then 500. The odd case ORs in 1, so 1000 becomes 501 and leaves
            // half a unit at the end.
            case Damage::CutInHalf: bytes.resize(bytes.size() / 2 & ~size_t(1)); break;
            case Damage::CutInHalfOdd: bytes.resize(bytes.size() / 2 | 1); break;
            case Damage::TwoMegabytes: bytes += Le(std::u16string(1u << 20, u'x')); break;
        }
        std::ofstream(Host(path), std::ios::binary) << bytes;
        const auto result = data_files::SaveSection(
            path, c.saved, {u"New : 1"},
            std::u16string(c.saved) == u"ExchNation" ? SectionLayout::Currencies : SectionLayout::Plain);
        const std::string after = Bytes(path);
        const std::string what = U8(c.saved) + " " + std::to_string(int(c.damage));
        if (c.leftAlone) {
            EXPECT_EQ(result, data_files::SaveResult::NotWhole) << what;
            EXPECT_EQ(after, bytes) << what;
            continue;
        }
        EXPECT_EQ(result, data_files::SaveResult::Saved) << what;
        // The saved section holds exactly the new line, plus the Currencies layout's blank line
        // for ExchNation.
        EXPECT_EQ(data_files::ExtractSection(ReadBack(path), c.saved).value_or(u"<none>"),
                  u"New : 1\r\n" + std::u16string(std::u16string(c.saved) == u"ExchNation" ? u"\r\n" : u""))
            << what;
        int kept = 0;
        for (const std::u16string& other : sections) {
            // Sections not whole in the damaged bytes, such as those past a cut, are not compared.
            // The count checks that at least one section was.
            if (other == c.saved || SectionBytes(bytes, other).empty()) continue;
            EXPECT_EQ(SectionBytes(after, other), SectionBytes(bytes, other)) << what << " " << U8(other);
            ++kept;
        }
        EXPECT_GT(kept, 0) << what;
        // Behind the saved section, the file goes on as it did, to its last byte.
        const std::string tail = bytes.substr(bytes.size() - 40);
        EXPECT_EQ(after.substr(after.size() - 40), tail) << what;
    }
}

using EditorTest = NumoraTest;

TEST_F(EditorTest, UnitAddWithEnterRewritesTheFileAndTheViewReloads) {
    Start();
    Command(ID_MODE_UNITS);
    // The handler runs when the modal editor opened by the following Command is idle and active.
    // The Command returns only after the dialog closes.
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
        t.Key("Enter");                                // a unit needs a value: nothing added
        ::SendMessageW(dlg, WM_COMMAND, IDCANCEL, 0);  // applies already saved
    });
    Command(ID_UNIT_CONFIG);
    // Length's 10 units plus Fathom make 11, and the view's combo was reloaded to match.
    const auto items =
        data_files::SplitItems(*data_files::ExtractSection(ReadBack(data_files::kUnitDataFile), u"Length"));
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items.back().name, u"Fathom");
    EXPECT_EQ(view->m_fromCombo.GetCount(), 11);
    const std::u16string text = ReadBack(data_files::kUnitDataFile);
    // The other categories are still in the rewritten file.
    EXPECT_NE(text.find(u"%%Acceleration%%"), std::u16string::npos);
}

// A NUL unit before "%%Area%%": the reader sees only Length, and an add in
// Unit Edit must not write that back over the thirteen other categories.
TEST_F(EditorTest, AFileNotReadWholeIsNotRewrittenAndTheUserIsTold) {
    // The hooks record message boxes instead of showing them.
    user::testhooks::Install();
    Start();
    std::string bytes = Bytes(data_files::kUnitDataFile);
    // The NUL unit goes just before "%%Area%%", so only Length is read.
    bytes.insert(bytes.find(Le(u"%%Area%%")), std::string(2, '\0'));
    std::ofstream(Host(data_files::kUnitDataFile), std::ios::binary) << bytes;
    Command(ID_MODE_UNITS);
    t.WhenIdle([&] {
        HWND dlg = GetActiveWindow();
        EXPECT_EQ(::SendDlgItemMessageW(dlg, IDC_EDIT_LIST, LB_GETCOUNT, 0, 0), 10);  // Length was read
        ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_EDIT_ADD, BN_CLICKED), 0);
        SetDlgItemTextW(dlg, IDC_EDIT_NAME, u"Fathom");
        SetDlgItemTextW(dlg, IDC_EDIT_VALUE, u"1/1.8288");
        t.Key("Enter");
        // The list shows the file again: nothing was added to it.
        EXPECT_EQ(::SendDlgItemMessageW(dlg, IDC_EDIT_LIST, LB_GETCOUNT, 0, 0), 10);
        ::SendMessageW(dlg, WM_COMMAND, IDOK, 0);
    });
    Command(ID_UNIT_CONFIG);
    EXPECT_EQ(Bytes(data_files::kUnitDataFile), bytes);
    // One message for each attempted save: the apply by Enter and the OK.
    EXPECT_EQ(user::testhooks::CallTexts("messagebox"),
              (std::vector<std::u16string>{u"UnitData.txt could not be read whole, so it was not changed.",
                                           u"UnitData.txt could not be read whole, so it was not changed."}));
    user::testhooks::Uninstall();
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
    // The other four sections are still in Data.txt after the save.
    for (const char16_t* s : {u"PhysicsConst", u"ChemistryConst", u"OthersConst", u"ExchNation"})
        EXPECT_TRUE(data_files::ExtractSection(text, s)) << U8(s);
}

// Cancel leaves Data.txt byte-equal to its state before the editor opened. OK saves a currency
// with an empty value as " ". The mode's combo is reloaded to the saved count.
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
    const auto items =
        data_files::SplitItems(*data_files::ExtractSection(ReadBack(data_files::kDataFile), u"ExchNation"));
    EXPECT_EQ(items.back().name, u"Gold coin");
    EXPECT_EQ(items.back().value, u" ");
    EXPECT_EQ(view->m_fromCombo.GetCount(), int(items.size()));
}

}  // namespace
}  // namespace numora_test
