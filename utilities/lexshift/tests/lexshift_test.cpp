/*
 * Tests Lexshift on scoped temporary devices, both in the same process through LexshiftMain and
 * RunFileOperations and as a child program run from its build. Prepare lays out a device the way a
 * switch to one language leaves it: LastMUILang, DoFileOps when asked for, the rename rows' files
 * in that language, and every language-file row's variant next to an "active" file. SetCurrent
 * then writes CurLang. The tests compare registry snapshots, sorted file lists, and the texts
 * ExpectTexts reads from the storage profiles and shell folder names. Before each child run the
 * test closes the in-process registry, and it reads the registry again after the child exits.
 */
#include "utilities/lexshift/lexshift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/registry_image.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "utilities/lexshift/fileop_table.h"

namespace {

namespace fs = std::filesystem;
using lexshift::FileOpEntry;
using lexshift::kEnglish;
using lexshift::kRussian;

// The four kind flags together; an id with none of them set is a rename, as RunFileOperations
// treats it.
constexpr DWORD kKindBits =
    lexshift::kOpCopy | lexshift::kOpCreateFolder | lexshift::kOpRemoveFolder | lexshift::kOpCopyLanguageFile;

bool IsRename(const FileOpEntry& row) { return (row.id & kKindBits) == 0; }

// Creates the parent folders first, so nested paths such as \Полная\file can be written. An
// existing file is overwritten.
void PutFile(std::u16string_view path, const std::string& text) {
    const fs::path host = device::HostPath(path);
    fs::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << text;
}

// A missing file reads as an empty string.
std::string ReadFile(std::u16string_view path) {
    std::ifstream in(device::HostPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Checks the host file or folder behind a device path.
bool Exists(std::u16string_view path) { return fs::exists(device::HostPath(path)); }

// Content that names the row's language and target; for the row (kEnglish, \x~0409.txt, \x.txt) it
// is "variant 1033 of \x.txt".
std::string Variant(const FileOpEntry& row) {
    return "variant " + std::to_string(row.language) + " of " + Utf16ToUtf8(row.second);
}

class Lexshift : public ::testing::Test {
protected:
    // Closes the registry of the fixture's device, so the next test opens a fresh one.
    void TearDown() override { registry::CloseForTesting(); }

    // A device as the last switch to `language` left it, every file present.
    void Prepare(DWORD language, bool fileOps = true) {
        ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, lexshift::kLexshiftKey, lexshift::kLastLanguage, language),
                  ERROR_SUCCESS);
        // DoFileOps is written as an empty string, because only its presence is tested.
        if (fileOps) {
            ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, lexshift::kLexshiftKey, lexshift::kDoFileOps, u""),
                      ERROR_SUCCESS);
        }
        for (const FileOpEntry& row : lexshift::FileOperationTable()) {
            // Only renames in the prepared language get a file, since those are the names a switch
            // moves away from.
            if (IsRename(row) && row.language == language) PutFile(row.path, "shortcut " + Utf16ToUtf8(row.path));
            // Every row of a language-file operation, in either language, gets its variant, and
            // its active file is set to "active". A later switch must therefore overwrite it.
            if (row.id & lexshift::kOpCopyLanguageFile) {
                PutFile(row.path, Variant(row));
                PutFile(row.second, "active");
            }
        }
    }
    void SetCurrent(DWORD language) {
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, lexshift::kMuiKey, lexshift::kCurrentLanguage, language),
                  ERROR_SUCCESS);
    }
    // The whole registry as an image, compared by equality before and after a run.
    std::vector<registry::ImageKey> Snapshot() {
        std::vector<registry::ImageKey> keys;
        EXPECT_EQ(registry::ReadImage(&keys), ERROR_SUCCESS);
        return keys;
    }
    // Lists every path under the device folder, recursively, except those containing ".system". It
    // sorts them so two listings compare equal whatever order the directory walk took.
    std::vector<fs::path> Files() {
        std::vector<fs::path> files;
        for (auto& e : fs::recursive_directory_iterator(dev_.dir()))
            if (e.path().string().find(".system") == std::string::npos) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    }
    device::ScopedTempDevice dev_;
};

