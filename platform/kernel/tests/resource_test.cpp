/*
 * Tests the resource API against compiled test scripts: strings, accelerator tables, menu and
 * dialog templates, raw file bytes, and choosing between LANGUAGE variants. Most tests look things
 * up in one module through `Module()`, compare field by field with expected tables, and check the
 * last error on misses. The language test also changes the user locale and the HKCU "MUI"
 * "CurLang" value before each round of lookups. The compiler tests run rescomp as a child process
 * on scripts written into a temporary folder, and check its exit status, its printed `file:line:`
 * messages, and whether an output file appears.
 */
#include "platform/kernel/resource.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/base/error.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"
#include "platform/kernel/tests/res/test_ids.h"

// Each returns a module handle for lookups; the first holds the main test script's resources, the
// second the script with LANGUAGE variants.
HINSTANCE kerneltestResourceModule();
HINSTANCE kernellangResourceModule();

namespace {

// Every test but the language one looks resources up here, so a different main module only needs
// changing in this one place.
HINSTANCE Module() { return kerneltestResourceModule(); }

// Each string is checked three ways: as text, through the count LoadStringW returns, and through
// the buffer it fills. The count is in UTF-16 units, so IDS_EMOJI's "a\U0001F600b" gives 4 (a, two
// surrogates, b). IDS_BASE + 10 is 110.
TEST(ResourceStrings, RoundTrip) {
    struct Case {
        UINT id;
        std::u16string text;
    } cases[] = {
        {IDS_HELLO, u"Hello"},           {IDS_ESCAPES, u"tab\there\nline \"quoted\" \\ A\u0416 end"},
        {IDS_RUSSIAN, u"Деловые"},       {IDS_KOREAN, u"한국어 텍스트"},
        {IDS_LONG, u"0123456789abcdef"}, {IDS_EMOJI, u"a\U0001F600b"},
        {IDS_BASE + 10, u"local"},  // a #define inside the script
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadStringText(Module(), c.id), c.text) << c.id;
        // 64 units is more than the longest case needs, so nothing here is truncated.
        WCHAR buf[64];
        EXPECT_EQ(LoadStringW(Module(), c.id, buf, 64), static_cast<int>(c.text.size())) << c.id;
        EXPECT_EQ(std::u16string(buf), c.text) << c.id;
    }
}

