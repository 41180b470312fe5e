// Addrix as a person uses it, in processes of its own: the scripted run on 40
// seeded contacts (its screenshots land in the test's device folder, the
// reference pictures are in tests/reference/), and a second start that
// hands its command line to the first and brings it forward.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/kernel/locale.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "platform/user/user.h"
#include "pim/contacts/record/categories.h"
#include "tools/store-seed/seed.h"

namespace addrix {
namespace {

namespace fs = std::filesystem;

// The script folder is resolved from the source tree, not the build tree.
const fs::path kScripts = fs::path(SUITE_SOURCE_DIR) / "pim/contacts/tests/scripts";

// A file that cannot be opened gives an empty string.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Its ASSERTs return only from this helper, so the calling test carries on after a failed seed and
// fails at its own checks.
void SeedFortyContacts() {
    std::vector<seed::Line> lines;
    std::string error;
    ASSERT_TRUE(seed::ParseFixture(ReadText(fs::path(SUITE_SOURCE_DIR) / "pim/contacts/tests/fixtures/contacts-40.txt"),
                                   &lines, &error))
        << error;
    ASSERT_EQ(lines.size(), 40u);
    ASSERT_TRUE(seed::Apply(lines, &error)) << error;
}

// Language 1033 and layout "3252" are set in the device registry before the child starts. The
// registry is closed in this process before the program runs.
TEST(AddrixScripted, FortyContactsDragHoldCopyDeleteKeysAndThePanel) {
    device::ScopedTempDevice dev;
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033), ERROR_SUCCESS);
    SeedFortyContacts();
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Info3", u"3252"), ERROR_SUCCESS);
    registry::CloseForTesting();
    const device::ChildResult run =
        device::RunProgram({.program = "Addrix", .device = dev.dir(), .scriptFile = kScripts / "forty-contacts.txt"});
    ASSERT_EQ(run.status, 0) << run.out;
    // A clean run prints only "started". Any other line in the output fails the check.
    EXPECT_EQ(run.out, "started\n");
    // ADDRIX_UPDATE_REFERENCES=1 makes these the reference pictures.
    const bool update = std::getenv("ADDRIX_UPDATE_REFERENCES") != nullptr;
    for (const char* shot : {"list.png", "file-menu.png", "dragged.png", "hold-menu.png", "copied.png",
                             "delete-question.png", "deleted.png", "keys-last-rows.png", "keys-round.png",
                             "panel-up.png", "panel-up-last.png", "panel-down.png"}) {
        EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
        // Only runs with ADDRIX_UPDATE_REFERENCES set copy the shots over the references.
        if (update)
            fs::copy_file(dev.dir() / shot, fs::path(SUITE_SOURCE_DIR) / "pim/contacts/tests/reference" / shot,
                          fs::copy_options::overwrite_existing);
    }

    // One copy of Abner Smith made, Isabel Costa deleted.
    const std::string dump = seed::Dump();
    // Each search restarts one character after the last hit, so overlapping matches are counted
    // too.
    auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = dump.find(text); at != std::string::npos; at = dump.find(text, at + 1)) ++n;
        return n;
    };
    // Two matches mean the copy exists, zero means the deletion happened, and 40 contacts in total
    // means one was added and one removed.
    EXPECT_EQ(count("FirstName=\"Abner\""), 2u);
    EXPECT_EQ(count("FirstName=\"Isabel\""), 0u);
    EXPECT_EQ(count("contact "), 40u);
    // Quit is no close from the list: the settings stay as they were.
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kContactKey, u"Info3"), u"3252");
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kContactKey, u"Contact_ALLCATEGORIES"), u"Persnal,Business,VIP");
    registry::CloseForTesting();
}

// The tour with the interface in Russian: the same taps, the same contacts.
TEST(AddrixScripted, TheTourInRussianMakesTheSameContact) {
    // Two fresh devices run the same tour, one in language 1033 (English) and one in 1049
    // (Russian). The stores must dump identically.
    std::string dumps[2];
    const DWORD languages[2] = {1033, 1049};
    for (int i = 0; i < 2; ++i) {
        device::ScopedTempDevice dev;
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", languages[i]), ERROR_SUCCESS);
        SeedFortyContacts();
        registry::CloseForTesting();
        const device::ChildResult tour =
            device::RunProgram({.program = "Addrix", .device = dev.dir(), .scriptFile = kScripts / "tour.txt"});
        ASSERT_EQ(tour.status, 0) << languages[i] << "\n" << tour.out;
        dumps[i] = seed::Dump();
        // Screenshots are kept in a folder named after the language id, so the two runs do not
        // overwrite each other.
        device::KeepScreenshots(dev.dir(), fs::path("pim/contacts/screens") / std::to_string(languages[i]));
        registry::CloseForTesting();
    }
    EXPECT_EQ(dumps[0], dumps[1]);
}

