/*
 * Tests the display layer at several levels. ParseOptions is checked directly on argument vectors,
 * and headless scripted runs of display_test_program are judged by the program's printed state and
 * by pixels read back from its PNG screenshots. TestHarness drives windows inside the test
 * process. The SDL backend is exercised in child processes on an Xvfb server, each returning a
 * numbered code that its test translates in the failure message.
 */
#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/backend.h"
#include "platform/display/display.h"
#include "platform/display/harness.h"
#include "platform/display/tests/xvfb.h"
#include "platform/base/error.h"
#include "platform/kernel/device.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/process.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "platform/user/clipboard.h"
#include "platform/user/screen.h"
#include "platform/user/sound.h"

namespace {

namespace fs = std::filesystem;

// ParseOptions removes every option it knows, including --device with its separate value, and
// shifts what remains down in argv, so argc drops from 11 to 3 with the program's own "a.lu" and
// "b" kept in order.
TEST(DisplayOptions, ParsesAndLeavesTheProgramsArguments) {
    device::ScopedTempDevice dev;
    std::string devDir = dev.dir().string();
    std::vector<std::string> args = {"prog",         "--headless", "--scale=3", "a.lu", "--script", "s.txt",
                                     "--screenshot", "o.png",      "--device",  devDir, "b"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(args.size());
    display::Options o;
    std::string error;
    ASSERT_TRUE(display::ParseOptions(argc, argv.data(), &o, &error)) << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scale, 3);
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.screenshot, "o.png");
    ASSERT_EQ(argc, 3);
    EXPECT_STREQ(argv[1], "a.lu");
    EXPECT_STREQ(argv[2], "b");

    // Zero, a non-number, nine (beyond the 1 to 8 range) and --script with no value after it must
    // each make parsing fail.
    for (const char* bad : {"--scale=0", "--scale=x", "--scale=9", "--script"}) {
        std::string b = bad;
        char* v[] = {args[0].data(), b.data(), nullptr};
        // The count is set again on every pass because ParseOptions may change it.
        int n = 2;
        EXPECT_FALSE(display::ParseOptions(n, v, &o, &error)) << bad;
    }
}

// An argument vector over strings, as main gets it, for ParseOptions to edit.
struct Arguments {
    // The pointers are taken after the strings are moved in, so they point into the buffers this
    // object owns; a copy of an Arguments would still point into the first one's strings.
    explicit Arguments(std::vector<std::string> args) : strings(std::move(args)) {
        for (std::string& a : strings) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        count = int(strings.size());
    }
    bool Parse(display::Options* o, std::string* error) {
        return display::ParseOptions(count, pointers.data(), o, error);
    }
    std::vector<std::string> strings;
    std::vector<char*> pointers;
    int count = 0;
};

// What a program started by another is given: its device, the mark, and the
// command line after "--", which is a document however it is spelt.
TEST(DisplayOptions, ALaunchedProgramTakesItsCommandLineAsADocumentOnly) {
    device::ScopedTempDevice dev;
    const std::string root = device::Root().string();
    const std::string elsewhere = (dev.dir() / "elsewhere").string();
    const std::string line =
        "--screenshot=" + (dev.dir() / "out.png").string() + " --device=" + elsewhere + " --script s.txt";
    // Everything after "--" is one argument here, even though it is spelt like three options.
    Arguments launched({"prog", "--device", root, process::kLaunchedOption, "--", line});
    display::Options o;
    std::string error;
    ASSERT_TRUE(launched.Parse(&o, &error)) << error;
    EXPECT_TRUE(o.launched);
    EXPECT_TRUE(o.documentOnly);
    EXPECT_TRUE(o.screenshot.empty());
    EXPECT_TRUE(o.script.empty());
    // The --device inside that line must not move the device root.
    EXPECT_EQ(device::Root().string(), root);
    // Only the program name and the whole line remain.
    ASSERT_EQ(launched.count, 2);
    EXPECT_EQ(launched.pointers[1], line);
    // Separate words after "--" are no options either.
    Arguments words({"prog", "--", "--device=" + elsewhere, "--headless"});
    ASSERT_TRUE(words.Parse(&o, &error)) << error;
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(device::Root().string(), root);
    EXPECT_EQ(words.count, 3);
    // No device folder was ever made at the path given after "--".
    EXPECT_FALSE(std::filesystem::exists(elsewhere));

    // The test options are a person's: a started program refuses them.
    for (const char* option : {"--headless", "--scale=2", "--script=s.txt", "--screenshot=o.png"}) {
        // With the launched mark, every test-only option fails to parse, whether it stands alone
        // or carries a value.
        Arguments bad({"prog", process::kLaunchedOption, option});
        EXPECT_FALSE(bad.Parse(&o, &error)) << option;
    }
}

