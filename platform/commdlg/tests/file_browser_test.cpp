/*
 * Tests the file-browsing helpers that the common dialogs build on, with no window involved:
 * parsing filter strings, listing a folder, joining a typed name onto a folder, adding default
 * extensions, the list of places, and mapping typed host paths onto device folders. Each test that
 * touches files makes a temporary device with device::ScopedTempDevice and creates files through
 * the kernel's CreateFileW and CreateDirectoryW. The last test also changes HOME, XDG_CONFIG_HOME
 * and the mapping of My Documents, and it sets them back once its checks have run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/commdlg/file_browser.h"
#include "platform/kernel/device.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/testing.h"
#include "platform/base/text.h"

namespace {

// Creates an empty file at path, or truncates an existing one. A failed ASSERT here returns only
// from this helper, so the calling test goes on running.
void Touch(const std::u16string& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

// Puts brackets around folders, so the folder "archive" becomes "[archive]". One vector comparison
// then checks both the order of the entries and their kind.
std::vector<std::u16string> Names(const std::vector<commdlg::Entry>& entries) {
    std::vector<std::u16string> out;
    for (const auto& e : entries) out.push_back((e.folder ? u"[" : u"") + e.name + (e.folder ? u"]" : u""));
    return out;
}

TEST(FileBrowserTest, FiltersAreReadAsPairsAndStopAtTheirEnd) {
    // The first empty description (the double NUL) ends the list, so the "garbage" pair is never
    // read. Patterns split on ';' and lose their leading space: "; *.xls" gives "*.xls".
    const char16_t filter[] = u"All Lumo Files\0*.lu;*.pxl; *.xls\0Text Files (*.csv)\0*.csv\0\0garbage\0*.x\0";
    std::vector<commdlg::Filter> f = commdlg::ParseFilter(filter);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].description, u"All Lumo Files");
    EXPECT_EQ(f[0].patterns, (std::vector<std::u16string>{u"*.lu", u"*.pxl", u"*.xls"}));
    EXPECT_EQ(f[1].patterns, (std::vector<std::u16string>{u"*.csv"}));
    EXPECT_TRUE(commdlg::ParseFilter(nullptr).empty());
    // A description without a pattern still offers everything.
    const char16_t lone[] = u"Everything\0\0";
    ASSERT_EQ(commdlg::ParseFilter(lone).size(), 1u);
    EXPECT_EQ(commdlg::ParseFilter(lone)[0].patterns, (std::vector<std::u16string>{u"*.*"}));
    // A filter with no end marker stops after its limit instead of running on.
    std::u16string endless;
    // Builds 100 well-formed pairs and then the end marker. Parsing still stops at the 64-entry
    // cap.
    for (int i = 0; i < 100; ++i) endless += std::u16string(u"Kind") + u'\0' + u"*.k" + u'\0';
    endless += u'\0';
    EXPECT_EQ(commdlg::ParseFilter(endless.c_str()).size(), 64u);
}

TEST(FileBrowserTest, FoldersComeFirstAndFilesMatchTheFilter) {
    device::ScopedTempDevice dev;
    CreateDirectoryW(u"\\My Documents\\Budget", nullptr);
    CreateDirectoryW(u"\\My Documents\\archive", nullptr);
    for (auto name : {u"b.lu", u"A.lu", u"c.xls", u"notes.txt", u"d.LU"})
        Touch(std::u16string(u"\\My Documents\\") + name);
    std::vector<commdlg::Entry> entries;
    ASSERT_TRUE(commdlg::ListFolder(u"\\My Documents", {u"*.lu"}, &entries));
    // Folders come first and files after, each group sorted without regard to case, so "archive"
    // comes before "Budget". The pattern "*.lu" also matches "d.LU".
    EXPECT_EQ(Names(entries), (std::vector<std::u16string>{u"[archive]", u"[Budget]", u"A.lu", u"b.lu", u"d.LU"}));
    ASSERT_TRUE(commdlg::ListFolder(u"\\My Documents", {u"*.xls", u"*.txt"}, &entries));
    EXPECT_EQ(Names(entries), (std::vector<std::u16string>{u"[archive]", u"[Budget]", u"c.xls", u"notes.txt"}));
    EXPECT_FALSE(commdlg::ListFolder(u"\\No Such Folder", {}, &entries));
    // The layer's own folder never shows.
    ASSERT_TRUE(commdlg::ListFolder(u"\\", {}, &entries));
    for (const auto& e : entries) EXPECT_NE(e.name, u".system");
}

TEST(FileBrowserTest, TypedNamesStayInsideTheDevice) {
    struct Case {
        std::u16string folder, typed;
        std::optional<std::u16string> path;
    };
    // nullopt means the typed name is refused. Climbing above the root is refused, and so is a ':'
    // in the name. A "." part is dropped and a trailing dot stays. Forward slashes become
    // backslashes, and an empty name gives the folder itself.
    const Case cases[] = {
        {u"\\My Documents", u"book.lu", u"\\My Documents\\book.lu"},
        {u"\\My Documents", u"\\Storage Card\\a.lu", u"\\Storage Card\\a.lu"},
        {u"\\My Documents", u"/Storage Card/a.lu", u"\\Storage Card\\a.lu"},
        {u"\\My Documents", u"..\\Windows\\x", u"\\Windows\\x"},
        {u"\\My Documents", u"..\\..\\etc\\passwd", std::nullopt},
        {u"\\", u"..", std::nullopt},
        {u"\\My Documents", u"\\..\\x", std::nullopt},
        {u"\\My Documents", u"a:b", std::nullopt},
        {u"\\My Documents", u"sub\\.\\book.", u"\\My Documents\\sub\\book."},
        {u"\\", u"", u"\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commdlg::Combine(c.folder, c.typed), c.path) << std::string(c.typed.begin(), c.typed.end());
    // The parent of a top-level folder is the root, and the root is its own parent.
    EXPECT_EQ(commdlg::ParentOf(u"\\My Documents\\a"), u"\\My Documents");
    EXPECT_EQ(commdlg::ParentOf(u"\\My Documents"), u"\\");
    EXPECT_EQ(commdlg::ParentOf(u"\\"), u"\\");
}

TEST(FileBrowserTest, DefaultExtensions) {
    struct Case {
        std::u16string name, ext, out;
    };
    // An extension is added only when the name has none. The leading dot of ext is dropped, a bare
    // trailing dot takes the extension ("book." gives "book.pxl"), and a dot in a folder part does
    // not count.
    const Case cases[] = {
        // clang-format off
        {u"book", u"lu", u"book.lu"},   {u"book", u".pxl", u"book.pxl"}, {u"book.", u"pxl", u"book.pxl"},
        {u"book.xls", u"lu", u"book.xls"}, {u"my.folder\\book", u"lu", u"my.folder\\book.lu"}, {u"book", u"", u"book"},
        // clang-format on
    };
    for (const Case& c : cases) EXPECT_EQ(commdlg::WithDefaultExtension(c.name, c.ext), c.out);
    // The extension comes back without its dot and keeps its case. A dot in a folder name does not
    // count.
    EXPECT_EQ(commdlg::ExtensionOf(u"\\a.b\\c.Lu"), u"Lu");
    EXPECT_EQ(commdlg::ExtensionOf(u"\\a.b\\c"), u"");
}

TEST(FileBrowserTest, PlacesAreTheRootDocumentsAndTheCards) {
    device::ScopedTempDevice dev;
    device::AddCard(u"Storage Card");
    device::AddCard(u"SD Card");
    std::vector<std::u16string> places = commdlg::Places();
    // At least four places: the root, My Documents and the two cards just added.
    ASSERT_GE(places.size(), 4u);
    EXPECT_EQ(places[0], u"\\");
    EXPECT_EQ(places[1], u"\\My Documents");
    EXPECT_NE(std::find(places.begin(), places.end(), u"\\Storage Card"), places.end());
    EXPECT_NE(std::find(places.begin(), places.end(), u"\\SD Card"), places.end());
}

// The default device, whose "My Documents" is the user's own folder: the
// dialogs reach the user's home, Documents, Downloads and Desktop, and a host
// path typed ("~/Documents/x.xlsx") names the same file through its mapped
// folder. A device of its own offers none of them.
TEST(FileBrowserTest, TheUsersFoldersAndTypedHostPaths) {
    device::ScopedTempDevice dev;
    // This second temporary device serves only as a scratch directory for the fake home folder.
    device::ScopedTempDevice home;  // a home folder of its own
    const std::filesystem::path homeDir = home.dir() / "anna";
    for (const char* folder : {"Documents/Handheld", "Downloads", "Desktop", ".config"})
        std::filesystem::create_directories(homeDir / folder);
    std::ofstream(homeDir / "Documents" / "x.xlsx") << "PK";
    // Gives the Downloads folder through the user-dirs file, because XDG_CONFIG_HOME is unset
    // below.
    std::ofstream(homeDir / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
    struct Env {
        const char* name;
        std::string before;
        bool had;
    } env[] = {{"HOME", "", false}, {"XDG_CONFIG_HOME", "", false}};
    for (Env& e : env)
        if (const char* v = std::getenv(e.name)) e.before = v, e.had = true;
    setenv("HOME", homeDir.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    device::SetRoot(dev.dir());

    // A device of its own: nothing offered.
    commdlg::OfferUserFolders();
    // Before My Documents is mapped into the home folder, no host folder is offered.
    EXPECT_TRUE(device::HostFolders().empty());
    // The default device's documents in the user's folder: all four offered.
    std::string error;
    // Maps the device's My Documents onto Documents/Handheld inside the fake home, which is the
    // case where the user's folders are offered.
    ASSERT_TRUE(device::MapFolder(u"My Documents", homeDir / "Documents" / "Handheld", &error)) << error;
    commdlg::OfferUserFolders();
    std::vector<std::u16string> places = commdlg::Places();
    for (const char16_t* place : {u"\\anna", u"\\Documents", u"\\Downloads", u"\\Desktop"})
        EXPECT_NE(std::find(places.begin(), places.end(), place), places.end()) << Utf16ToUtf8(place);
    EXPECT_TRUE(commdlg::IsFolder(u"\\Downloads"));

    struct Case {
        const char16_t* typed;
        std::optional<std::u16string> path;  // empty: refused with a reason
    } cases[] = {
        {u"~/Documents/x.xlsx", u"\\Documents\\x.xlsx"},
        {u"~/Downloads", u"\\Downloads"},
        {u"~/Documents/../Documents/x.xlsx", u""},  // climbing is refused
        {u"/../../x.lu", u""},
        {u"~/missing/x.xlsx", u""},
        {u"/My Documents/a.lu", std::nullopt},  // no such host folder: the device's path
        {u"\\My Documents\\a.lu", std::nullopt},
        {u"book.lu", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(commdlg::HostPathTyped(c.typed, &why), c.path) << Utf16ToUtf8(c.typed);
    }
    EXPECT_TRUE(commdlg::Exists(u"\\Documents\\x.xlsx"));
    // Puts back each variable exactly as it was found: reset if it existed, unset if it did not.
    for (const Env& e : env) {
        if (e.had) setenv(e.name, e.before.c_str(), 1);
        else unsetenv(e.name);
    }
    // Gives My Documents an empty host folder, replacing the mapping made earlier in this test.
    device::MapFolder(u"My Documents", {}, &error);
}

}  // namespace
