// Lumo on a real desktop: an X server of its own (Xvfb) with a window
// manager (openbox), driven as a person drives it with xdotool and read with
// xclip. The window resized and maximised lays Lumo out to its new size;
// a word typed and a click on another cell at once leave the word whole in
// its cell; a Copy is on the desktop's clipboard at once, as the cells show,
// one line feed a row. A few seconds each: the desktop tests of the suite.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/tests/xvfb.h"
#include "platform/gdi/surface.h"
#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "platform/user/clipboard.h"
#include "platform/user/user.h"
#include "sheetapp/tests/reference_picture.h"

namespace {

namespace fs = std::filesystem;

bool Installed(const char* tool) { return access(tool, X_OK) == 0; }

uint32_t Rgb(const gdi::Image& image, int x, int y);

// The desktop: Xvfb, openbox on it, and Lumo in a window at scale 1 whose
// screen starts at `size`.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"/usr/bin/openbox", "/usr/bin/xdotool", "/usr/bin/xclip", "/usr/bin/import",
                                 "/usr/bin/xmessage", "/usr/bin/xprop"})
            if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup --test)";
        int number = 0;
        xvfb_ = display::testing::StartXvfb(&number, "1600x1200");
        if (!xvfb_) GTEST_SKIP() << "Xvfb is not available";
        display_ = ":" + std::to_string(number);
        // The desktop libraries SDL loads keep memory for the life of the
        // process, which a sanitized Lumo's leak check would report at its end.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env_ = {{"DISPLAY", display_},
                {"SDL_VIDEODRIVER", std::string("x11")},
                {"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0"}};
        wm_ = std::make_unique<device::Child>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"}, "",
                                              device::ChildStderr::Discard, env_);
        // A window mapped while openbox is still taking the screen may never
        // be mapped, and SDL waits for that without end: Lumo starts once
        // openbox has announced itself on the root window.
        for (int i = 0; i < 300; ++i) {
            if (Tool({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") !=
                std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    void TearDown() override {
        if (lumo_) lumo_->Kill(SIGTERM);
        if (wm_) wm_->Kill(SIGTERM);
        if (xvfb_) xvfb_->Kill(SIGTERM);
    }

    // Starts Lumo (its screen `size`, or as it was kept when empty) and
    // waits until its main window is up on the device and on the desktop;
    // the desktop window's id.
    std::string StartLumo(const std::string& size) {
        std::vector<std::string> args{"--scale", "1"};
        if (!size.empty()) args.insert(args.end(), {"--screen", size});
        const device::ProgramRun run{.program = "Lumo",
                                     .device = dev_.dir(),
                                     .headless = false,
                                     .args = args,
                                     .env = env_,
                                     .stderrTo = device::ChildStderr::Output};
        lumo_ = std::make_unique<device::Child>(device::ProgramCommand(run), run.stdinPath, run.stderrTo, run.env);
        for (int i = 0; i < 600 && !FindWindowW(nullptr, u"Lumo"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        device::ChildResult found = Tool({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", "^Lumo$"});
        std::string id = found.out.substr(0, found.out.find('\n'));
        // The window manager has framed and placed it by now: what the test
        // asks of the window next is not undone by that.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return id;
    }

    // What Lumo said, for a test that found no window of it.
    std::string LumoSaid() {
        if (!lumo_) return "Lumo was not started";
        lumo_->Kill(SIGTERM);
        const device::ChildResult r = lumo_->Finish(std::chrono::seconds(10));
        lumo_.reset();
        return "Lumo ended with " + std::to_string(r.status) + ": " + r.out;
    }

    device::ChildResult Tool(const std::vector<std::string>& argv) {
        return device::Child(argv, "", device::ChildStderr::Discard, env_).Finish(std::chrono::seconds(60));
    }

    // The desktop window as the desktop shows it.
    gdi::Image Shot(const std::string& window, const std::string& name) {
        const fs::path file = dev_.dir() / (name + ".png");
        Tool({"/usr/bin/import", "-window", window, file.string()});
        gdi::Image image;
        DecodePngFile(file, &image);
        return image;
    }

    // The desktop window once Lumo has drawn its screen into it whole (the
    // taskbar's left end shows at the window's bottom), and once it has the
    // size asked for, where one is: a loaded machine's window manager and
    // Lumo may take seconds after a start or a resize.
    gdi::Image ShotWhenDrawn(const std::string& window, const std::string& name, int width = 0, int height = 0) {
        gdi::Image shot;
        for (int i = 0; i < 150; ++i) {
            shot = Shot(window, name);
            const bool sized = width == 0 || (shot.width == width && shot.height == height);
            if (sized && shot.height > 2 && Rgb(shot, 2, shot.height - 2) == 0x000080u &&
                Rgb(shot, shot.width - 2, shot.height - 2) == 0x000080u)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return shot;
    }

    // Waits until the device clipboard changed from `before` (Lumo took the
    // Copy in), then reads the desktop's clipboard once, 100 ms later.
    std::optional<std::string> CopiedText(uint64_t before) {
        for (int i = 0; i < 1200 && user::clipboard::Sequence() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (user::clipboard::Sequence() == before) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        device::ChildResult r = Tool({"/usr/bin/xclip", "-o", "-selection", "clipboard"});
        if (r.status != 0) return std::nullopt;
        return r.out;
    }

    device::ScopedTempDevice dev_;
    std::unique_ptr<device::Child> xvfb_, wm_, lumo_;
    std::string display_;
    std::vector<device::EnvSetting> env_;
};

uint32_t Rgb(const gdi::Image& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0xFFFFFFFF;
    return image.argb[size_t(y) * size_t(image.width) + size_t(x)] & 0xFFFFFF;
}

// The screen reaches the window's edges: the taskbar along its bottom to
// the right corner, the grid's column headers up to the scroll bar there.
void ExpectLaidOutTo(const gdi::Image& shot, int width, int height, const char* when) {
    ASSERT_EQ(shot.width, width) << when;
    ASSERT_EQ(shot.height, height) << when;
    EXPECT_EQ(Rgb(shot, width - 2, height - 2), 0x000080u) << when << ": the taskbar's right end";
    EXPECT_EQ(Rgb(shot, 2, height - 2), 0x000080u) << when << ": the taskbar's left end";
    // The header row, grey under the column letters, just left of the vertical scroll bar.
    EXPECT_NE(Rgb(shot, width - 20, 74), 0xFFFFFFu) << when << ": the column headers reach the right edge";
}

TEST_F(Desktop, TheWindowResizedOrMaximisedLaysLumoOutToItsSize) {
    const std::string window = StartLumo("240x320");
    ASSERT_FALSE(window.empty()) << LumoSaid();
    for (auto [width, height] : {std::pair{1280, 800}, std::pair{800, 480}}) {
        Tool({"/usr/bin/xdotool", "windowsize", "--sync", window, std::to_string(width), std::to_string(height)});
        ExpectLaidOutTo(ShotWhenDrawn(window, "resized", width, height), width, height, "resized");
    }
    // Maximised with a double click on the title bar, as openbox does it.
    const std::string where = Tool({"/usr/bin/xwininfo", "-id", window}).out;
    const size_t atX = where.find("Absolute upper-left X:"), atY = where.find("Absolute upper-left Y:");
    ASSERT_TRUE(atX != std::string::npos && atY != std::string::npos) << where;
    const int left = std::stoi(where.substr(atX + 22)), top = std::stoi(where.substr(atY + 22));
    Tool({"/usr/bin/xdotool", "mousemove", std::to_string(left + 100), std::to_string(top - 10), "click", "--repeat",
          "2", "1"});
    // openbox maximises it, in its own time on a loaded machine.
    gdi::Image maximised;
    for (int i = 0; i < 30 && maximised.width <= 1500; ++i) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        maximised = ShotWhenDrawn(window, "maximised");
    }
    EXPECT_GT(maximised.width, 1500);
    EXPECT_GT(maximised.height, 1000);
    ExpectLaidOutTo(maximised, maximised.width, maximised.height, "maximised");
}

// The size the screen had when Lumo ended is kept for it and is where its
// next start opens.
TEST_F(Desktop, TheScreensSizeIsKeptForTheNextStart) {
    std::string window = StartLumo("240x320");
    ASSERT_FALSE(window.empty()) << LumoSaid();
    Tool({"/usr/bin/xdotool", "windowsize", "--sync", window, "800", "480"});
    ExpectLaidOutTo(ShotWhenDrawn(window, "resized", 800, 480), 800, 480, "resized");
    Tool({"/usr/bin/xdotool", "key", "--window", window, "alt+F4"});  // openbox closes it
    ASSERT_EQ(lumo_->Finish(std::chrono::seconds(60)).status, 0);
    lumo_.reset();
    registry::CloseForTesting();
    const std::u16string key = u"Software\\Handheld Suite\\Desktop windows\\Lumo";
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, key, u"ScreenWidth"), 800u);
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, key, u"ScreenHeight"), 480u);
    registry::CloseForTesting();
    window = StartLumo("");
    ASSERT_FALSE(window.empty()) << LumoSaid();
    ExpectLaidOutTo(ShotWhenDrawn(window, "restored", 800, 480), 800, 480, "restored");
}

// A hundred words, each typed and followed at once (the last key and the
// click a millisecond apart) by a click on the next cell down: every word
// lands whole in its own cell. Then the column copied: the desktop has it
// at once, a word a line.
TEST_F(Desktop, AWordTypedAndAClickAtOnceKeepTheWordWholeAndCopyReachesTheDesktop) {
    const std::string window = StartLumo("640x1000");
    ASSERT_FALSE(window.empty()) << LumoSaid();
    constexpr int kWords = 100, kRowsShown = 50, kRowPitch = 17, kFirstRowY = 91;
    const int columnX[] = {57, 120, 183};  // A, B and, for the last click, C
    auto cell = [&](int i) {               // i counts down column A, then column B
        return std::pair{columnX[i / kRowsShown], kFirstRowY + kRowPitch * (i % kRowsShown)};
    };
    // Lumo takes input by now: a click on A1 and a Copy have come through.
    const uint64_t started = user::clipboard::Sequence();
    Tool({"/usr/bin/xdotool", "mousemove", "--window", window, std::to_string(columnX[0]), std::to_string(kFirstRowY),
          "click", "1", "key", "ctrl+c"});
    ASSERT_TRUE(CopiedText(started));
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    for (int i = 0; i < kWords; ++i) {
        argv.insert(argv.end(), {"key", "--delay", "1"});
        for (char c : "rent" + std::to_string(i)) argv.push_back(std::string(1, c));
        const auto [x, y] = cell(i + 1);
        argv.insert(argv.end(), {"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
    }
    const auto [firstX, firstY] = cell(0);
    const auto [lastX, lastY] = cell(2 * kRowsShown - 1);
    argv.insert(argv.end(), {"mousemove", "--window", window, std::to_string(firstX), std::to_string(firstY),
                             "mousedown", "1", "mousemove", "--window", window, std::to_string(lastX),
                             std::to_string(lastY), "mouseup", "1", "key", "ctrl+c"});
    const uint64_t before = user::clipboard::Sequence();
    Tool(argv);
    const std::optional<std::string> copied = CopiedText(before);
    ASSERT_TRUE(copied) << "no Copy reached the desktop";
    std::string want;
    for (int row = 0; row < kRowsShown; ++row)
        want += "rent" + std::to_string(row) + "\trent" + std::to_string(row + kRowsShown) + "\n";
    EXPECT_EQ(*copied, want);
}

// The click that brings Lumo to the front selects the cell it was aimed at.
TEST_F(Desktop, TheClickThatActivatesTheWindowAlsoSelectsItsCell) {
    const std::string window = StartLumo("640x480");
    ASSERT_FALSE(window.empty()) << LumoSaid();
    device::Child other({"/usr/bin/xmessage", "-geometry", "+0+0", "another program"}, "", device::ChildStderr::Discard,
                        env_);
    device::ChildResult found = Tool({"/usr/bin/xdotool", "search", "--sync", "--name", "^xmessage$"});
    const std::string otherWindow = found.out.substr(0, found.out.find('\n'));
    Tool({"/usr/bin/xdotool", "windowactivate", "--sync", otherWindow});
    // C3, clicked while the other program has the focus, then typed into.
    const uint64_t before = user::clipboard::Sequence();
    Tool({"/usr/bin/xdotool", "mousemove", "--window", window, "183", "125", "click", "1", "key", "--delay", "1", "x",
          "Return", "Up", "ctrl+c"});
    const std::optional<std::string> copied = CopiedText(before);
    other.Kill(SIGTERM);
    ASSERT_TRUE(copied);
    EXPECT_EQ(*copied, "x\n");
}

// Text another program copies while Lumo keeps the focus (a clipboard tool,
// a hot key) is what Lumo's next Paste takes, not what Lumo copied before.
TEST_F(Desktop, APasteTakesWhatAnotherProgramCopiedLast) {
    const std::string window = StartLumo("640x480");
    ASSERT_FALSE(window.empty()) << LumoSaid();
    // Lumo owns the desktop's clipboard: "lumo" typed into A1 and copied.
    const uint64_t started = user::clipboard::Sequence();
    Tool({"/usr/bin/xdotool", "mousemove", "--window", window, "57", "91", "click", "1", "key", "--delay", "1", "l",
          "u", "m", "o", "Return", "Up", "ctrl+c"});
    const std::optional<std::string> own = CopiedText(started);
    ASSERT_TRUE(own);
    ASSERT_EQ(*own, "lumo\n");
    // Another program takes the clipboard, and keeps it until someone else
    // copies.
    const fs::path text = dev_.dir() / "other.txt";
    std::ofstream(text) << "from another program";
    device::Child other({"/usr/bin/xclip", "-i", "-quiet", "-selection", "clipboard"}, text.string(),
                        device::ChildStderr::Discard, env_);
    for (int i = 0; i < 300; ++i) {
        if (Tool({"/usr/bin/xclip", "-o", "-selection", "clipboard"}).out == "from another program") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Pasted into B2 and copied from there: Lumo's Copy ends the other
    // program's hold, and the desktop then has what B2 shows.
    Tool({"/usr/bin/xdotool", "mousemove", "--window", window, "120", "108", "click", "1", "key", "ctrl+v", "key",
          "ctrl+c"});
    other.Finish(std::chrono::seconds(60));
    EXPECT_EQ(Tool({"/usr/bin/xclip", "-o", "-selection", "clipboard"}).out, "from another program\n");
}

// The desktop user's own device (no --device): the Open dialog reaches the
// user's folders, a typed ~/Downloads opens that folder, a file picked there
// opens (in the layout proposed), and a typed ~/Documents/x.xlsx opens too;
// both stay in the recent files by their host paths. Headless: no desktop
// needed.
TEST(UserFolders, TheOpenDialogReachesDownloadsAndOpensATypedHostPath) {
    device::ScopedTempDevice home;
    const fs::path documents = home.dir() / "Documents", downloads = home.dir() / "Downloads";
    fs::create_directories(documents);
    fs::create_directories(downloads);
    std::ofstream(downloads / "dl.csv") << "7,8\n";
    const std::vector<device::EnvSetting> env{{"DEVICE_ROOT", std::nullopt},
                                              {"HOME", home.dir().string()},
                                              {"XDG_DATA_HOME", (home.dir() / "data").string()},
                                              {"XDG_CONFIG_HOME", (home.dir() / "config").string()}};
    std::ofstream(home.dir() / "entries.txt") << "A1: 42\nA2: =A1*2\n";
    const device::ChildResult made = device::RunProgram({.program = "sheet-eval",
                                                         .headless = false,
                                                         .args = {"--save", (documents / "x.xlsx").string()},
                                                         .env = env,
                                                         .stdinPath = (home.dir() / "entries.txt").string()});
    ASSERT_EQ(made.status, 0) << made.out;
    // The name box lies at the dialog's bottom, above the type's.
    const std::string script =
        "command 102\n"
        "tap 140 257\n"
        "type ~/Downloads\n"
        "key Enter\n"
        "tap 140 257\n"
        "type dl.csv\n"
        "key Enter\n"
        "key Enter\n"  // the layout the Text File dialog proposes
        "command 102\n"
        "tap 140 257\n"
        "type ~/Documents/x.xlsx\n"
        "key Enter\n"
        "wait 200\n";
    device::ChildResult run = device::RunProgram({.program = "Lumo",
                                                  .script = script,
                                                  .shots = home.dir(),
                                                  .env = env,
                                                  .stderrTo = device::ChildStderr::Output});
    ASSERT_EQ(run.status, 0) << run.out;
    registry::CloseForTesting();
    device::SetRoot(home.dir() / "data" / "handheld-suite" / "device");
    auto recent = [](const char16_t* name) {
        return Utf16ToUtf8(registry::ReadString(HKEY_LOCAL_MACHINE, u"Software\\Orvane\\Lumo", name).value_or(u""));
    };
    EXPECT_EQ(recent(u"RecFile1"), (documents / "x.xlsx").string());
    EXPECT_EQ(recent(u"RecFile2"), (downloads / "dl.csv").string());
    registry::CloseForTesting();
}

}  // namespace