// --card DIR maps the storage card to a host folder; a --help run maps nothing.
TEST(DisplayOptions, CardMapsTheStorageCardToAHostFolder) {
    device::ScopedTempDevice dev;
    // mkdtemp replaces the trailing XXXXXX in place, which works because data() gives writable
    // characters.
    std::string made = (fs::temp_directory_path() / "card-XXXXXX").string();
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    display::Options o;
    std::string error;
    Arguments help({"prog", "--help", "--card", made});
    ASSERT_TRUE(help.Parse(&o, &error)) << error;
    // A --help run parses successfully but leaves no card folder set.
    EXPECT_TRUE(device::CardFolder().empty());
    Arguments card({"prog", "--card", made, "a.lu"});
    ASSERT_TRUE(card.Parse(&o, &error)) << error;
    // The card folder is stored in canonical form, so the comparison canonicalises the made path
    // too.
    EXPECT_EQ(device::CardFolder(), fs::canonical(made));
    ASSERT_EQ(card.count, 2);
    EXPECT_STREQ(card.pointers[1], "a.lu");
    // A --card with no folder after it is refused, and so is a card inside the device's own My
    // Documents.
    for (const std::string& bad : {std::string("--card"), "--card=" + (dev.dir() / "My Documents").string()}) {
        Arguments refused({"prog", bad});
        EXPECT_FALSE(refused.Parse(&o, &error)) << bad;
    }
    // The card is mapped to an empty path before its host folder is removed.
    EXPECT_TRUE(device::MapCard({}, &error));
    fs::remove_all(made);
}

// The test program run to its end; its output holds its standard error too.
device::ChildResult RunTestProgram(device::ProgramRun run) {
    // Every run here uses the same program, with its standard error merged into the output the
    // tests search.
    run.program = "display_test_program";
    run.stderrTo = device::ChildStderr::Output;
    return device::RunProgram(run);
}

uint32_t PngPixel(const std::string& file, int x, int y) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    // This value is returned when the PNG cannot be loaded, so any expected colour fails to match.
    uint32_t v = 0xDEADBEEF;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        auto* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        // Cairo stores each pixel as a native 32-bit word, so masking away the top byte leaves the
        // colour as 0xRRGGBB, the form the tests compare against.
        v = reinterpret_cast<uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
    }
    cairo_surface_destroy(s);
    return v;
}

// Returns every pixel row by row as 0xRRGGBB, or an empty vector when the file cannot be loaded.
std::vector<uint32_t> PngPixels(const std::string& file) {
    std::vector<uint32_t> out;
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        auto* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
                out.push_back(reinterpret_cast<uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
    }
    cairo_surface_destroy(s);
    return out;
}

// A scripted run shows the same screen whenever and wherever it runs: the
// taskbar's clock follows the layer's clock, which starts at a fixed time.
TEST(DisplayScript, HeadlessScreenshotsAreRepeatable) {
    device::ScopedTempDevice dev;
    std::vector<std::vector<uint32_t>> shots;
    // The same script runs under two time zones; equal screenshots show the shown clock ignores
    // the host's zone.
    for (const char* zone : {"UTC0", "JST-9"}) {
        fs::path shot = dev.dir() / (std::string(zone) + ".png");
        device::ChildResult r = RunTestProgram({.device = dev.dir(),
                                                .headless = false,
                                                .script = "tap 50 50\nwait 61000\nquit\n",
                                                .screenshot = shot,
                                                .env = {{"TZ", zone}}});
        EXPECT_EQ(r.status, 7) << r.out;
        shots.push_back(PngPixels(shot.string()));
    }
    // Checking the size first keeps the comparison below from passing on two empty vectors after
    // failed loads.
    ASSERT_EQ(shots[0].size(), size_t(240 * 320));
    EXPECT_TRUE(shots[0] == shots[1]);
}