// The whole program on the 40 contacts: a new contact typed, saved and
// found again; search, tabs, layout, card, options; a restart keeps the
// options; the command line shows the new contact.
TEST(AddrixScripted, ANewContactTheBarsTheCardTheOptionsARestartAndTheCommandLine) {
    device::ScopedTempDevice dev;
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033), ERROR_SUCCESS);
    SeedFortyContacts();
    registry::CloseForTesting();
    // Every run reuses the same device, so each script starts from what the previous one left.
    auto run = [&](const char* script, std::vector<std::string> extra) {
        return device::RunProgram(
            {.program = "Addrix", .device = dev.dir(), .scriptFile = kScripts / script, .args = std::move(extra)});
    };
    const device::ChildResult tour = run("tour.txt", {});
    ASSERT_EQ(tour.status, 0) << tour.out;
    EXPECT_EQ(tour.out, "started\n");
    const device::ChildResult restart = run("restart.txt", {});
    ASSERT_EQ(restart.status, 0) << restart.out;
    // Everything after "--" is passed to the program as its command line.
    const device::ChildResult tel = run("tel.txt", {"--", "TEL,,5551234"});
    ASSERT_EQ(tel.status, 0) << tel.out;

    const bool update = std::getenv("ADDRIX_UPDATE_REFERENCES") != nullptr;
    // clang-format off
    for (const char* shot :
         {"list.png", "editor-new.png", "name-dialog.png", "editor-typed.png", "calendar.png", "picker.png",
          "picker-added.png", "picker-ticked.png", "editor-done.png", "save-question.png", "saved.png", "search.png",
          "tab-xyz.png", "tab-ab.png", "layout-menu.png", "layout-mobile.png", "card.png", "card-notes.png",
          "options.png", "options-changed.png", "options-panel-up.png", "list-after-options.png", "restarted.png",
          "tel-viewer.png"}) {
        EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
        // A missing shot fails the check above and is not copied.
        if (update && fs::exists(dev.dir() / shot))
            fs::copy_file(dev.dir() / shot, fs::path(SUITE_SOURCE_DIR) / "pim/contacts/tests/reference" / shot,
                          fs::copy_options::overwrite_existing);
    }
    // clang-format on

    const std::string dump = seed::Dump();
    EXPECT_NE(dump.find("contact FirstName=\"Мария\" LastName=\"김\" MobileTel=\"5551234\""), std::string::npos)
        << dump;
    EXPECT_NE(dump.find("Categories=\"Друзья\" Birthday=\"2023-12-20\""), std::string::npos) << dump;
    // The tour's options should leave tabs off, bold on, layout "3252" and country " Japan" with
    // its blank.
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kContactKey, u"Info1"), u"0");
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kContactKey, u"Info2"), u"1");
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kContactKey, u"Info3"), u"3252");
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kContactKey, u"Country"), u" Japan");
    const std::optional<std::u16string> all =
        registry::ReadString(HKEY_LOCAL_MACHINE, kContactKey, u"Contact_ALLCATEGORIES");
    ASSERT_TRUE(all);
    EXPECT_NE(all->find(u"Друзья"), std::u16string::npos);
    registry::CloseForTesting();
}

// Tools > Export All Contacts writes the 40 as vCards; importing the file
// back updates the same 40, and on an empty device it makes them anew.
TEST(AddrixScripted, ExportAllThenImportOnThisDeviceAndOnAnEmptyOne) {
    // The exported file is kept outside the block, because the device folder goes when dev leaves
    // scope.
    fs::path file;
    std::string seeded;
    {
        device::ScopedTempDevice dev;
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033), ERROR_SUCCESS);
        SeedFortyContacts();
        seeded = seed::Dump();
        registry::CloseForTesting();
        const device::ChildResult run = device::RunProgram(
            {.program = "Addrix", .device = dev.dir(), .scriptFile = kScripts / "export-import.txt"});
        ASSERT_EQ(run.status, 0) << run.out;
        for (const char* shot : {"export-dialog.png", "exported.png", "import-dialog.png", "imported.png"})
            EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
        const std::string vcf = ReadText(dev.dir() / "My Documents" / "contacts.vcf");
        size_t cards = 0;
        for (size_t at = vcf.find("BEGIN:VCARD"); at != std::string::npos; at = vcf.find("BEGIN:VCARD", at + 1))
            ++cards;
        EXPECT_EQ(cards, 40u);
        EXPECT_NE(vcf.find("Abner"), std::string::npos);
        // Importing the 40 onto themselves updates them, so the store dumps exactly as seeded.
        EXPECT_EQ(seed::Dump(), seeded);  // read back over themselves: no copies
        // The process id keeps the temporary file's name apart from that of another test process.
        file = fs::temp_directory_path() / ("addrix-export-" + std::to_string(::getpid()) + ".vcf");
        fs::copy_file(dev.dir() / "My Documents" / "contacts.vcf", file, fs::copy_options::overwrite_existing);
        registry::CloseForTesting();
    }
    // An empty device holds no contacts, so the import has to create all 40.
    device::ScopedTempDevice empty;
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033), ERROR_SUCCESS);
    registry::CloseForTesting();
    fs::create_directories(empty.dir() / "My Documents");
    fs::copy_file(file, empty.dir() / "My Documents" / "contacts.vcf");
    fs::remove(file);
    const device::ChildResult run =
        device::RunProgram({.program = "Addrix", .device = empty.dir(), .scriptFile = kScripts / "import.txt"});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string dump = seed::Dump();
    size_t contacts = 0;
    for (size_t at = dump.find("contact "); at != std::string::npos; at = dump.find("contact ", at + 1)) ++contacts;
    EXPECT_EQ(contacts, 40u) << dump;
    EXPECT_NE(dump.find("FirstName=\"Abner\""), std::string::npos) << dump;
    registry::CloseForTesting();
}

