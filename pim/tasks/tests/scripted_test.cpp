// Agendo driven as a person would, through --script runs of the program on
// thirty seeded tasks, in the Russian and the English user locale: what the
// runs leave in the store, and their screenshots (copied beside the build's
// binaries, in screens/<locale>, for a person to look at; the pictures in
// tests/reference were checked that way).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kernel/locale.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing_child.h"
#include "platform/obex/peers.h"
#include "platform/obex/tests/obex_testing.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "pim/tasks/store/task_settings.h"
#include "tools/store-seed/seed.h"

namespace {

namespace fs = std::filesystem;

// Scripts and fixtures are read from under SUITE_SOURCE_DIR, the same place for every test below.
const fs::path kScripts = fs::path(SUITE_SOURCE_DIR) / "pim/tasks/tests/scripts";

// Reads the whole file into one string.
std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The parameter is a locale id, written both as the user locale and as the interface language
// before each run; Fixture is virtual so that EditorScriptTest can start from an empty store while
// sharing the rest.
class ScriptedTest : public ::testing::TestWithParam<int> {
protected:
    // The tasks the run starts with.
    virtual std::string Fixture() { return Read(kScripts / "tasks30.txt"); }
    void SetUp() override {
        std::string error;
        // The store is seeded first; a fixture that cannot be applied stops the test with the
        // error it reported.
        ASSERT_TRUE(seed::ApplyFixture(Fixture(), &error)) << error;
        ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, u"nls", u"UserLCID", DWORD(GetParam())), ERROR_SUCCESS);
        // The interface speaks the locale's language, whatever a fresh device chose.
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", DWORD(GetParam())), ERROR_SUCCESS);
    }
    void TearDown() override { registry::CloseForTesting(); }

    // Every run and every dump in this file follows a CloseForTesting call, here as in the free
    // tests below, so the program is not started while the test's registry is still open.
    device::ChildResult Run(const std::string& script) {
        registry::CloseForTesting();
        return device::RunProgram({.program = "Agendo", .device = dev.dir(), .scriptFile = kScripts / script});
    }
    // Each named shot must be in the device's directory after the run; they are then copied under
    // screens/<locale id>, so the two locales' pictures sit apart.
    void Keep(const std::vector<std::string>& shots) {
        for (const std::string& shot : shots) EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
        device::KeepScreenshots(dev.dir(), fs::path("pim/tasks/screens") / std::to_string(GetParam()), shots);
    }
    std::string Dump() {
        registry::CloseForTesting();
        return seed::Dump();
    }

    // A fresh device for each test; the runs leave their screenshots in its directory.
    device::ScopedTempDevice dev;
};

// agendo.txt must end with status 0 and print only "started"; a failed run shows its output.
TEST_P(ScriptedTest, TogglesFiltersCopiesAndDeletes) {
    const device::ChildResult r = Run("agendo.txt");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "started\n");
    Keep({"list.png", "toggled.png", "open.png", "done.png", "menu.png", "copied.png", "ask.png", "deleted.png",
          "panel.png"});
    const std::string dump = Dump();
    // Counts every occurrence in the whole dump, restarting one character past each match, so
    // "task " is counted wherever it appears, not only at the start of a line as TaskCount below
    // does.
    auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = dump.find(text); at != std::string::npos; at = dump.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("task "), 30u);  // one copied, one deleted
    // The copy shares its subject with the original, so that subject shows up twice; the deleted
    // task's subject appears nowhere.
    EXPECT_EQ(count("Subject=\"Plan the holidays\""), 2u);
    EXPECT_EQ(count("Subject=\"Book train tickets\""), 0u);
    const size_t mum = dump.find("Subject=\"Call mum\"");
    ASSERT_NE(mum, std::string::npos);
    // The substring runs from the subject to the end of its line, so Complete="1" must come after
    // the subject on that task's own line and not on a neighbour's.
    EXPECT_NE(dump.substr(mum, dump.find('\n', mum) - mum).find("Complete=\"1\""), std::string::npos);
}

