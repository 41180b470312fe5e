// Numora driven as a person would, through --script runs of the program on a
// fresh device: the first run ends with OFF (exit status 18) and the next
// start comes back in the mode and skin the first left. The screenshots
// land in the test's device folder; calculator/screens/ keeps the reference
// pictures made by the same scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "calculator/res/ids.h"
#include "calculator/view/parts/keypad_layout.h"
#include "calculator/view/parts/settings.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "platform/user/user.h"

namespace {

namespace fs = std::filesystem;

// Runs the program as a child process on the given device folder, with a script file from the
// source tree's calculator/scripts folder. The result carries the exit status and the child's
// output, which each check streams when it fails.
device::ChildResult RunScript(const device::ScopedTempDevice& dev, const char* name) {
    return device::RunProgram({.program = "Numora",
                               .device = dev.dir(),
                               .scriptFile = fs::path(SUITE_SOURCE_DIR) / "calculator/scripts" / name});
}

TEST(NumoraScripted, FirstRunAndRestart) {
    device::ScopedTempDevice dev;
    registry::CloseForTesting();
    const device::ChildResult first = RunScript(dev, "first-run.txt");
    // 18 is the code that the view's Off key passes to PostQuitMessage before it closes the view.
    EXPECT_EQ(first.status, 18) << first.out;
    auto setting = [](const char16_t* name) {
        return registry::ReadString(HKEY_LOCAL_MACHINE, kSettingsKey, name).value_or(u"<none>");
    };
    // These are the values the first script leaves behind; the check after the second run expects
    // the same RegFramNum, so the saved mode survives a start that ends without OFF.
    EXPECT_EQ(setting(u"RegFramNum"), u"1102");
    EXPECT_EQ(setting(u"RegSkin"), u"700");
    EXPECT_EQ(setting(u"RegPoint"), u"5");
    EXPECT_EQ(setting(u"RegResult"), u"5.000");
    // Each screenshot the first script takes must exist in the device folder; the name is streamed
    // when one is missing.
    for (const char* shot :
         {"start.png", "answer.png", "mode-menu.png", "engineering.png", "engineering-ch3.png", "engineering-panel.png",
          "army-engineering.png", "army-calculator.png", "metal-calculator.png", "metal-engineering.png",
          "bw-engineering.png", "bw-calculator.png", "rubber-calculator.png"})
        EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
    registry::CloseForTesting();

    const device::ChildResult second = RunScript(dev, "restart.txt");
    // The restart script ends with status 0, unlike the first run's OFF.
    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_TRUE(fs::exists(dev.dir() / "restart.png"));
    EXPECT_EQ(setting(u"RegFramNum"), u"1102");
    registry::CloseForTesting();
}

TEST(NumoraScripted, ProgramsNotationAndGraph) {
    device::ScopedTempDevice dev;
    registry::CloseForTesting();
    const device::ChildResult run = RunScript(dev, "programs-and-graph.txt");
    EXPECT_EQ(run.status, 0) << run.out;
    for (const char* shot :
         {"program-panel.png", "program-run.png", "make-subfunction.png", "load-subfunction.png", "notation-hex.png",
          "graph-mode.png", "graph.png", "graph-readout.png", "graph-zoomed.png", "graph-out.png", "error.png"})
        EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
    // 3 seconds after the error the screen is what it was before Enter.
    auto bytes = [&](const char* shot) {
        std::ifstream in(dev.dir() / shot, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_NE(bytes("error.png"), bytes("before-error.png"));
    // Without this check, two missing files would both read as empty and pass the equality below.
    EXPECT_FALSE(bytes("error-gone.png").empty());
    EXPECT_EQ(bytes("error-gone.png"), bytes("before-error.png"));
    EXPECT_TRUE(fs::exists(dev.dir() / "Program Files" / "Numora" / "count(n).txt"));
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kSettingsKey, u"RegResult").value_or(u""), u"255");
    registry::CloseForTesting();
}

TEST(NumoraScripted, UnitsCurrenciesAndEditors) {
    device::ScopedTempDevice dev;
    registry::CloseForTesting();
    const device::ChildResult run = RunScript(dev, "units-and-editors.txt");
    EXPECT_EQ(run.status, 0) << run.out;
    for (const char* shot :
         {"units-from-list.png", "units-inches.png", "units-temperature.png", "exchange.png", "constant-edit.png",
          "constant-inserted.png", "unit-edit-add.png", "unit-edit-applied.png", "units-after-edit.png"})
        EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
    std::ifstream in(dev.dir() / "Program Files" / "Numora" / "Data" / "UnitData.txt", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // "Fathom" as UTF-16LE bytes: each letter is followed by a zero byte, 6 letters make 12 bytes.
    // The explicit length keeps the embedded zeros, which the constructor from a plain C string
    // would stop at.
    const std::string fathom = std::string("F\0a\0t\0h\0o\0m\0", 12);
    EXPECT_NE(bytes.find(fathom), std::string::npos);
    registry::CloseForTesting();
}

// On a fresh device, 1 2 3 BS Enter on the keypad answers 12 in each mode
// whose answer is kept, with no tap into an edit first.
TEST(NumoraScripted, BackspaceFromTheStartInEveryMode) {
    // In the order of the comment above, the fourth tap is BS, and its key index depends on which
    // layout thirtyFive selects (33 in the 35-key layout, 23 otherwise); the fifth tap, index 3,
    // is Enter.
    struct {
        int command;  // 0: the mode of a fresh start
        bool thirtyFive;
        const char16_t* answer;
    } cases[] = {{0, false, u"12.000"},
                 {ID_MODE_ENGINEERING, true, u"12.000"},
                 {ID_MODE_UNITS, false, u"0.012"},
                 {ID_MODE_EXCHANGE, false, u"11.009"},
                 {ID_MODE_NOTATION, true, u"12"}};
    for (const auto& c : cases) {
        device::ScopedTempDevice dev;
        registry::CloseForTesting();
        // The view lies at (-1, 26) on the screen.
        auto tap = [&](int index) {
            // Taps the centre of the key, moved from view to screen coordinates. For example, a
            // key spanning x 0..48 and y 100..130 gives "tap 23 141": (0+48)/2 - 1 = 23 and
            // (100+130)/2 + 26 = 141.
            const RECT r = keypad::KeyRect(c.thirtyFive, index);
            return "tap " + std::to_string((r.left + r.right) / 2 - 1) + " " +
                   std::to_string((r.top + r.bottom) / 2 + 26) + "\n";
        };
        // Command 0 stands for the mode of a fresh start, so no command line is sent for it.
        std::string script = c.command ? "command " + std::to_string(c.command) + "\n" : "";
        script += tap(5) + tap(6) + tap(7) + tap(c.thirtyFive ? 33 : 23) + tap(3) + "quit\n";
        const device::ChildResult run =
            device::RunProgram({.program = "Numora", .device = dev.dir(), .script = script});
        EXPECT_EQ(run.status, 0) << run.out;
        // The expected answer differs per mode; the command id is streamed so a failure names the
        // case.
        EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kSettingsKey, u"RegResult").value_or(u""), c.answer)
            << c.command;
        registry::CloseForTesting();
    }
}

TEST(NumoraScripted, SecondStartBringsTheFirstForwardAndEnds) {
    device::ScopedTempDevice dev;
    user::ResetForTests();
    devclock::UseReal();
    device::Child first =
        device::StartProgram({.program = "Numora", .device = dev.dir(), .script = "stay 3000\nquit\n"});
    // The first has started once its frame is published.
    for (int i = 0; i < 500 && !FindWindowW(u"WCE_NUMORA", nullptr); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop polls up to 500 times 10 ms, about five seconds, for the first instance's window
    // class before asserting that it is there.
    ASSERT_NE(FindWindowW(u"WCE_NUMORA", nullptr), nullptr);
    // The second start gets no script: it must find the first, bring it forward and end with
    // status 0 on its own within 20 seconds.
    const device::ChildResult second =
        device::RunProgram({.program = "Numora", .device = dev.dir(), .timeout = std::chrono::seconds(20)});
    EXPECT_EQ(second.status, 0) << second.out;
    // The first instance must still end normally through its own script once the second is gone.
    EXPECT_EQ(first.Finish(std::chrono::seconds(30)).status, 0);
    registry::CloseForTesting();
}

}  // namespace