// The registry texts expected after a switch to one language.
struct Texts {
    DWORD language;
    const char16_t* flashDisk;
    const char16_t* pcmciaName;
    const char16_t* hardDisk;
    const char16_t* cdName;
    const char16_t* myComputer;
    const char16_t* recycleBin;
    const char16_t* databases;
};
// clang-format off
const Texts kEnglishTexts = {kEnglish, u"Flash Disk", u"PCMCIA/Compact Flash Device", u"Hard Disk",
                             u"IDE CDROM/DVD Drive", u"My Computer", u"Recycle Bin", u"Databases"};
const Texts kRussianTexts = {kRussian, u"Флэш-диск", u"Устройство PCMCIA/Compact Flash", u"Жесткий диск",
                             u"Привод IDE CDROM/DVD", u"Мой компьютер", u"Корзина", u"Базы данных"};
// clang-format on

void ExpectTexts(const Texts& t) {
    // Reads storage manager profile values and three shell class ids' DisplayName values, then
    // compares each with its entry in the Texts.
    const std::u16string profiles = u"System\\StorageManager\\Profiles\\";
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, profiles + u"Flashdisk", u"Folder"), t.flashDisk);
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, profiles + u"Flashdisk", u"Name"), t.flashDisk);
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, profiles + u"PCMCIA", u"Name"), t.pcmciaName);
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, profiles + u"HDProfile", u"Folder"), t.hardDisk);
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, profiles + u"CDProfile", u"Name"), t.cdName);
    EXPECT_EQ(registry::ReadString(HKEY_CLASSES_ROOT, u"{000214A0-0000-0000-C000-000000000046}", u"DisplayName"),
              t.myComputer);
    EXPECT_EQ(registry::ReadString(HKEY_CLASSES_ROOT, u"{000214A1-0000-0000-C000-000000000046}", u"DisplayName"),
              t.recycleBin);
    EXPECT_EQ(registry::ReadString(HKEY_CLASSES_ROOT, u"{000214A4-0000-0000-C000-000000000046}", u"DisplayName"),
              t.databases);
}

TEST_F(Lexshift, SwitchesEverythingToTheNewLanguage) {
    struct Case {
        DWORD from;
        const Texts* to;
    } cases[] = {{kRussian, &kEnglishTexts}, {kEnglish, &kRussianTexts}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to->language);
        // A fresh device for each case; it shadows the fixture's dev_ within the loop.
        device::ScopedTempDevice dev;
        Prepare(c.from);
        SetCurrent(c.to->language);
        EXPECT_EQ(lexshift::LexshiftMain(), 0);
        ExpectTexts(*c.to);
        // The script records the new language as LastMUILang, so a second run would do nothing.
        EXPECT_EQ(registry::ReadDword(HKEY_LOCAL_MACHINE, lexshift::kLexshiftKey, lexshift::kLastLanguage),
                  c.to->language);
        for (const FileOpEntry& row : lexshift::FileOperationTable()) {
            if (IsRename(row) && row.language == c.to->language) {
                EXPECT_TRUE(Exists(row.path)) << Utf16ToUtf8(row.path);
            }
            if (IsRename(row) && row.language == c.from) {
                // A rename's two rows are expected next to each other, English first. The partner
                // is therefore the next row for English and the previous row for Russian.
                const FileOpEntry* other = &row + (row.language == kEnglish ? 1 : -1);
                // A name that is the same in both languages is moved onto itself and stays, so it
                // is not checked as gone.
                if (std::u16string_view(other->path) != row.path) {
                    EXPECT_FALSE(Exists(row.path)) << Utf16ToUtf8(row.path);
                }
            }
            if ((row.id & lexshift::kOpCopyLanguageFile) && row.language == c.to->language) {
                // The active file now holds the new language's variant instead of "active".
                EXPECT_EQ(ReadFile(row.second), Variant(row)) << Utf16ToUtf8(row.second);
            }
        }
        // The old language's folders are gone.
        EXPECT_FALSE(
            Exists(c.from == kEnglish ? u"\\Windows\\Programs\\Accessories" : u"\\Windows\\Programs\\Дополнительные"));
        // Closes this case's registry before its device goes out of scope.
        registry::CloseForTesting();
    }
}