// The first instance stays up for 60 seconds. A second start with a command line must pass it on
// and exit without printing "started".
TEST(AddrixScripted, ASecondStartHandsItsCommandLineToTheFirstAndEnds) {
    device::ScopedTempDevice dev;
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033), ERROR_SUCCESS);
    {
        std::vector<seed::Line> lines;
        std::string error;
        ASSERT_TRUE(
            seed::ParseFixture("contact FirstName=Bob MobileTel=0101\n"
                               "contact FirstName=Ann PagerTel=\"(555) 123-4\"\n",
                               &lines, &error))
            << error;
        ASSERT_TRUE(seed::Apply(lines, &error)) << error;
    }
    device::Child first = device::StartProgram({.program = "Addrix", .device = dev.dir(), .script = "stay 60000\n"});
    ASSERT_TRUE(first.WaitForLine("started"));
    // Only the window class WCE_YORVO_CONTACT may exist. The frame found here must still be the
    // one present after the second start.
    HWND frame = FindWindowW(u"WCE_YORVO_CONTACT", nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(FindWindowW(u"YORVO_CONTACT", nullptr), nullptr);

    const device::ChildResult second =
        device::RunProgram({.program = "Addrix", .device = dev.dir(), .args = {"--", "TEL,,5551234"}});
    EXPECT_EQ(second.out, "");  // ended before a frame of its own
    EXPECT_EQ(FindWindowW(u"WCE_YORVO_CONTACT", nullptr), frame);
    EXPECT_EQ(GetForegroundWindow(), frame);

    // The first shows Ann in the viewer: a close goes back to the list and
    // the program runs on; a close from the list writes the settings and ends it.
    SendMessageW(frame, WM_CLOSE, 0, 0);
    // SendMessageW returns only after the close is handled. The window still exists because this
    // close only went back to the list.
    EXPECT_TRUE(IsWindow(frame));
    // The second close is posted rather than sent, because the frame is destroyed while handling
    // it. Finish then collects the exit status.
    PostMessageW(frame, WM_CLOSE, 0, 0);
    const device::ChildResult r = first.Finish();
    EXPECT_EQ(r.status, 0);
    registry::CloseForTesting();
    // The close from the list wrote its settings: tabs "1" and layout "3248".
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kContactKey, u"Info1"), u"1");
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kContactKey, u"Info3"), u"3248");
    registry::CloseForTesting();
}

// The paths a new user met going wrong, driven again (scripts/in-use.txt);
// the screenshots go to screens/in-use beside the build's binaries.
TEST(AddrixScripted, WhatANewUserMetGoesRight) {
    device::ScopedTempDevice dev;
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033), ERROR_SUCCESS);
    std::string error;
    ASSERT_TRUE(
        seed::ApplyFixture(ReadText(fs::path(SUITE_SOURCE_DIR) / "pim/contacts/tests/fixtures/in-use.txt"), &error))
        << error;
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Info3", u"3252"), ERROR_SUCCESS);
    // The user locale is set to nls::kEnglishUS in the registry before the run, together with the
    // layout setting.
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, u"nls", u"UserLCID", nls::kEnglishUS), ERROR_SUCCESS);
    registry::CloseForTesting();
    const device::ChildResult run =
        device::RunProgram({.program = "Addrix", .device = dev.dir(), .scriptFile = kScripts / "in-use.txt"});
    ASSERT_EQ(run.status, 0) << run.out;
    device::KeepScreenshots(dev.dir(), "pim/contacts/screens/in-use");
    const std::string dump = seed::Dump();
    const size_t bob = dump.find("FirstName=\"Bob\"");
    ASSERT_NE(bob, std::string::npos) << dump;
    // The check is limited to the seeded contact's own dump line, so fields of other contacts
    // cannot satisfy it. With no newline after that line, find returns npos and substr takes the
    // rest.
    const std::string line = dump.substr(bob, dump.find('\n', bob) - bob);
    EXPECT_NE(line.find("JobTitle=\"Boss\""), std::string::npos) << dump;
    EXPECT_NE(line.find("Birthday=\"2024-02-20\""), std::string::npos) << dump;
    EXPECT_EQ(dump.find("XYZ"), std::string::npos) << dump;
    registry::CloseForTesting();
}

}  // namespace
}  // namespace addrix
