// What the window benchmarks share: a host window on the device screen, and
// taking down what an iteration made without timing it.
#pragma once
#include <benchmark/benchmark.h>

#include "platform/display/harness.h"
#include "platform/user/screen.h"
#include "platform/user/user.h"

namespace bench {

// A shown top-level window of a class of its own, filling the screen above
// the taskbar, with every message it causes handled.
inline HWND HostWindow(display::TestHarness& harness, const char16_t* className, WNDPROC proc = DefWindowProcW) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    HWND host = CreateWindowExW(0, className, u"", WS_VISIBLE, 0, 0, screen::Width(),
                                screen::Height() - user::kTaskbarHeight, nullptr, nullptr, nullptr, nullptr);
    harness.PumpUntilIdle();
    return host;
}

// Destroys the window an iteration made, and what that causes, off the clock.
inline void DestroyUntimed(benchmark::State& state, display::TestHarness& harness, HWND window) {
    state.PauseTiming();
    DestroyWindow(window);
    harness.PumpUntilIdle();
    state.ResumeTiming();
}

}  // namespace bench