TEST_F(Lexshift, TheSameLanguageChangesNothing) {
    Prepare(kRussian);
    SetCurrent(kRussian);
    const auto keys = Snapshot();
    const auto files = Files();
    // LastMUILang equals CurLang, so LexshiftMain returns 0 before touching the registry or files.
    EXPECT_EQ(lexshift::LexshiftMain(), 0);
    EXPECT_EQ(Snapshot(), keys);
    EXPECT_EQ(Files(), files);
}

TEST_F(Lexshift, AMissingCurrentLanguageEndsWithOneAndChangesNothing) {
    Prepare(kRussian);
    const auto keys = Snapshot();
    const auto files = Files();
    // No SetCurrent here, so CurLang is missing. ApplyLanguageScript fails, and the program
    // returns 1 before any script or file operation.
    EXPECT_EQ(lexshift::LexshiftMain(), 1);
    EXPECT_EQ(Snapshot(), keys);
    EXPECT_EQ(Files(), files);
}

TEST_F(Lexshift, AnotherLanguageGetsTheEnglishScriptAndItsFileOperationsFail) {
    Prepare(kEnglish);
    // 1031 is neither language: it gets the English script, and no table row matches it.
    SetCurrent(1031);
    // The script succeeds, but every operation finds no row for 1031 and fails, so the result is
    // 1.
    EXPECT_EQ(lexshift::LexshiftMain(), 1);
    ExpectTexts(kEnglishTexts);
    // The script writes the current language into LastMUILang through %CURRENT_MUI_LANGID%, so
    // 1031 is recorded too.
    EXPECT_EQ(registry::ReadDword(HKEY_LOCAL_MACHINE, lexshift::kLexshiftKey, lexshift::kLastLanguage), 1031u);
    EXPECT_TRUE(Exists(u"\\Control Panel.lnk"));  // no row in that language to rename to
}

TEST_F(Lexshift, WithoutDoFileOpsOnlyTheScriptRuns) {
    Prepare(kRussian, false);
    SetCurrent(kEnglish);
    const auto files = Files();
    // Texts switch, but without DoFileOps the sorted file list stays exactly the same.
    EXPECT_EQ(lexshift::LexshiftMain(), 0);
    ExpectTexts(kEnglishTexts);
    EXPECT_EQ(Files(), files);
}

TEST_F(Lexshift, AFailingOperationDoesNotStopTheWalk) {
    // Old language Russian, new English. Op 0x1 fails, because \Нет.lnk is missing. Op 0x2 renames
    // to \Present.lnk. 0x3 creates \Folder. 0x4 fails, because \Полная is not empty. 0x5 copies
    // \б.txt to \a.txt. 0xEA copies the English variant over \x.txt. 0xEB has only a Russian row,
    // so it does nothing and succeeds. The last 0x3 rows are a separate rename, because only
    // consecutive rows group. Nothing runs after the zero row.
    const FileOpEntry table[] = {
        {0x1, kEnglish, u"\\Missing.lnk", nullptr},
        {0x1, kRussian, u"\\Нет.lnk", nullptr},
        {0x2, kEnglish, u"\\Present.lnk", nullptr},
        {0x2, kRussian, u"\\Есть.lnk", nullptr},
        {lexshift::kOpCreateFolder | 0x3, kEnglish, u"\\Folder", nullptr},
        {lexshift::kOpCreateFolder | 0x3, kRussian, u"\\Папка", nullptr},
        {lexshift::kOpRemoveFolder | 0x4, kEnglish, u"\\Full", nullptr},
        {lexshift::kOpRemoveFolder | 0x4, kRussian, u"\\Полная", nullptr},
        {lexshift::kOpCopy | 0x5, kEnglish, u"\\a.txt", nullptr},
        {lexshift::kOpCopy | 0x5, kRussian, u"\\б.txt", nullptr},
        {lexshift::kOpCopyLanguageFile | 0xEA, kEnglish, u"\\x~0409.txt", u"\\x.txt"},
        {lexshift::kOpCopyLanguageFile | 0xEB, kRussian, u"\\x~0419.txt", u"\\x.txt"},
        {0x3, kEnglish, u"\\Last.lnk", nullptr},
        {0x3, kRussian, u"\\Последний.lnk", nullptr},
        {0, 0, nullptr, nullptr},
        {0x6, kEnglish, u"\\AfterTheEnd.lnk", nullptr},
        {0x6, kRussian, u"\\ПослеКонца.lnk", nullptr},
    };
    PutFile(u"\\Есть.lnk", "");
    PutFile(u"\\Полная\\file", "");  // a folder that is not empty
    PutFile(u"\\б.txt", "copy");
    PutFile(u"\\x~0409.txt", "english");
    PutFile(u"\\Последний.lnk", "");
    PutFile(u"\\ПослеКонца.lnk", "");
    // One failure anywhere makes the result 0, yet the later operations still ran, as the checks
    // below show.
    EXPECT_EQ(lexshift::RunFileOperations(kRussian, kEnglish, table), 0);
    EXPECT_TRUE(Exists(u"\\Present.lnk"));
    EXPECT_TRUE(Exists(u"\\Folder"));
    EXPECT_TRUE(Exists(u"\\Полная\\file"));
    EXPECT_EQ(ReadFile(u"\\a.txt"), "copy");
    EXPECT_EQ(ReadFile(u"\\x.txt"), "english");
    EXPECT_TRUE(Exists(u"\\Last.lnk"));
    EXPECT_TRUE(Exists(u"\\ПослеКонца.lnk"));  // the table ends at the zero row
}

