// Reminders across the device's programs, run as processes the way a person
// runs them: one reminder due while two programs run shows in one of them
// only; one that fell due while nothing ran shows at the next start, in
// whichever program starts, and not again once dismissed; and on a desktop
// with a notification daemon (Xvfb, a session bus of the test's own and
// dunst) it reaches the desktop once. The screenshots are kept beside the
// build's binaries (screens/reminders) for a person to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "platform/base/text.h"
#include "platform/display/tests/xvfb.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "platform/reminders/reminder_record.h"
#include "platform/reminders/tests/task_fixture.h"

namespace {

namespace fs = std::filesystem;
using reminders::testing::Day;
using reminders::testing::FromStart;
using reminders::testing::Tasks;

// The box's header, as it lies above the taskbar with the input panel down,
// and above the panel while it is up.
constexpr POINT kBoxHeader{150, 180}, kBoxHeaderOverPanel{150, 100};
constexpr uint32_t kHeaderFill = 0xDEEBEB;
constexpr const char* kDismissTap = "tap 180 272";

// Sets (or, with null, takes away) environment variables while it lives.
class ScopedEnv {
public:
    ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (auto [name, value] : values) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            value ? setenv(name, value, 1) : unsetenv(name);
        }
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

bool ShowsTheBox(const fs::path& png, POINT header = kBoxHeader) {
    std::ifstream in(png, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    gdi::Image image;
    if (!gdi::DecodePng(bytes, &image) || image.width != 240 || image.height != 320) return false;
    return (image.argb[size_t(header.y) * 240 + size_t(header.x)] & 0xFFFFFF) == kHeaderFill;
}

class ReminderProgramsTest : public ::testing::Test {
protected:
    void TearDown() override { registry::CloseForTesting(); }

    device::ProgramRun Scripted(const std::string& program, const std::string& lines) const {
        return {.program = program, .device = dev_.dir(), .script = lines};
    }
    device::ChildResult Run(const std::string& program, const std::string& lines) {
        registry::CloseForTesting();
        return device::RunProgram(Scripted(program, lines));
    }
    fs::path Shot(const std::string& name) const { return dev_.dir() / name; }
    static std::string ShotLine(const std::string& name) { return "screenshot " + name + "\n"; }
    void Keep(const std::vector<std::string>& shots) {
        device::KeepScreenshots(dev_.dir(), "screens/reminders", shots);
    }

    device::ScopedTempDevice dev_;
    // No desktop notifications from these runs, whatever session the tests run in.
    ScopedEnv noBus_{{"DBUS_SESSION_BUS_ADDRESS", nullptr}, {"XDG_RUNTIME_DIR", nullptr}};
};

TEST_F(ReminderProgramsTest, TwoProgramsRunningAtItsTimeShowItInOneOfThem) {
    CEOID oid = 0;
    {
        Tasks tasks;
        oid = tasks.Add(u"Buy milk", FromStart(2), Day(2024, 1, 2));
    }
    registry::CloseForTesting();
    // Each runs past the reminder's time, then stays up while the other does.
    const std::string lines = "wait 1000\nwait 2000\n";
    device::Child agendo =
        device::StartProgram(Scripted("Agendo", lines + ShotLine("two-agendo.png") + "stay 120000\n"));
    device::Child numora =
        device::StartProgram(Scripted("Numora", lines + ShotLine("two-numora.png") + "stay 120000\n"));
    ASSERT_TRUE(agendo.WaitForLine("staying", std::chrono::seconds(120)));
    ASSERT_TRUE(numora.WaitForLine("staying", std::chrono::seconds(120)));
    const std::optional<reminders::Record> held = reminders::Read(oid);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->state, reminders::State::Shown);
    const pid_t owner = pid_t(held->owner >> 32);
    EXPECT_TRUE(owner == agendo.pid() || owner == numora.pid()) << owner;
    EXPECT_EQ(ShowsTheBox(Shot("two-agendo.png")), owner == agendo.pid());
    EXPECT_EQ(ShowsTheBox(Shot("two-numora.png")), owner == numora.pid());
    Keep({"two-agendo.png", "two-numora.png"});
}

TEST_F(ReminderProgramsTest, OneDueWhileNothingRanShowsAtTheNextStartUntilDismissed) {
    CEOID oid = 0;
    {
        Tasks tasks;
        // Set two seconds ahead of a time when no program ran: due at this start.
        oid = tasks.Add(u"Call the bank about the card", FromStart(-2), Day(2024, 1, 3));
    }
    device::ChildResult r = Run("Numora", "wait 10\n" + ShotLine("numora.png") + std::string(kDismissTap) +
                                              "\nwait 10\n" + ShotLine("numora-dismissed.png"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(ShowsTheBox(Shot("numora.png")));
    EXPECT_FALSE(ShowsTheBox(Shot("numora-dismissed.png")));
    EXPECT_EQ(reminders::Read(oid)->state, reminders::State::Dismissed);
    r = Run("Lumo", "wait 10\n" + ShotLine("lumo-after.png"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(ShowsTheBox(Shot("lumo-after.png")));
    Keep({"numora.png", "numora-dismissed.png", "lumo-after.png"});
}

TEST_F(ReminderProgramsTest, InAgendoItSpeaksRussianAndMakesRoomForTheInputPanel) {
    CEOID oid = 0;
    {
        Tasks tasks;
        oid = tasks.Add(u"Купить хлеб и молоко по дороге домой", FromStart(-60), Day(2024, 1, 2));
        tasks.Add(u"Позвонить маме", FromStart(-30));
    }
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, u"nls", u"UserLCID", nls::kRussian), ERROR_SUCCESS);
    // The panel's button on the taskbar, then Snooze where the box lies over the panel.
    const device::ChildResult r =
        Run("Agendo", "wait 10\n" + ShotLine("agendo-ru.png") + "tap 180 307\n" + ShotLine("agendo-ru-panel.png") +
                          "tap 60 192\n" + ShotLine("agendo-ru-snoozed.png"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(ShowsTheBox(Shot("agendo-ru.png")));
    EXPECT_TRUE(ShowsTheBox(Shot("agendo-ru-panel.png"), kBoxHeaderOverPanel));
    EXPECT_TRUE(ShowsTheBox(Shot("agendo-ru-snoozed.png"), kBoxHeaderOverPanel));  // the second one
    EXPECT_EQ(reminders::Read(oid)->state, reminders::State::Snoozed);
    Keep({"agendo-ru.png", "agendo-ru-panel.png", "agendo-ru-snoozed.png"});
}

// A desktop of the test's own: Xvfb, a session bus, and dunst printing what it
// is asked to show. A person's choice among a note's actions, `pick` (a
// button's label), is made in dunst's menu, which `dunstctl context` opens:
// the menu program dunst runs then takes the line of that label
// ("#Dismiss (Summary) [id,key]").
class Desktop {
public:
    bool Up(const std::string& pick = "Dismiss") {
        for (const char* tool :
             {"/usr/bin/dbus-daemon", "/usr/bin/dbus-monitor", "/usr/bin/dunst", "/usr/bin/dunstctl", "/bin/grep"})
            if (access(tool, X_OK) != 0) return false;
        if (config_.dir().empty()) return false;
        std::ofstream(config_.dir() / "dunstrc") << "[global]\n    dmenu = /bin/grep -m1 \"^#" << pick << " (\"\n";
        int number = 0;
        xvfb_ = display::testing::StartXvfb(&number);
        if (!xvfb_) return false;
        display_ = ":" + std::to_string(number);
        bus_ = std::make_unique<device::Child>(
            std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, "",
            device::ChildStderr::Discard);
        if (!bus_->ReadLine(&address_, std::chrono::seconds(60)) || address_.empty()) return false;
        env_ = std::make_unique<ScopedEnv>(std::initializer_list<std::pair<const char*, const char*>>{
            {"DISPLAY", display_.c_str()}, {"DBUS_SESSION_BUS_ADDRESS", address_.c_str()}});
        // The daemon is ready when the bus says it owns the notifications' name.
        device::Child monitor({"/usr/bin/dbus-monitor", "--session",
                               "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',"
                               "arg0='org.freedesktop.Notifications'"},
                              "", device::ChildStderr::Discard);
        std::string line;
        while (line.find("member=NameLost") == std::string::npos)
            if (!monitor.ReadLine(&line, std::chrono::seconds(60))) return false;
        dunst_ = std::make_unique<device::Child>(
            std::vector<std::string>{"/usr/bin/dunst", "-config", (config_.dir() / "dunstrc").string(), "-print"}, "",
            device::ChildStderr::Discard);
        while (line.find("\"org.freedesktop.Notifications\"") == std::string::npos)
            if (!monitor.ReadLine(&line, std::chrono::seconds(60))) return false;
        return true;
    }
    // Waits for the daemon to print a notification of that summary.
    bool Shown(const std::string& summary) {
        return dunst_->WaitForLine("\tsummary: '" + summary + "'", std::chrono::seconds(60));
    }
    // Waits for the daemon to print that line of the notification it shows.
    bool Printed(const std::string& line) { return dunst_->WaitForLine(line, std::chrono::seconds(60)); }
    // The person opens the menu of the notes' actions and takes `pick`'s.
    bool ChooseInTheMenu() { return device::RunChild({"/usr/bin/dunstctl", "context"}).status == 0; }
    // How many notes the daemon shows.
    std::string Displayed() {
        std::string out = device::RunChild({"/usr/bin/dunstctl", "count", "displayed"}).out;
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }
    // Ends the daemon; the summaries it printed.
    std::vector<std::string> Summaries() {
        ::kill(dunst_->pid(), SIGTERM);
        std::istringstream out(dunst_->Finish().out);
        std::vector<std::string> summaries;
        for (std::string line; std::getline(out, line);)
            if (line.rfind("\tsummary: ", 0) == 0) summaries.push_back(line);
        return summaries;
    }

private:
    std::unique_ptr<device::Child> xvfb_, bus_, dunst_;
    std::unique_ptr<ScopedEnv> env_;
    // dunst's configuration, in a folder of this desktop's own.
    struct Folder {
        Folder() {
            std::string name = (fs::temp_directory_path() / "desktop-XXXXXX").string();
            if (::mkdtemp(name.data())) path = name;
        }
        ~Folder() {
            std::error_code ec;
            if (!path.empty()) fs::remove_all(path, ec);
        }
        fs::path dir() const { return path; }
        fs::path path;
    } config_;
    std::string display_, address_;
};

TEST_F(ReminderProgramsTest, ItReachesTheDesktopOnceInARunningProgramAndAfterARestart) {
    {
        Tasks tasks;
        tasks.Add(u"Buy milk", FromStart(2), Day(2024, 1, 2));
    }
    Desktop desktop;
    if (!desktop.Up()) GTEST_SKIP() << "no Xvfb, dbus-daemon or dunst";
    device::ChildResult r = Run("Agendo", "wait 1000\n" + ShotLine("agendo-before.png") + "wait 1000\n" +
                                              ShotLine("agendo.png") + "wait 60000\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(ShowsTheBox(Shot("agendo-before.png")));
    EXPECT_TRUE(ShowsTheBox(Shot("agendo.png")));
    ASSERT_TRUE(desktop.Shown("Buy milk"));
    {
        Tasks tasks;
        tasks.Add(u"Water the plants", FromStart(-2));
    }
    r = Run("Numora", "wait 10\n");
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(desktop.Shown("Water the plants"));
    // "Buy milk" was left showing when Agendo ended: Numora shows it too, quietly.
    EXPECT_EQ(desktop.Summaries(),
              (std::vector<std::string>{"\tsummary: 'Buy milk'", "\tsummary: 'Water the plants'"}));
    Keep({"agendo-before.png", "agendo.png"});
}

// On the desktop the note carries the box's buttons and the tasks program's
// entry; a person's Snooze or Dismiss there leaves the reminder as the box's
// button would, and takes the note off the desktop.
TEST_F(ReminderProgramsTest, TheDesktopsSnoozeAndDismissDoWhatTheBoxsButtonsDo) {
    const struct {
        const char* pick;
        reminders::State state;
        const char* subject;
    } cases[] = {{"Snooze 5 min", reminders::State::Snoozed, "Renew the passport"},
                 {"Dismiss", reminders::State::Dismissed, "Book the flights"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pick);
        CEOID oid = 0;
        {
            Tasks tasks;
            oid = tasks.Add(Utf8ToUtf16(c.subject), FromStart(-2));
        }
        Desktop desktop;
        if (!desktop.Up(c.pick)) GTEST_SKIP() << "no Xvfb, dbus-daemon or dunst";
        registry::CloseForTesting();
        device::Child agendo = device::StartProgram(Scripted("Agendo", "wait 10\nstay 120000\n"));
        ASSERT_TRUE(agendo.WaitForLine("staying", std::chrono::seconds(120)));
        ASSERT_TRUE(desktop.Shown(c.subject));
        EXPECT_TRUE(desktop.Printed("\tdesktop_entry: 'handheld-suite-agendo'"));
        EXPECT_TRUE(desktop.Printed("\t\t\"snooze\": \"Snooze 5 min\""));
        EXPECT_TRUE(desktop.Printed("\t\t\"dismiss\": \"Dismiss\""));
        EXPECT_EQ(reminders::Read(oid)->state, reminders::State::Shown);
        ASSERT_TRUE(desktop.ChooseInTheMenu());
        // The program hears the choice on its own time: look until it acted.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limit &&
               (reminders::Read(oid)->state != c.state || desktop.Displayed() != "0"))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(reminders::Read(oid)->state, c.state);
        EXPECT_EQ(desktop.Displayed(), "0");
        if (c.state == reminders::State::Snoozed) {
            // Five minutes from the choice, which came after the reminder's time.
            const std::optional<reminders::Record> held = reminders::Read(oid);
            EXPECT_GE(held->until - held->time, 5 * 60 * 1000 * timeconv::kTicksPerMs);
        }
        agendo.Kill(SIGTERM);
        registry::CloseForTesting();
    }
}

}  // namespace