// Tells a missing string apart from one that exists but is empty.
TEST(ResourceStrings, MissingAndEmpty) {
    WCHAR buf[8] = u"xyz";
    SetLastError(0);
    // Id 9999 is in no string table, so the load gives 0 and sets ERROR_RESOURCE_NAME_NOT_FOUND.
    EXPECT_EQ(LoadStringW(Module(), 9999, buf, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(LoadStringText(Module(), 9999), u"");
    // Only FindStringResource separates absent from empty; both load as 0 or "".
    EXPECT_FALSE(FindStringResource(Module(), 9999).has_value());
    // An empty string exists but loads as length 0.
    ASSERT_TRUE(FindStringResource(Module(), IDS_BASE + 20).has_value());
    // IDS_BASE + 20 (120) is empty, so 0 is returned but a terminator is still written over the
    // 'x'.
    EXPECT_EQ(LoadStringW(Module(), IDS_BASE + 20, buf, 8), 0);
    EXPECT_EQ(buf[0], u'\0');
    // A null module gives 0 rather than a string.
    EXPECT_EQ(LoadStringW(nullptr, IDS_HELLO, buf, 8), 0);
}

// The size passed counts the terminator. With 4 units, "Hello" keeps 3 ("Hel") plus '\0'. With 1,
// only the terminator fits and 0 is returned. With 0, the buffer is left untouched.
TEST(ResourceStrings, Truncation) {
    WCHAR buf[8];
    EXPECT_EQ(LoadStringW(Module(), IDS_HELLO, buf, 4), 3);
    EXPECT_EQ(std::u16string(buf), u"Hel");
    EXPECT_EQ(LoadStringW(Module(), IDS_HELLO, buf, 1), 0);
    EXPECT_EQ(buf[0], u'\0');
    buf[0] = u'q';
    EXPECT_EQ(LoadStringW(Module(), IDS_HELLO, buf, 0), 0);  // nothing written
    EXPECT_EQ(buf[0], u'q');
    // A surrogate pair may be cut like any other unit: the count is in units.
    EXPECT_EQ(LoadStringW(Module(), IDS_EMOJI, buf, 3), 2);
}

// Reads one compiled table both through the copy call and through AcceleratorEntries, then builds
// a table from a plain array.
TEST(ResourceAccelerators, Table) {
    HACCEL table = LoadAcceleratorsW(Module(), MAKEINTRESOURCEW(IDR_MAIN));
    ASSERT_NE(table, nullptr);
    // A null buffer with size 0 asks only for the entry count.
    ASSERT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 6);
    std::vector<ACCEL> got(6);
    ASSERT_EQ(CopyAcceleratorTableW(table, got.data(), 6), 6);
    // Keys written as characters without VIRTKEY keep their character value, so "^C" becomes
    // control code 3 with no flags.
    const ACCEL want[] = {
        {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
        {FVIRTKEY | FCONTROL | FSHIFT, 'O', ID_FILE_OPEN},  // "o" with VIRTKEY is the O key
        {FVIRTKEY, 0x75, 57680},                            // VK_F6
        {FVIRTKEY | FALT | FNOINVERT, 0x08, 57643},         // VK_BACK
        {0, 3, ID_EDIT_COPY},                               // "^C"
        {0, 'a', 50},
    };
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(got[i].fVirt, want[i].fVirt) << i;
        EXPECT_EQ(got[i].key, want[i].key) << i;
        EXPECT_EQ(got[i].cmd, want[i].cmd) << i;
    }
    // A smaller buffer gets that many entries, and the call returns the number copied (2), not the
    // table size.
    EXPECT_EQ(CopyAcceleratorTableW(table, got.data(), 2), 2);
    EXPECT_EQ(AcceleratorEntries(table).size(), 6u);
    // The check after this uses the handle again, so a loaded table must stay readable after
    // destroy.
    EXPECT_EQ(DestroyAcceleratorTable(table), TRUE);  // module tables stay
    EXPECT_EQ(AcceleratorEntries(table).size(), 6u);

    SetLastError(0);
    // 129 names no accelerator table in the module.
    EXPECT_EQ(LoadAcceleratorsW(Module(), MAKEINTRESOURCEW(129)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);

    // Only the first two rows of `want` are copied in, so entry 1 is the Ctrl+Shift+O row.
    HACCEL made = CreateAcceleratorTableW(want, 2);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(CopyAcceleratorTableW(made, nullptr, 0), 2);
    EXPECT_EQ(AcceleratorEntries(made)[1].cmd, ID_FILE_OPEN);
    EXPECT_EQ(DestroyAcceleratorTable(made), TRUE);
}

// Popups carry children and no id; items without flags have flags 0.
TEST(ResourceMenus, Structure) {
    const MenuTemplate* menu = FindMenuTemplate(Module(), IDR_MAIN);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->count, 2u);
    const MenuItemTemplate& file = menu->items[0];
    EXPECT_EQ(std::u16string(file.text), u"&File");
    EXPECT_EQ(file.flags, kMenuItemPopup);
    ASSERT_EQ(file.childCount, 3u);
    EXPECT_EQ(std::u16string(file.children[0].text), u"&New\tCtrl+N");
    EXPECT_EQ(file.children[0].id, UINT(ID_FILE_NEW));
    EXPECT_EQ(file.children[0].flags, 0u);
    EXPECT_EQ(file.children[1].flags, kMenuItemSeparator);
    EXPECT_EQ(file.children[2].id, UINT(ID_FILE_OPEN));
    EXPECT_EQ(file.children[2].flags, kMenuItemGrayed);

    const MenuItemTemplate& view = menu->items[1];
    EXPECT_EQ(std::u16string(view.text), u"Вид");
    ASSERT_EQ(view.childCount, 2u);
    EXPECT_EQ(view.children[0].flags, kMenuItemChecked | kMenuItemGrayed);
    EXPECT_EQ(view.children[1].flags, kMenuItemPopup);
    // An empty popup is kept with a child count of 0 and is not dropped.
    EXPECT_EQ(view.children[1].childCount, 0u);

    EXPECT_EQ(FindMenuTemplate(Module(), 999), nullptr);
}

// Checks the header of IDD_OPTIONS, then each of its nine controls in script order.
TEST(ResourceDialogs, Structure) {
    const DialogTemplate* d = FindDialogTemplate(Module(), IDD_OPTIONS);
    ASSERT_NE(d, nullptr);
    // The four bits OR to 0x80C000C0.
    EXPECT_EQ(d->style, 0x80000000u | 0x00C00000u | 0x80u | 0x40u);  // WS_POPUP|WS_CAPTION|DS_MODALFRAME|DS_SETFONT
    EXPECT_EQ(d->exStyle, 0x80000000u);
    EXPECT_EQ(d->cx, 140);
    EXPECT_EQ(d->cy, 90);
    EXPECT_EQ(std::u16string(d->caption), u"Options");
    EXPECT_EQ(d->fontSize, 8);
    EXPECT_EQ(std::u16string(d->fontName), u"Tahoma");
    // This dialog names no class, so the pointer is null, not an empty string.
    EXPECT_EQ(d->className, nullptr);
    ASSERT_EQ(d->count, 9u);

    // Each control row. `text` set to nullptr means the title must be the number IDB_DOT.
    struct Want {
        const char16_t* cls;
        const char16_t* text;  // nullptr: a resource number
        int id;
        DWORD style;
        DWORD exStyle;
        SHORT x, y, cx, cy;
    } want[] = {
        {u"STATIC", u"&Name:", -1, 0x50020000, 0, 5, 6, 40, 10},       // SS_LEFT|WS_GROUP
        {u"EDIT", u"", IDC_NAME, 0x50810080, 0, 50, 5, 85, 12},        // WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
        {u"COMBOBOX", u"", IDC_KIND, 0x50210003, 0, 50, 20, 85, 60},   // WS_VSCROLL|WS_TABSTOP|CBS_DROPDOWNLIST
        {u"BUTTON", u"Wrap", IDC_WRAP, 0x50000003, 0, 5, 36, 60, 10},  // NOT WS_TABSTOP
        {u"NumberBox", u"Custom", 1010, 0x50010004, 0x200, 5, 50, 60, 12},
        {u"STATIC", nullptr, -1, 0x5000000E, 0, 70, 50, 0, 0},        // "static" named as the class
        {u"STATIC", u"APPICON", 1011, 0x50000003, 0, 100, 50, 0, 0},  // SS_ICON
        {u"BUTTON", u"OK", 1, 0x50010001, 0, 30, 70, 40, 14},
        {u"BUTTON", u"Cancel", 2, 0x50010000, 0, 75, 70, 40, 14},
    };
    // The `<< i` on each check names the failing control.
    for (size_t i = 0; i < 9; ++i) {
        const DialogItemTemplate& c = d->items[i];
        EXPECT_EQ(std::u16string(c.className), want[i].cls) << i;
        if (want[i].text) {
            ASSERT_FALSE(c.title.IsNumber()) << i;
            EXPECT_EQ(std::u16string(c.title.text), want[i].text) << i;
        } else {
            ASSERT_TRUE(c.title.IsNumber()) << i;
            EXPECT_EQ(c.title.id, UINT(IDB_DOT));
        }
        EXPECT_EQ(c.id, want[i].id) << i;
        EXPECT_EQ(c.style, want[i].style) << i;
        EXPECT_EQ(c.exStyle, want[i].exStyle) << i;
        EXPECT_EQ(c.x, want[i].x) << i;
        EXPECT_EQ(c.y, want[i].y) << i;
        EXPECT_EQ(c.cx, want[i].cx) << i;
        EXPECT_EQ(c.cy, want[i].cy) << i;
    }
}

// The low two bits of a combo box style hold its type (1 simple, 2 dropdown, 3 drop list). A type
// given in the script replaces the default 1 instead of being ORed with it. Combo 2 is 0x00200002,
// not 0x00200003.
TEST(ResourceDialogs, AComboBoxTypeReplacesTheDefaultType) {
    const DialogTemplate* d = FindDialogTemplate(Module(), 203);
    ASSERT_NE(d, nullptr);
    const DWORD kChild = 0x50010000;  // WS_CHILD|WS_VISIBLE|WS_TABSTOP
    const DWORD want[] = {
        kChild | 0x0001,               // no style: CBS_SIMPLE
        kChild | 0x00200000 | 0x0002,  // CBS_DROPDOWN|WS_VSCROLL
        kChild | 0x0003,               // CBS_DROPDOWNLIST
        kChild | 0x0100 | 0x0001,      // CBS_SIMPLE|CBS_SORT
        kChild | 0x0002,               // NOT CBS_SIMPLE|CBS_DROPDOWN
        kChild | 0x0100 | 0x0001,      // CBS_SORT keeps the default type
    };
    // Dialog 203 holds exactly these six combo boxes, in this order.
    ASSERT_EQ(d->count, std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(d->items[i].style, want[i]) << "combo " << i + 1;
}

// Dialog 201 has only a caption, so every unset header field shows its default.
TEST(ResourceDialogs, HeaderDefaults) {
    const DialogTemplate* plain = FindDialogTemplate(Module(), 201);
    ASSERT_NE(plain, nullptr);
    // 0x80000000 | 0x00C00000 | 0x00080000 = 0x80C80000; WS_BORDER's bit is already inside
    // 0x00C00000.
    EXPECT_EQ(plain->style, 0x80C80000u);  // WS_POPUP|WS_BORDER|WS_SYSMENU, and WS_CAPTION for the caption
    EXPECT_EQ(plain->count, 0u);
    // No font was given, so the size is 0.
    EXPECT_EQ(plain->fontSize, 0);
    EXPECT_TRUE(plain->menu.IsNumber());
    // No menu is stored as the number 0.
    EXPECT_EQ(plain->menu.id, 0u);
    EXPECT_FALSE(plain->extended);

    // Dialog 202 uses the extended header, which adds a help id and the font weight, italic flag
    // and charset. Its menu is given by number and its class by name.
    const DialogTemplate* ex = FindDialogTemplate(Module(), 202);
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ex->style, 0x40000040u);  // WS_CHILD|DS_SETFONT
    EXPECT_TRUE(ex->extended);
    EXPECT_EQ(ex->helpId, 77u);
    EXPECT_EQ(ex->fontSize, 9);
    EXPECT_EQ(ex->fontWeight, 700);
    EXPECT_EQ(ex->fontItalic, 1);
    EXPECT_EQ(ex->fontCharset, 204);
    EXPECT_EQ(ex->menu.id, UINT(IDR_MAIN));
    EXPECT_EQ(std::u16string(ex->className), u"PageDlg");
}

// The bitmap resource must be the PNG file byte for byte; its size and contents are both compared
// with the source file.
TEST(ResourceFiles, PngBytes) {
    std::ifstream in(std::filesystem::path(SUITE_SOURCE_DIR) / "platform/kernel/tests/res/dot.png", std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(png.empty());

    std::span<const BYTE> bitmap = FindResourceBytes(Module(), RT_BITMAP, IDB_DOT);
    ASSERT_EQ(bitmap.size(), png.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bitmap.data()), bitmap.size()), png);

    // The icon is looked up by a name whose case differs from the script's.
    std::span<const BYTE> icon = FindResourceBytes(Module(), RT_ICON, u"appIcon");  // names ignore case
    EXPECT_EQ(icon.size(), png.size());

    SetLastError(0);
    // A missing name and a missing type set different errors: bitmaps exist but not 301, while no
    // RCDATA resources exist at all.
    EXPECT_TRUE(FindResourceBytes(Module(), RT_BITMAP, 301).empty());
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_TRUE(FindResourceBytes(Module(), RT_RCDATA, IDB_DOT).empty());
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
}