TEST(DisplayScript, HeadlessRunGivesScreenshotAndState) {
    device::ScopedTempDevice dev;
    fs::path mid = dev.dir() / "mid.png", end = dev.dir() / "end.png";
    device::ChildResult r = RunTestProgram({.device = dev.dir(),
                                            .headless = false,
                                            .script = "# a scripted run\n"
                                                      "tap 50 50\n"
                                                      "wait 1200\n"
                                                      "key Right\n"
                                                      "key Right\n"
                                                      "key Down\n"
                                                      "key Enter\n"
                                                      "screenshot mid.png\n"
                                                      "type Hi there\n"
                                                      "drag 130 130 135 135\n"
                                                      "quit\n",
                                            .screenshot = end,
                                            .args = {"one", "two"}});
    // 7 is the exit status these runs of the test program are expected to end with.
    EXPECT_EQ(r.status, 7) << r.out;
    // Each checked line is state the test program prints: its arguments, the cells switched on,
    // the cursor, the typed text and the tick count.
    EXPECT_NE(r.out.find("args=one two\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("on= 1,1 2,1 3,3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("cursor=2,1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("typed=Hi there\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ticks=2\n"), std::string::npos) << r.out;
    // In the middle: cells 1,1 and 2,1 blue, the red cursor in 2,1, grid lines grey, beyond the grid white.
    EXPECT_EQ(PngPixel(mid.string(), 45, 45), 0x0000FFu);
    EXPECT_EQ(PngPixel(mid.string(), 85, 45), 0x0000FFu);
    EXPECT_EQ(PngPixel(mid.string(), 100, 60), 0xFF0000u);
    EXPECT_EQ(PngPixel(mid.string(), 40, 10), 0x808080u);
    // The mid screenshot is taken before the drag, so 130,130 is still white there.
    EXPECT_EQ(PngPixel(mid.string(), 100, 290), 0xFFFFFFu);
    EXPECT_EQ(PngPixel(mid.string(), 1, 300), 0x000080u);  // the taskbar below the work area
    EXPECT_EQ(PngPixel(mid.string(), 130, 130), 0xFFFFFFu);
    // At the end, as the program last showed it: the dragged-on cell too.
    EXPECT_EQ(PngPixel(end.string(), 130, 130), 0x0000FFu);
}

TEST(DisplayScript, HeadlessRunWithoutScriptEndsWhenIdle) {
    device::ScopedTempDevice dev;
    fs::path shot = dev.dir() / "idle.png";
    device::ChildResult r =
        RunTestProgram({.device = dev.dir(), .args = {"--screenshot=" + shot.string(), "\\My Documents\\a b.lu"}});
    EXPECT_EQ(r.status, 7) << r.out;
    // An argument holding backslashes and a space arrives as one argument, unchanged.
    EXPECT_NE(r.out.find("args=\\My Documents\\a b.lu\n"), std::string::npos) << r.out;  // one argument, as given
    EXPECT_EQ(PngPixel(shot.string(), 0, 100), 0x808080u);
    EXPECT_EQ(PngPixel(shot.string(), 100, 290), 0xFFFFFFu);
    EXPECT_EQ(PngPixel(shot.string(), 1, 310), 0x000080u);
    // An option error ends the run with status 2 and a message giving the allowed range.
    device::ChildResult bad = RunTestProgram({.args = {"--scale", "0"}});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find("--scale takes a number from 1 to 8"), std::string::npos) << bad.out;
}

// --screen gives a headless run a screen of that size; a script's screen
// line changes it as a resize of the desktop window does: the program's
// full-screen window follows, with the bar along the new bottom. A size no
// screen takes is refused before anything runs.
TEST(DisplayScript, ScreenTakesTheSizeAskedAndTheScriptsScreenLineChangesIt) {
    device::ScopedTempDevice dev;
    const fs::path wide = dev.dir() / "wide.png", turned = dev.dir() / "turned.png";
    device::ChildResult r = RunTestProgram({.device = dev.dir(),
                                            .headless = false,
                                            .script = "screenshot wide.png\nscreen 320x240\nscreenshot turned.png\n",
                                            .args = {"--screen", "800x480"}});
    EXPECT_EQ(r.status, 7) << r.out;
    // Reads both shots to check that each has the size that was asked for at its moment in the
    // script.
    cairo_surface_t* shots[] = {cairo_image_surface_create_from_png(wide.c_str()),
                                cairo_image_surface_create_from_png(turned.c_str())};
    EXPECT_EQ(cairo_image_surface_get_width(shots[0]), 800);
    EXPECT_EQ(cairo_image_surface_get_height(shots[0]), 480);
    EXPECT_EQ(cairo_image_surface_get_width(shots[1]), 320);
    EXPECT_EQ(cairo_image_surface_get_height(shots[1]), 240);
    for (cairo_surface_t* s : shots) cairo_surface_destroy(s);
    // The taskbar colour in the bottom-right corner shows the bar spans the full new width at its
    // new bottom.
    EXPECT_EQ(PngPixel(wide.string(), 798, 478), 0x000080u);  // the taskbar's right end
    EXPECT_EQ(PngPixel(turned.string(), 318, 238), 0x000080u);
    // Sizes that are too small, too large, missing a part or having an extra part are all refused.
    for (const char* size : {"100x100", "240x240", "5000x480", "800", "x480", "800x480x2"}) {
        device::ChildResult bad = RunTestProgram({.device = dev.dir() / "never", .args = {"--screen", size}});
        EXPECT_EQ(bad.status, 2) << size;
        EXPECT_NE(bad.out.find("--screen takes WxH"), std::string::npos) << size << ": " << bad.out;
        // The device folder is never created, so the size is checked before the device is set up.
        EXPECT_FALSE(fs::exists(dev.dir() / "never")) << size;
    }
}

// Asked for its usage, a program only prints it: no device folder is made,
// no process registered in one, and nothing runs.
TEST(DisplayScript, HelpListsTheOptionsAndDoesNothingElse) {
    device::ScopedTempDevice dev;
    // Both the long and the short help option must print the usage and end with status 0.
    for (const char* help : {"--help", "-h"}) {
        const std::filesystem::path fresh = dev.dir() / "fresh";
        device::ChildResult r = RunTestProgram({.device = fresh, .args = {help}});
        EXPECT_EQ(r.status, 0) << r.out;
        for (const char* option : {"--device=DIR", "--card=DIR", "--headless", "--scale=N", "--script=FILE",
                                   "--screenshot", "--version", "Exit status:"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option << "\n" << r.out;
        // The program's own state line never appears, so the program itself did not run.
        EXPECT_EQ(r.out.find("on="), std::string::npos) << r.out;  // the program itself never ran
        EXPECT_FALSE(std::filesystem::exists(fresh)) << help;
    }
}

TEST(DisplayScript, WithoutADisplayOrHeadlessTheProgramSaysHowToRunHeadless) {
    device::ScopedTempDevice dev;
    // A windowed run with no display in the environment must fail and name the headless options to
    // use instead.
    device::ChildResult r = RunTestProgram({.device = dev.dir(), .headless = false, .env = device::NoDisplay()});
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("no display found"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--headless --script FILE"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("on="), std::string::npos) << r.out;  // the program itself never ran
}

TEST(DisplayScript, BadLineEndsTheRunWithAnError) {
    device::ScopedTempDevice dev;
    device::ChildResult r =
        RunTestProgram({.device = dev.dir(), .headless = false, .script = "tap 1 1\nfly 2 3\ntap 50 50\n"});
    EXPECT_EQ(r.status, 2);
    // The error names the script line and the unknown command.
    EXPECT_NE(r.out.find("script line 2: unknown command \"fly\""), std::string::npos) << r.out;
    // Only the first tap ran; the tap after the bad line never did.
    EXPECT_NE(r.out.find("on= 0,0\n"), std::string::npos) << r.out;  // nothing after the bad line ran
    device::ChildResult missing =
        RunTestProgram({.device = dev.dir(), .headless = false, .args = {"--script", (dev.dir() / "none").string()}});
    // A script file that does not exist also ends the run with status 2.
    EXPECT_EQ(missing.status, 2);
}

LRESULT CALLBACK Recorder(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // One static log serves every window of the classes that use this procedure; it is taken from
    // the create parameters passed to CreateWindowExW.
    static std::vector<std::string>* log = nullptr;
    if (msg == WM_CREATE)
        log = static_cast<std::vector<std::string>*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    if (log && msg == WM_LBUTTONDOWN)
        log->push_back("down " + std::to_string(GET_X_LPARAM(l)) + "," + std::to_string(GET_Y_LPARAM(l)));
    if (log && msg == WM_TIMER) log->push_back("timer");
    if (log && msg == WM_CHAR) log->push_back(std::string("char ") + char(w));
    if (log && msg == WM_COMMAND) log->push_back("command " + std::to_string(LOWORD(w)));
    return DefWindowProcW(h, msg, w, l);
}

// Runs the harness in the test's own process: draw, tap, type, command, timers, and a recorded
// beep.
TEST(DisplayHarness, DrivesWindowsInProcess) {
    device::ScopedTempDevice dev;
    display::TestHarness t;
    WNDCLASSW wc{};
    wc.lpfnWndProc = Recorder;
    wc.hbrBackground = CreateSolidBrush(RGB(0, 128, 0));
    wc.lpszClassName = u"Rec";
    RegisterClassW(&wc);
    std::vector<std::string> log;
    HWND h = CreateWindowExW(0, u"Rec", u"", WS_VISIBLE, 20, 20, 100, 100, nullptr, nullptr, nullptr, &log);
    t.PumpUntilIdle();
    // The class brush paints the window green from its corner at 20,20, while 19,20 just outside
    // it is still the desktop's white.
    EXPECT_EQ(t.Pixel(20, 20), RGB(0, 128, 0));
    EXPECT_EQ(t.Pixel(19, 20), RGB(255, 255, 255));
    // A tap at 30,40 on the screen reaches the window at 10,20, its position relative to the
    // corner at 20,20.
    t.Tap(30, 40);
    t.Type(u"ok");
    t.Command(12);
    SetTimer(h, 1, 100, nullptr);
    // Advancing the clock 350 ms fires the 100 ms timer three times, at 100, 200 and 300 ms.
    t.Advance(350);
    EXPECT_EQ(log,
              (std::vector<std::string>{"down 10,20", "char o", "char k", "command 12", "timer", "timer", "timer"}));
    MessageBeep(0);
    // MessageBeep is recorded by the harness as a single call of kind beep.
    ASSERT_EQ(t.Calls().size(), 1u);
    EXPECT_EQ(t.Calls()[0].kind, "beep");
    std::string error;
    // A key line with a modifier the harness does not know is rejected.
    EXPECT_FALSE(t.Script("key Hyper+X", &error));
}

LRESULT CALLBACK PenLog(HWND h, UINT msg, WPARAM w, LPARAM l) {
    static std::vector<std::string>* log = nullptr;
    if (msg == WM_CREATE)
        log = static_cast<std::vector<std::string>*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    if (log && msg == WM_LBUTTONDOWN) log->push_back("down");
    if (log && msg == WM_LBUTTONUP) log->push_back("up");
    if (log && msg == WM_TIMER) log->push_back("timer");
    // Clearing the log when the window is destroyed keeps later messages from reaching a vector
    // that may be gone.
    if (msg == WM_DESTROY) log = nullptr;
    return DefWindowProcW(h, msg, w, l);
}

TEST(DisplayHarness, HoldKeepsThePenDownWhileTheClockMoves) {
    device::ScopedTempDevice dev;
    display::TestHarness t;
    WNDCLASSW wc{};
    wc.lpfnWndProc = PenLog;
    wc.lpszClassName = u"PenLog";
    RegisterClassW(&wc);
    std::vector<std::string> log;
    HWND h = CreateWindowExW(0, u"PenLog", u"", WS_VISIBLE, 0, 0, 240, 294, nullptr, nullptr, nullptr, &log);
    SetTimer(h, 1, 250, nullptr);
    // Holding the pen for 600 ms lets the 250 ms timer fire twice, at 250 and 500 ms, between the
    // down and the up.
    ASSERT_TRUE(t.Script("hold 20 30 600"));
    EXPECT_EQ(log, (std::vector<std::string>{"down", "timer", "timer", "up"}));
    std::string error;
    // A hold line needs at least X and Y; the time is optional.
    EXPECT_FALSE(t.Script("hold 20", &error));
    EXPECT_EQ(error, "hold takes X Y [MS]");
    DestroyWindow(h);
}

// The SDL part runs in a child process: the desktop libraries SDL loads keep
// memory for the life of a process, which the leak checker would blame on us.
int ClickReachesProgramAsTap() {
    device::ScopedTempDevice dev;
    display::TestHarness t;
    std::string error;
    // At scale 2 the 240x320 screen gives a 480x640 window, which is checked next.
    auto backend = display::OpenSdlBackend(2, &error);
    if (!backend) return 10;
    SDL_Window* window = SDL_GetWindowFromID(1);
    if (!window) return 11;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w != 480 || h != 640) return 12;
    WNDCLASSW wc{};
    wc.lpfnWndProc = Recorder;
    wc.lpszClassName = u"RecSdl";
    RegisterClassW(&wc);
    std::vector<std::string> log;
    CreateWindowExW(0, u"RecSdl", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, &log);
    t.PumpUntilIdle();
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = 100;
    e.button.y = 60;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    // Pushes the release right after the press, reusing the same event with its type and state
    // changed.
    SDL_PushEvent(&e);
    bool close = false;
    // Each pass lets the backend turn SDL events into input and then pumps the window messages,
    // stopping once the tap is logged.
    for (int i = 0; i < 50 && log.empty(); ++i) {
        backend->Poll(&close);
        t.PumpUntilIdle();
    }
    // The click at 100,60 in the window, divided by the scale of 2, reaches the program as a tap
    // at 50,30.
    if (log != std::vector<std::string>{"down 50,30"}) return 13;
    if (close) return 14;
    // Text copied on the device reaches the desktop's clipboard.
    user::clipboard::PutText(u"Ячейка A1");
    // The clipboard text reaches SDL only through polling, so the backend is polled many times
    // before reading it back.
    for (int i = 0; i < 100; ++i) backend->Poll(&close);
    char* desk = SDL_GetClipboardText();
    bool same = desk && std::string(desk) == "Ячейка A1";
    SDL_free(desk);
    if (!same) return 15;
    // A WAV file plays through the desktop's audio (here its silent driver).
    user::testhooks::Uninstall();
    // SDL's dummy audio driver is chosen so that sound can play without audio hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        std::vector<uint8_t> wav = {'R', 'I', 'F',  'F',  44, 0, 0, 0,    'W', 'A', 'V', 'E',  'f',
                                    'm', 't', ' ',  16,   0,  0, 0, 1,    0,   1,   0,   0x40, 0x1F,
                                    0,   0,   0x80, 0x3E, 0,  0, 2, 0,    16,  0,   'd', 'a',  't',
                                    'a', 8,   0,    0,    0,  0, 0, 0x10, 0,   0,   0,   0xF0, 0xFF};
        // The file is written to the device folder, which the program sees as the root path used
        // by PlaySoundW below.
        std::ofstream(dev.dir() / "beep.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    }
    if (!PlaySoundW(u"\\beep.wav", nullptr, SND_ASYNC | SND_FILENAME)) return 17;
    // A sound file that does not exist must make PlaySoundW fail.
    if (PlaySoundW(u"\\missing.wav", nullptr, SND_ASYNC | SND_FILENAME)) return 18;
    // A call with no sound name stops playback and must succeed.
    if (!PlaySoundW(nullptr, nullptr, 0)) return 19;
    // Closing the desktop window asks the program to close.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // The backend reports a closed desktop window through the close flag.
    for (int i = 0; i < 20 && !close; ++i) backend->Poll(&close);
    if (!close) return 16;
    return 0;
}

TEST(DisplaySdl, FittingScaleIsTheLargestThatFits) {
    struct Case {
        int width, height;
        const char* desktop;
        int scale;
    } cases[] = {
        {1280, 800, nullptr, 2}, {1280, 752, nullptr, 2}, {3840, 2160, nullptr, 6}, {1920, 1080, nullptr, 3},
        {200, 200, nullptr, 1},  {0, 0, nullptr, 1},      {3840, 2160, "2", 2},     {1280, 800, "4", 2},
        {1280, 800, "x", 2},     {1280, 800, "0", 2},     {1280, 800, "", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(display::FittingScale(c.width, c.height, c.desktop), c.scale)
            << c.width << "x" << c.height << " GDK_SCALE " << (c.desktop ? c.desktop : "unset");
}

// Without --scale the window takes the largest scale that fits and opens on
// the screen, title bar included.
int WindowFitsTheScreen() {
    // GDK_SCALE is cleared so that the backend's choice matches FittingScale given no desktop
    // scale.
    unsetenv("GDK_SCALE");
    device::ScopedTempDevice dev;
    display::TestHarness t;
    std::string error;
    // A requested scale of 0 lets the backend pick the scale itself.
    auto backend = display::OpenSdlBackend(0, &error);
    if (!backend) return 10;
    SDL_Window* window = SDL_GetWindowFromID(1);
    if (!window) return 11;
    SDL_Rect work{};
    if (SDL_GetDisplayUsableBounds(0, &work) != 0) return 12;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowPosition(window, &x, &y);
    // Both sides must be whole multiples of the 240x320 screen and use the same scale.
    if (w % 240 || w / 240 != h / 320 || h % 320) return 13;
    if (w / 240 != display::FittingScale(work.w, work.h, nullptr)) return 14;
    // Only the window's position and size are checked against the usable bounds of the display.
    if (x < work.x || y < work.y || x + w > work.x + work.w || y + h > work.y + work.h) return 15;
    return 0;
}

TEST(DisplaySdl, WindowFitsSmallAndLargeScreens) {
    // The same check runs on one Xvfb server of each size, each in its own child.
    for (const char* screen : {"1280x800", "3840x2160"}) {
        const int result = display::testing::RunUnderXvfb(WindowFitsTheScreen, screen);
        if (result == display::testing::kNoXvfb) GTEST_SKIP() << "Xvfb is not available";
        EXPECT_EQ(result, 0) << screen
                             << ": 10 no window, 11 no SDL window, 12 no work area, 13 not a whole scale, "
                                "14 not the fitting scale, 15 off the screen";
    }
}

TEST(DisplaySdl, WindowUnderXvfbTurnsAClickIntoATap) {
    const int result = display::testing::RunUnderXvfb(ClickReachesProgramAsTap);
    if (result == display::testing::kNoXvfb) GTEST_SKIP() << "Xvfb is not available";
    ASSERT_NE(result, display::testing::kChildDidNotEnd) << "the SDL run did not finish";
    EXPECT_EQ(result, 0) << "10 no window, 11 no SDL window, 12 wrong size, 13 no tap, 14 closed, "
                            "15 no desktop clipboard text, 16 no close";
}

}  // namespace

namespace {

TEST(ScriptButtons, PressedAndHeldButtonsStartTheirPrograms) {
    device::ScopedTempDevice dev;
    display::TestHarness t;
    // Two shell key entries map hardware buttons to programs, one for a press and one for a held
    // press.
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Shell\\Keys\\5BC2", u"",
                                    u"\\Windows\\Ovira.exe"),
              ERROR_SUCCESS);
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Shell\\Keys\\5BC7", u"",
                                    u"\\Windows\\Lumo.exe"),
              ERROR_SUCCESS);
    ASSERT_TRUE(t.Script("key App2"));
    // Key names are matched without regard to case, and held picks the second entry's program.
    ASSERT_TRUE(t.Script("key app2 held"));
    std::string error;
    // Only held is accepted as a key suffix, and only hardware buttons have a held form.
    EXPECT_FALSE(t.Script("key App2 long", &error));
    EXPECT_FALSE(t.Script("key A held", &error));
    std::vector<std::u16string> launched;
    for (const auto& c : t.Calls())
        if (c.kind == "launch") launched.push_back(c.text);
    // Exactly two launches were recorded, in press order: the pressed button's program, then the
    // held one's.
    EXPECT_EQ(launched, (std::vector<std::u16string>{u"\\Windows\\Ovira.exe", u"\\Windows\\Lumo.exe"}));
}

}  // namespace