TEST_P(ScriptedTest, ShowsTheDatesLine) {
    // The dates option is written after SetUp and before the run, so the program starts with the
    // dates line shown.
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, agendo::kTaskKey, u"TASK_OPTIONS", agendo::kOptionDates),
              ERROR_SUCCESS);
    const device::ChildResult r = Run("agendo-dates.txt");
    ASSERT_EQ(r.status, 0) << r.out;
    Keep({"dates.png", "dates-toggled.png", "dates-panel.png"});
    const std::string dump = Dump();
    const size_t mum = dump.find("Subject=\"Call mum\"");
    ASSERT_NE(mum, std::string::npos);
    EXPECT_NE(dump.substr(mum, dump.find('\n', mum) - mum).find("Complete=\"1\""), std::string::npos);
}

// The editor and the wizard, starting from an empty store.
class EditorScriptTest : public ScriptedTest {
protected:
    // An empty fixture leaves the store empty before the run.
    std::string Fixture() override { return {}; }
};

TEST_P(EditorScriptTest, MakesTasksThroughTheEditorAndTheWizard) {
    const device::ChildResult r = Run("agendo-editor.txt");
    ASSERT_EQ(r.status, 0) << r.out;
    Keep({"editor-new.png",      "editor-priority.png",    "editor-calendar.png",   "editor-time-panel.png",
          "editor-reminder.png", "editor-occurs.png",      "wizard-dates.png",      "wizard-dates-panel.png",
          "wizard-type.png",     "wizard-weekly.png",      "wizard-range-list.png", "wizard-range.png",
          "editor-weekly.png",   "editor-notes.png",       "list-three.png",        "card-reopened.png",
          "editor-reopened.png", "picker-from-editor.png", "picker-ticked.png",     "editor-with-category.png",
          "editor-removed.png",  "list-final.png"});
    const std::string dump = Dump();
    // An absent subject yields an empty string, so a missing task fails the expectations below
    // instead of calling substr at npos.
    auto line = [&dump](const std::string& subject) {
        const size_t at = dump.find("Subject=\"" + subject + "\"");
        return at == std::string::npos ? std::string() : dump.substr(at, dump.find('\n', at) - at);
    };
    const std::string bread = line("Купить хлеб");
    EXPECT_NE(bread.find("Importance=\"2\""), std::string::npos) << bread;
    EXPECT_NE(bread.find("ReminderSet=\"1\""), std::string::npos) << bread;
    // "T07:30" with its closing quote matches a value ending at 07:30, whatever day the script put
    // before it.
    EXPECT_NE(bread.find("T07:30\""), std::string::npos) << bread;
    EXPECT_NE(bread.find("Due=\"2024-01-1"), std::string::npos) << bread;  // a day picked in mid-January
    EXPECT_NE(line("Позвонить маме"), "");
    EXPECT_NE(line("Бассейн").find("Body=\"Взять полотенце\""), std::string::npos);
}

// Both suites run once in the Russian and once in the US English locale.
INSTANTIATE_TEST_SUITE_P(Locales, ScriptedTest, ::testing::Values(nls::kRussian, nls::kEnglishUS));
INSTANTIATE_TEST_SUITE_P(Locales, EditorScriptTest, ::testing::Values(nls::kRussian, nls::kEnglishUS));

}  // namespace

namespace {

// The same runs with the interface in English and in Russian (the locale
// Russian in both): the texts differ, what the person did and what the store
// holds do not.
TEST(ScriptedLanguages, TheEnglishRunsDoWhatTheRussianRunsDo) {
    // For each script two fresh devices run it with the Russian locale, the first with a Russian
    // and the second with an English interface; only agendo.txt is seeded with the thirty tasks,
    // and only the English run's screenshots are kept.
    for (const char* script : {"agendo.txt", "agendo-editor.txt"}) {
        std::string dumps[2];
        const DWORD languages[2] = {nls::kRussian, nls::kEnglishUS};
        for (int i = 0; i < 2; ++i) {
            device::ScopedTempDevice dev;
            std::string error;
            const std::string fixture = std::string(script) == "agendo.txt" ? Read(kScripts / "tasks30.txt") : "";
            ASSERT_TRUE(seed::ApplyFixture(fixture, &error)) << error;
            ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, u"nls", u"UserLCID", nls::kRussian), ERROR_SUCCESS);
            ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", languages[i]), ERROR_SUCCESS);
            registry::CloseForTesting();
            const device::ChildResult r =
                device::RunProgram({.program = "Agendo", .device = dev.dir(), .scriptFile = kScripts / script});
            ASSERT_EQ(r.status, 0) << script << " " << languages[i] << "\n" << r.out;
            dumps[i] = seed::Dump();
            registry::CloseForTesting();
            if (i == 1) device::KeepScreenshots(dev.dir(), fs::path("pim/tasks/screens/english-interface"));
        }
        // Without this check, two empty dumps would also compare equal and the test would prove
        // nothing.
        EXPECT_FALSE(dumps[0].empty()) << script;
        EXPECT_EQ(dumps[0], dumps[1]) << script;
    }
}