TEST_F(Lexshift, HelpOnlyPrintsTheUsage) {
    Prepare(kRussian);
    SetCurrent(kEnglish);
    const auto before = Snapshot();
    registry::CloseForTesting();
    const device::ChildResult r =
        device::RunProgram({.program = "Lexshift", .device = dev_.dir(), .headless = false, .args = {"--help"}});
    EXPECT_EQ(r.status, 0);
    // The output must begin with the usage line.
    EXPECT_EQ(r.out.rfind("Usage: Lexshift", 0), 0u) << r.out;
    EXPECT_EQ(Snapshot(), before);  // no language switched
    // \Control Panel.lnk is the name a switch to English would create; its absence shows no switch
    // ran.
    EXPECT_FALSE(Exists(u"\\Control Panel.lnk"));
}

TEST_F(Lexshift, TheProgramReturnsItsExitCode) {
    Prepare(kRussian);
    SetCurrent(kEnglish);
    registry::CloseForTesting();
    const device::ProgramRun lexshift{.program = "Lexshift", .device = dev_.dir(), .headless = false};
    // The first run finds Russian recorded and English current, so it switches and returns 0.
    const device::ChildResult r = device::RunProgram(lexshift);
    EXPECT_EQ(r.status, 0);
    ExpectTexts(kEnglishTexts);
    EXPECT_TRUE(Exists(u"\\Control Panel.lnk"));
    registry::CloseForTesting();
    // Nothing more to do the second time.
    EXPECT_EQ(device::RunProgram(lexshift).status, 0);
}

// --card maps a folder of the host as the storage card: the switch runs as
// without it and leaves both the folder and the device's own card folder
// alone. A --card that names no folder is refused before anything switches.
TEST_F(Lexshift, TheCardOptionMapsAFolderOrIsRefusedBeforeTheSwitch) {
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, which becomes the host
    // folder mapped as the card.
    std::string card = (fs::temp_directory_path() / "lexshift-card-XXXXXX").string();
    ASSERT_NE(::mkdtemp(card.data()), nullptr);
    std::ofstream(fs::path(card) / "kept.txt") << "the mapped card";
    // The device's own card folder, which must stay empty whichever --card is given.
    fs::create_directories(dev_.dir() / "Storage Card");
    struct Case {
        std::string card;
        int status;
        bool switched;
    } cases[] = {
        {card + "/missing", 2, false},
        {card, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        Prepare(kRussian);
        SetCurrent(kEnglish);
        registry::CloseForTesting();
        const device::ChildResult r = device::RunProgram({.program = "Lexshift",
                                                          .device = dev_.dir(),
                                                          .headless = false,
                                                          .args = {"--card", c.card},
                                                          .stderrTo = device::ChildStderr::Output});
        EXPECT_EQ(r.status, c.status) << r.out;
        // The "--card:" message appears in the output only when the card was refused.
        EXPECT_EQ(r.out.find("--card:") != std::string::npos, !c.switched) << r.out;
        EXPECT_EQ(registry::ReadDword(HKEY_LOCAL_MACHINE, lexshift::kLexshiftKey, lexshift::kLastLanguage),
                  c.switched ? kEnglish : kRussian);
        EXPECT_EQ(Exists(u"\\Control Panel.lnk"), c.switched);
        registry::CloseForTesting();
    }
    std::vector<fs::path> cardFiles;
    for (const auto& e : fs::recursive_directory_iterator(card)) cardFiles.push_back(e.path());
    // The mapped folder still holds only the file put there before the runs.
    EXPECT_EQ(cardFiles, std::vector<fs::path>{fs::path(card) / "kept.txt"});
    EXPECT_TRUE(fs::is_empty(dev_.dir() / "Storage Card"));
    fs::remove_all(card);
}

}  // namespace