// ---- Languages ----

// A script's LANGUAGE blocks are variants: lookups take the interface
// language's (as Lexshift switches it, at the next lookup), fall back to the
// script's first resources, then to any variant that has the resource.
TEST(ResourceLanguages, TheInterfaceLanguagePicksTheVariant) {
    // A temporary device is used, so the locale and registry writes below stay inside this test.
    device::ScopedTempDevice dev;
    HINSTANCE m = kernellangResourceModule();
    struct Case {
        LCID locale;
        // With 0 the user locale decides. Otherwise the switched language wins, as in row 3, where
        // the locale is US English but Russian is switched in.
        DWORD switched;  // HKCU "MUI" "CurLang"; 0: no switch
        const char16_t* both;
        const char16_t* popup;
        const char16_t* caption;
        int dialogWidth;
    } cases[] = {
        {nls::kRussian, 0, u"Один", u"&Правка", u"Вопрос", 100},
        {nls::kEnglishUS, 0, u"Once", u"&Edit", u"Question", 120},
        {nls::kEnglishUS, nls::kRussian, u"Один", u"&Правка", u"Вопрос", 100},
        {nls::kRussian, nls::kEnglishUS, u"Once", u"&Edit", u"Question", 120},
        {nls::kRussian, 0x0809, u"Once", u"&Edit", u"Question", 120},    // another English: the primary language counts
        {nls::kKorean, 0, u"한 번", u"&Правка", u"Вопрос", 100},         // what Korean lacks comes from the first
        {nls::kEnglishUS, 0x0407, u"Один", u"&Правка", u"Вопрос", 100},  // a language the script lacks
    };
    // Row 5: 0x0809 is not US English, but it shares the primary language, so the English variant
    // is used. Row 6: Korean has only string 1, so the menu and dialog come from the first
    // (Russian) variant.
    for (const Case& c : cases) {
        ASSERT_TRUE(nls::SetUserDefault(c.locale));
        // Written before every lookup in the round, since a switch takes effect at the next
        // lookup.
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", c.switched), ERROR_SUCCESS);
        const std::string label = std::to_string(c.locale) + "/" + std::to_string(c.switched);
        EXPECT_EQ(LoadStringText(m, 1), c.both) << label;
        // A string one variant lacks comes from wherever the script has it.
        EXPECT_EQ(LoadStringText(m, 2), u"Только здесь") << label;
        EXPECT_EQ(LoadStringText(m, 3), u"English only") << label;
        // Id 4 is in no variant, so fallback finds nothing.
        EXPECT_FALSE(FindStringResource(m, 4).has_value()) << label;
        const MenuTemplate* menu = FindMenuTemplate(m, 10);
        ASSERT_NE(menu, nullptr) << label;
        ASSERT_EQ(menu->count, 1u);
        EXPECT_EQ(std::u16string(menu->items[0].text), c.popup) << label;
        const DialogTemplate* dialog = FindDialogTemplate(m, 20);
        ASSERT_NE(dialog, nullptr) << label;
        EXPECT_EQ(std::u16string(dialog->caption), c.caption) << label;
        EXPECT_EQ(dialog->cx, c.dialogWidth) << label;
    }
}

