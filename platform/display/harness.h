// The in-process test harness: a fresh window manager on a manual clock, with
// pen, key and text input, pumping until idle, clock control, the screen,
// and the test hooks that answer or record message boxes, file dialogs,
// launches, sounds and beeps.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/testhooks.h"
#include "platform/user/user.h"

namespace display {

// Typical use:
//   device::ScopedTempDevice device;
//   display::TestHarness t;
//   MyProgramInit();                 // registers classes, creates windows
//   t.PumpUntilIdle();
//   t.Tap(30, 40);
//   t.Key("Ctrl+S");
//   t.Answer("messagebox", IDYES);   // the next message box answers Yes
//   t.Advance(500);                  // timers due in that time fire in order
//   EXPECT_EQ(t.Pixel(10, 10), RGB(0, 0, 255));
class TestHarness {
public:
    // Starts from no windows and a white screen, with the clock standing at
    // devclock's fixed start (or where the test set it before) and the test
    // hooks installed.
    TestHarness();
    ~TestHarness();
    TestHarness(const TestHarness&) = delete;
    TestHarness& operator=(const TestHarness&) = delete;

    // Input (queued, then pumped).
    void Tap(int x, int y);
    void PenDown(int x, int y);
    void PenMove(int x, int y);
    void PenUp(int x, int y);
    void Drag(int x1, int y1, int x2, int y2, int steps = 8);
    // The pen down, held still `ms` on the clock, and up: a tap and hold.
    void Hold(int x, int y, DWORD ms = 700);
    bool Key(const std::string& name);  // "Enter", "Ctrl+S", "App1"
    void KeyDown(int vk);
    void KeyUp(int vk);
    void Type(const std::u16string& text);
    bool Command(int id);
    // Runs one script line (see script.h); false with *error on failure.
    bool Script(const std::string& line, std::string* error = nullptr);

    // Steps for a loop the test does not run itself (a modal dialog's, a
    // pop-up menu's): each time that loop has nothing left to do, the next
    // step runs (input injected by a step is then handled by that loop).
    // When the steps are used up and the loop still waits, WM_QUIT ends it,
    // so a test whose dialog never closes fails instead of hanging.
    void WhenIdle(std::function<void()> step);
    // Steps not yet run.
    size_t IdleStepsLeft() const { return steps_.size(); }

    // Handles every pending message, paint and due timer; returns how many.
    // Stops at WM_QUIT, which Quit() then reports.
    int PumpUntilIdle();
    // Moves the clock on, firing every timer when it falls due.
    void Advance(DWORD ms);
    bool Quit() const { return quit_; }
    int ExitCode() const { return exitCode_; }

    COLORREF Pixel(int x, int y) const;
    bool Screenshot(const std::string& path) const;

    // Test hooks.
    void Answer(const std::string& kind, int value, const std::u16string& text = {});
    std::vector<user::testhooks::Call> Calls() const;

private:
    static bool OnIdle(void* self, bool mayWait);

    std::deque<std::function<void()>> steps_;
    int idleWithoutSteps_ = 0;
    bool quit_ = false;
    int exitCode_ = 0;
    bool fixedStart_ = false;  // the harness put the clock at its fixed start
};

}  // namespace display