// The default device (neither --device nor DEVICE_ROOT) follows the
// desktop's language at each start, switched as Lexshift switches it; until
// Lexshift is told a language, which it keeps whatever the desktop speaks.
TEST(LexshiftDesktop, TheDefaultDeviceFollowsTheDesktopsLanguageUnlessOneWasChosen) {
    // A temporary home, so the default device lands in a folder the test owns.
    device::ScopedTempDevice home;
    // The default device's root under XDG_DATA_HOME, which the test reads after each start.
    const fs::path data = home.dir() / "data", root = data / "handheld-suite" / "device";
    auto start = [&](const char* lang, std::vector<std::string> args = {}) {
        registry::CloseForTesting();
        // No --device is given, and DEVICE_ROOT, LC_ALL and LC_MESSAGES are unset, so LANG alone
        // says the desktop's language.
        device::ChildResult r = device::RunProgram({.program = "Lexshift",
                                                    .headless = false,
                                                    .args = std::move(args),
                                                    .env = {{"DEVICE_ROOT", std::nullopt},
                                                            {"HOME", home.dir().string()},
                                                            {"XDG_DATA_HOME", data.string()},
                                                            {"XDG_CONFIG_HOME", (home.dir() / "config").string()},
                                                            {"LC_ALL", std::nullopt},
                                                            {"LC_MESSAGES", std::nullopt},
                                                            {"LANG", std::string(lang)}},
                                                    .stderrTo = device::ChildStderr::Output});
        EXPECT_EQ(r.status, 0) << lang << ": " << r.out;
        // Points this process at the child's default device, so the registry read below sees what
        // the child wrote.
        device::SetRoot(root);
        // CurLang after the start, or 0 when it is missing.
        return registry::ReadDword(HKEY_CURRENT_USER, lexshift::kMuiKey, lexshift::kCurrentLanguage).value_or(0);
    };
    struct Step {
        const char* lang;
        std::vector<std::string> args;
        DWORD language;  // the interface language after the start
    } steps[] = {
        {"en_US.UTF-8", {}, kEnglish},                         // laid out afresh in English
        {"ru_RU.UTF-8", {}, kRussian},                         // the desktop turned Russian: so does the device
        {"en_US.UTF-8", {}, kEnglish},                         // and back
        {"ru_RU.UTF-8", {"--language", "en"}, kEnglish},       // the user chose English in Lexshift
        {"ru_RU.UTF-8", {}, kEnglish},                         // which stays, whatever the desktop speaks
        {"ru_RU.UTF-8", {"--language", "desktop"}, kRussian},  // following the desktop again
        {"en_US.UTF-8", {}, kEnglish},
    };
    for (const Step& s : steps) {
        // For a step with arguments, args[1] is the language word given after --language.
        SCOPED_TRACE(std::string(s.lang) + (s.args.empty() ? "" : " " + s.args[1]));
        EXPECT_EQ(start(s.lang, s.args), s.language);
        // Lexshift's switch ran too: its texts speak the same language.
        EXPECT_EQ(
            registry::ReadDword(HKEY_LOCAL_MACHINE, lexshift::kLexshiftKey, lexshift::kLastLanguage).value_or(kEnglish),
            s.language);
    }
    registry::CloseForTesting();
    const device::ChildResult bad = device::RunProgram({.program = "Lexshift",
                                                        .device = home.dir() / "other",
                                                        .headless = false,
                                                        .args = {"--language", "fr"},
                                                        .stderrTo = device::ChildStderr::Output});
    // "fr" is refused with 2 before StartDevice runs, so the device folder named by --device is
    // never created.
    EXPECT_EQ(bad.status, 2);
    EXPECT_FALSE(fs::exists(home.dir() / "other"));  // refused before any device folder
}