// ---- The compiler's errors ----

class ScriptDir {
public:
    // mkdtemp fills in the XXXXXX in place. On failure dir_ stays empty, which the tests assert
    // against.
    ScriptDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "rescomp-XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data()) ? std::filesystem::path(tmpl) : std::filesystem::path();
    }
    // Errors during removal are caught in `ec` and not reported.
    ~ScriptDir() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& dir() const { return dir_; }

    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    // Runs rescomp on `script`; returns its exit status and what it printed.
    std::pair<int, std::string> Compile(const std::string& script) const {
        // Every call overwrites bad.rc and writes to out.cpp in the same folder.
        Write("bad.rc", script);
        // Messages are read from `r.out`, so each check relies on rescomp's error output being
        // collected there. A run that hangs is ended after 60 seconds.
        device::ChildResult r =
            device::RunChild({RESCOMP_PATH, (dir_ / "bad.rc").string(), (dir_ / "out.cpp").string(), "bad"}, "",
                             std::chrono::seconds(60), device::ChildStderr::Output);
        return {r.status, r.out};
    }

private:
    std::filesystem::path dir_;
};

// Every broken script must exit with 1, print the expected `file:line:` and message, and leave no
// out.cpp behind.
TEST(ResourceCompiler, SyntaxErrorsNameFileAndLine) {
    ScriptDir dir;
    ASSERT_FALSE(dir.dir().empty());
    // ids.h serves two purposes: its unclosed #if gives the error reported at ids.h:2, and it is
    // the non-PNG file in the ICON case.
    dir.Write("ids.h", "#define IDS_A 5\n#if 1\n");  // unterminated #if
    struct Case {
        const char* script;
        std::string where;  // file:line
        const char* message;
    } cases[] = {
        {"STRINGTABLE\nBEGIN\n  1, \"a\"\n  2, \"unterminated\nEND\n", "bad.rc:4:", "unterminated string"},
        {"1 MENU\nBEGIN\n  MENUITEM \"x\", NO_SUCH_ID\nEND\n", "bad.rc:3:", "undefined name 'NO_SUCH_ID'"},
        {"STRINGTABLE\nBEGIN\n  1, \"a\"\n  1, \"b\"\nEND\n", "bad.rc:4:", "already defined"},
        {"1 ACCELERATORS\nBEGIN\n  \"A\", 5, CONTROL\nEND\n", "bad.rc:3:", "need VIRTKEY"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", 1, 0, 0, 10\nEND\n", "bad.rc:4:", "expected ','"},
        {"STRINGTABLE\nBEGIN\n  1, \"a\"\n", "bad.rc:3:", "missing END of STRINGTABLE"},
        {"\n1 BITMAP \"missing.png\"\n", "bad.rc:2:", "cannot read 'missing.png'"},
        {"1 ICON \"ids.h\"\n", "bad.rc:1:", "not a PNG file"},
        {"STRINGTABLE { 1, \"\\q\" }\n", "bad.rc:1:", "unknown escape"},
        {"\n\n#include \"nothere.h\"\n", "bad.rc:3:", "cannot open include file"},
        {"#include \"ids.h\"\n", "ids.h:2:", "#if without #endif"},
        {"1 MENU\nBEGIN\n  MENUITEM \"x\" 70000\nEND\n", "bad.rc:3:", "out of range"},
        {"1 WIDGET\n", "bad.rc:1:", "unknown resource type 'WIDGET'"},
        {"LANGUAGE 0x400, 1\n", "bad.rc:1:", "out of range"},
        {"LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\nSTRINGTABLE { 1, \"a\" }\nLANGUAGE LANG_RUSSIAN, "
         "SUBLANG_DEFAULT\nSTRINGTABLE { 1, \"b\" }\nLANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n"
         "STRINGTABLE { 1, \"c\" }\n",
         "bad.rc:6:", "already defined"},
    };
    for (const Case& c : cases) {
        auto [status, err] = dir.Compile(c.script);
        EXPECT_EQ(status, 1) << c.script;
        EXPECT_NE(err.find(c.where), std::string::npos) << c.script << "\n" << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.script << "\n" << err;
        // This check only holds because no earlier case succeeded; the one successful compile is
        // run after the loop.
        EXPECT_FALSE(std::filesystem::exists(dir.dir() / "out.cpp")) << c.script;
    }
    // A valid script in the same folder then succeeds, so the failures above come from the scripts
    // and not from the setup.
    auto [status, err] = dir.Compile("STRINGTABLE { 1, \"fine\" }\n");
    EXPECT_EQ(status, 0) << err;
    EXPECT_TRUE(std::filesystem::exists(dir.dir() / "out.cpp"));
}

// The help text must name the usage, the STRINGTABLE statement and the `file:line: message` format
// of errors.
TEST(ResourceCompiler, HelpExplainsTheScript) {
    device::ChildResult r = device::RunChild({RESCOMP_PATH, "--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* part : {"usage: rescomp", "STRINGTABLE", "file:line: message"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << " in " << r.out;
}

}  // namespace