// Lines of a store dump that are tasks.
size_t TaskCount(const std::string& dump) {
    // rfind at position 0 tests only the start of each line, so a subject holding "task " is not
    // counted.
    std::istringstream lines(dump);
    size_t tasks = 0;
    for (std::string line; std::getline(lines, line);) tasks += line.rfind("task ", 0) == 0;
    return tasks;
}

// Tools > Export Tasks and Appointments writes the thirty tasks to tasks.ics; importing the
// file back updates the same thirty, and on an empty device it makes them anew.
TEST(ScriptedFiles, ExportThenImportOnThisDeviceAndOnAnEmptyOne) {
    // The exported text is kept outside the first device's scope; the first run exports and
    // imports on the seeded device, which must then still hold thirty tasks, not sixty.
    std::string ics;
    {
        device::ScopedTempDevice dev;
        std::string error;
        ASSERT_TRUE(seed::ApplyFixture(Read(kScripts / "tasks30.txt"), &error)) << error;
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033), ERROR_SUCCESS);
        registry::CloseForTesting();
        const device::ChildResult r = device::RunProgram(
            {.program = "Agendo", .device = dev.dir(), .scriptFile = kScripts / "export-import.txt"});
        ASSERT_EQ(r.status, 0) << r.out;
        for (const char* shot : {"export-dialog.png", "exported.png", "imported.png"})
            EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
        ics = Read(dev.dir() / "My Documents" / "tasks.ics");
        size_t todos = 0;
        // Each VTODO in the file counts once; thirty match the thirty seeded tasks.
        for (size_t at = ics.find("BEGIN:VTODO"); at != std::string::npos; at = ics.find("BEGIN:VTODO", at + 1))
            ++todos;
        EXPECT_EQ(todos, 30u);
        EXPECT_EQ(TaskCount(seed::Dump()), 30u);  // read back over themselves: no copies
        registry::CloseForTesting();
    }
    // A second, empty device gets the exported file in My Documents and only imports it; the
    // thirty tasks are made anew, and a Russian subject from the fixture comes through the round
    // trip.
    device::ScopedTempDevice empty;
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033), ERROR_SUCCESS);
    registry::CloseForTesting();
    fs::create_directories(empty.dir() / "My Documents");
    std::ofstream(empty.dir() / "My Documents" / "tasks.ics", std::ios::binary) << ics;
    const device::ChildResult r =
        device::RunProgram({.program = "Agendo", .device = empty.dir(), .scriptFile = kScripts / "import.txt"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string dump = seed::Dump();
    EXPECT_EQ(TaskCount(dump), 30u) << dump;
    EXPECT_NE(dump.find("Subject=\"Купить молоко\""), std::string::npos) << dump;
    registry::CloseForTesting();
}

// An iCalendar file of another program imported, then exported to a .vcs:
// the file is one vCalendar 1.0 calendar of both items, and the report says
// what it had no place for, in both languages.
TEST(ScriptedFiles, AVcsExportOfAnotherFormatsItemsIsVCalendarAndSaysWhatItLeftOut) {
    // Both interface languages are run; the file written holds a task with X-OTHER and an event
    // with ATTENDEE, the two properties the report later names as left out.
    for (const int lang : {1033, 1049}) {
        SCOPED_TRACE(lang);
        device::ScopedTempDevice dev;
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", DWORD(lang)), ERROR_SUCCESS);
        registry::CloseForTesting();
        fs::create_directories(dev.dir() / "My Documents");
        std::ofstream(dev.dir() / "My Documents" / "other.ics", std::ios::binary)
            << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:t-1\r\nSUMMARY:Call back\r\n"
               "X-OTHER:kept\r\nEND:VTODO\r\nBEGIN:VEVENT\r\nUID:e-1\r\nSUMMARY:Review\r\n"
               "DTSTART:20250305T090000\r\nDTEND:20250305T103000\r\nATTENDEE:mailto:ann@example.org\r\n"
               "END:VEVENT\r\nEND:VCALENDAR\r\n";
        const device::ChildResult r =
            device::RunProgram({.program = "Agendo", .device = dev.dir(), .scriptFile = kScripts / "export-vcs.txt"});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(fs::exists(dev.dir() / "exported-vcs.png"));
        device::KeepScreenshots(dev.dir(), "pim/tasks/screens/export-vcs/" + std::to_string(lang),
                                {"exported-vcs.png"});
        const std::string vcs = Read(dev.dir() / "My Documents" / "tasks.vcs");
        EXPECT_TRUE(vcs.starts_with("BEGIN:VCALENDAR\r\nVERSION:1.0\r\n")) << vcs;
        // The search starts at 1 to skip the calendar found at 0 by the check above, so any hit is
        // a second calendar.
        EXPECT_EQ(vcs.find("BEGIN:VCALENDAR", 1), std::string::npos) << vcs;
        EXPECT_NE(vcs.find("SUMMARY:Call back"), std::string::npos) << vcs;
        EXPECT_NE(vcs.find("SUMMARY:Review"), std::string::npos) << vcs;
        // The command line's export says it too.
        const device::ChildResult line = device::RunProgram(
            {.program = "Agendo", .device = dev.dir(), .args = {"--", "--export \\My Documents\\line.vcs"}});
        ASSERT_EQ(line.status, 0) << line.out;
        EXPECT_NE(line.out.find("2 written to \\My Documents\\line.vcs; properties left out: 2 (X-OTHER, ATTENDEE)"),
                  std::string::npos)
            << line.out;
        EXPECT_TRUE(Read(dev.dir() / "My Documents" / "line.vcs").starts_with("BEGIN:VCALENDAR\r\nVERSION:1.0\r\n"));
        registry::CloseForTesting();
    }
}

// Receive Beamed Items as a person sees it, in both languages: the question
// past a thousand items and the report file by file (screens/receive).
TEST(ScriptedReceive, TheQuestionAndTheReportOfABigBeam) {
    // Each language gets its own device with an inbox of 1200 contacts, a calendar with one task
    // and a .vcs with no END; after receive.txt the contacts file lies under Received and the
    // broken one there as .refused.
    for (DWORD language : {DWORD(1033), DWORD(1049)}) {
        device::ScopedTempDevice dev;
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", language), ERROR_SUCCESS);
        registry::CloseForTesting();
        const fs::path inbox = dev.dir() / "My Documents" / "Beamed";
        fs::create_directories(inbox);
        {
            std::ofstream cards(inbox / "contacts.vcf", std::ios::binary);
            for (int i = 0; i < 1200; ++i)
                cards << "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Person;" << i << "\r\nEND:VCARD\r\n";
        }
        std::ofstream(inbox / "plans.ics", std::ios::binary)
            << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nSUMMARY:Beamed task\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
        std::ofstream(inbox / "broken.vcs", std::ios::binary) << "BEGIN:VCALENDAR\r\nVERSION:1.0\r\n";
        const device::ChildResult r =
            device::RunProgram({.program = "Agendo", .device = dev.dir(), .scriptFile = kScripts / "receive.txt"});
        ASSERT_EQ(r.status, 0) << r.out;
        for (const char* shot : {"receive-ask.png", "receive-report.png"})
            EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
        device::KeepScreenshots(dev.dir(),
                                language == 1049 ? "pim/tasks/screens/receive/ru" : "pim/tasks/screens/receive/en");
        EXPECT_TRUE(fs::exists(inbox / "Received" / "contacts.vcf"));
        EXPECT_TRUE(fs::exists(inbox / "Received" / "broken.vcs.refused"));
        registry::CloseForTesting();
    }
}

// Tools > Send All via Infrared as a person sees it, in both languages: the
// task and the appointment reach the peer chosen in Beamery (a receiver on
// Debian's OBEX library), the appointment with its end and place; then, the
// peer gone, the failure names it (screens/send).
TEST(ScriptedSend, EveryTaskAndAppointmentGoesToThePeerChosen) {
    // The peer is a separate receiver program from the build's directory; without it the test is
    // skipped instead of failing.
    const std::string receiver = device::SuiteBinDir() + "/obex-test-receiver";
    if (!fs::exists(receiver)) GTEST_SKIP() << "no receiver on libopenobex2";
    for (DWORD language : {DWORD(1033), DWORD(1049)}) {
        device::ScopedTempDevice dev;
        std::string error;
        ASSERT_TRUE(
            seed::ApplyFixture("task Subject=\"Call the bank\"\n"
                               "appointment Subject=Dentist Start=2025-06-02T09:30 End=2025-06-02T10:15 "
                               "Location=Clinic\n",
                               &error))
            << error;
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", language), ERROR_SUCCESS);
        const uint16_t port = obex::testing::FreePort();
        const std::u16string key = std::u16string(obex::kPeersKey) + u"\\Desk";
        ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, key, u"Name", u"Desk"), ERROR_SUCCESS);
        ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, key, u"Address", u"127.0.0.1"), ERROR_SUCCESS);
        ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, key, u"Port", port), ERROR_SUCCESS);
        obex::ChoosePeer(u"Desk");
        registry::CloseForTesting();
        const fs::path desk = dev.dir() / "desk-side";
        fs::create_directories(desk);
        {
            // The program runs only after the receiver prints its ready line, so the send does not
            // meet an empty port; Finish then waits up to 30 seconds for the receiver to end with
            // status 0.
            device::Child peer({receiver, std::to_string(port), desk.string()});
            ASSERT_TRUE(peer.WaitForLine("ready " + std::to_string(port)));
            const device::ChildResult r =
                device::RunProgram({.program = "Agendo", .device = dev.dir(), .scriptFile = kScripts / "send.txt"});
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(peer.Finish(std::chrono::seconds(30)).status, 0);
        }
        const std::vector<std::string> names = obex::testing::Names(desk);
        // Each item reaches the peer as one file named after its subject with .vcs.
        ASSERT_EQ(names, (std::vector<std::string>{"Call the bank.vcs", "Dentist.vcs"}));
        const std::string event = Read(desk / "Dentist.vcs");
        for (const char* line : {"BEGIN:VEVENT", "DTSTART:20250602T093000", "DTEND:20250602T101500", "LOCATION:Clinic"})
            EXPECT_NE(event.find(line), std::string::npos) << line << "\n" << event;
        const std::string sub = language == 1049 ? "ru" : "en";
        device::KeepScreenshots(dev.dir(), "pim/tasks/screens/send/" + sub, {"send-menu.png", "send-report.png"});
        // Nobody listens there now: the report names the peer and the cause.
        registry::CloseForTesting();
        // The receiver has ended, so the same script now finds no listener at the port; the run
        // must still end with status 0, and its report shot is renamed so it is kept beside the
        // successful one.
        const device::ChildResult r =
            device::RunProgram({.program = "Agendo", .device = dev.dir(), .scriptFile = kScripts / "send.txt"});
        ASSERT_EQ(r.status, 0) << r.out;
        fs::rename(dev.dir() / "send-report.png", dev.dir() / "send-failed.png");
        device::KeepScreenshots(dev.dir(), "pim/tasks/screens/send/" + sub, {"send-failed.png"});
        registry::CloseForTesting();
    }
}

// Two tasks are seeded and close-while-asking.txt closes the program while its question is open;
// both tasks must still be in the store afterwards.
TEST(ScriptedClose, ACloseWhileTheQuestionIsOpenWaitsForItsAnswer) {
    device::ScopedTempDevice dev;
    std::string error;
    ASSERT_TRUE(seed::ApplyFixture("task Subject=Kept\ntask Subject=Also\n", &error)) << error;
    registry::CloseForTesting();
    const device::ChildResult r = device::RunProgram(
        {.program = "Agendo", .device = dev.dir(), .scriptFile = kScripts / "close-while-asking.txt"});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string dump = seed::Dump();
    EXPECT_NE(dump.find("Subject=\"Kept\""), std::string::npos);
    EXPECT_NE(dump.find("Subject=\"Also\""), std::string::npos);
    registry::CloseForTesting();
}

}  // namespace
