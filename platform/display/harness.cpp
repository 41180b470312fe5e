/*
 * Runs a program's windows inside a test with no real display. The constructor resets the window
 * manager, puts the clock on a manual or fixed start, installs the test hooks and makes OnIdle the
 * idle source; the destructor undoes these. Each input method injects its event and then calls
 * PumpUntilIdle, which notes any WM_QUIT in quit_ and exitCode_. Advance moves the clock from
 * timer to timer, pumping after each move. WhenIdle queues steps that OnIdle runs, one each time a
 * loop the test does not drive has nothing left to do.
 */
#include "platform/display/harness.h"

#include "platform/display/script.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/user/screen.h"

namespace display {

TestHarness::TestHarness() {
    user::ResetForTests();
    // A test that set the clock keeps its time; otherwise the fixed start.
    fixedStart_ = !devclock::IsManual();
    if (fixedStart_) devclock::UseFixedStart();
    else devclock::UseManual(devclock::Now(), devclock::kFixedStartTicks);
    user::testhooks::Install();
    user::SetIdleSource(&TestHarness::OnIdle, this);
}

void TestHarness::WhenIdle(std::function<void()> step) { steps_.push_back(std::move(step)); }

bool TestHarness::OnIdle(void* context, bool mayWait) {
    auto* self = static_cast<TestHarness*>(context);
    // A polling loop is not idle, so steps run only where the loop would otherwise block.
    if (!mayWait) return false;
    if (self->steps_.empty()) {
        // A loop still waiting with nothing more to give it: end it.
        if (++self->idleWithoutSteps_ >= 20) {
            self->idleWithoutSteps_ = 0;
            PostQuitMessage(3);
            return true;
        }
        return false;
    }
    self->idleWithoutSteps_ = 0;
    std::function<void()> step = std::move(self->steps_.front());
    self->steps_.pop_front();
    step();
    return true;
}

TestHarness::~TestHarness() {
    user::ResetForTests();
    user::testhooks::Uninstall();
    devclock::UseReal();
    if (fixedStart_) devclock::SetZoneOffset(std::nullopt);
}

void TestHarness::Tap(int x, int y) {
    user::InjectPenDown(x, y);
    user::InjectPenUp(x, y);
    PumpUntilIdle();
}
void TestHarness::PenDown(int x, int y) {
    user::InjectPenDown(x, y);
    PumpUntilIdle();
}
void TestHarness::PenMove(int x, int y) {
    user::InjectPenMove(x, y);
    PumpUntilIdle();
}
void TestHarness::PenUp(int x, int y) {
    user::InjectPenUp(x, y);
    PumpUntilIdle();
}
void TestHarness::Drag(int x1, int y1, int x2, int y2, int steps) {
    display::Drag(x1, y1, x2, y2, steps);
    PumpUntilIdle();
}
bool TestHarness::Key(const std::string& name) {
    bool ok = PressKey(name);
    PumpUntilIdle();
    return ok;
}
void TestHarness::KeyDown(int vk) {
    user::InjectKey(vk, true);
    PumpUntilIdle();
}
void TestHarness::KeyUp(int vk) {
    user::InjectKey(vk, false);
    PumpUntilIdle();
}
void TestHarness::Type(const std::u16string& text) {
    TypeText(text);
    PumpUntilIdle();
}
bool TestHarness::Command(int id) {
    bool ok = SendCommand(id);
    PumpUntilIdle();
    return ok;
}
void TestHarness::Hold(int x, int y, DWORD ms) {
    user::InjectPenDown(x, y);
    // Advance pumps first, so the pen-down is handled before the clock moves, and any timer due
    // during the hold fires at its time.
    Advance(ms);
    PenUp(x, y);
}

bool TestHarness::Script(const std::string& line, std::string* error) {
    ScriptHold hold;
    ScriptResult r = RunScriptLine(line, error, &hold);
    // A hold line is finished here: the clock moves hold.ms and then the pen comes up at the held
    // point.
    if (r == ScriptResult::Hold) {
        Advance(hold.ms);
        PenUp(hold.x, hold.y);
        return true;
    }
    if (r == ScriptResult::Quit) {
        // The pump that follows handles the closing.
        CloseTopLevelWindows();
    }
    PumpUntilIdle();
    return r != ScriptResult::Error;
}

int TestHarness::PumpUntilIdle() {
    bool quit = false;
    int code = 0;
    int n = user::PumpPending(&quit, &code);
    user::RefreshShell();
    if (quit) {
        // quit_ is never cleared, so a later pump that finds no WM_QUIT still leaves Quit() true.
        quit_ = true;
        exitCode_ = code;
    }
    return n;
}

void TestHarness::Advance(DWORD ms) {
    PumpUntilIdle();
    while (ms > 0) {
        ULONGLONG due = user::MsUntilNextTimer();
        // With ms 500 and a timer due in 120, the step is 120 and 380 remain. A due of 0 still
        // steps 1, so the loop always ends.
        DWORD step = due < ms ? DWORD(std::max<ULONGLONG>(due, 1)) : ms;
        devclock::Advance(step);
        ms -= step;
        PumpUntilIdle();
    }
}

COLORREF TestHarness::Pixel(int x, int y) const { return screen::Pixel(x, y); }
bool TestHarness::Screenshot(const std::string& path) const { return screen::SavePng(path); }

void TestHarness::Answer(const std::string& kind, int value, const std::u16string& text) {
    user::testhooks::Answer(kind, value, text);
}
std::vector<user::testhooks::Call> TestHarness::Calls() const { return user::testhooks::Calls(); }

}  // namespace display
