// What the whole-process start benchmarks share: a suite program run
// headless with an empty script (the screen is painted, then the run ends),
// timed from start to exit.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/testing_program.h"

namespace bench {

// Times runs of the program `name` (built beside this benchmark) on the
// device folder `root`, with `args` after the options; the empty script goes
// beside it. `warmUp`: one untimed run first. `beforeEach` (optional) runs
// before every timed run, off the clock. `status`: the exit status a run ends
// with (a program without a window may report that it found nothing to do).
inline void TimeStartToFirstScreen(benchmark::State& state, const char* name, const std::filesystem::path& root,
                                   bool warmUp, const std::function<void()>& beforeEach = {},
                                   const std::vector<std::string>& args = {}, int status = 0) {
    namespace fs = std::filesystem;
    const fs::path binary = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / name;
    const std::string failed = std::string(name) + " failed";
    if (!fs::exists(binary)) {
        state.SkipWithError((std::string(name) + " is not built").c_str());
        return;
    }
    // Made once: the timed runs start the same command.
    const std::vector<std::string> command =
        device::ProgramCommand({.program = binary.string(),
                                .device = root,
                                .script = "# nothing: the screen is painted, then the run ends\n",
                                .shots = root.parent_path(),
                                .args = args});
    if (warmUp && device::RunChild(command).status != status) {
        state.SkipWithError(failed.c_str());
        return;
    }
    for (auto _ : state) {
        if (beforeEach) beforeEach();
        auto start = std::chrono::steady_clock::now();
        device::ChildResult r = device::RunChild(command);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (r.status != status) {
            state.SkipWithError(failed.c_str());
            break;
        }
    }
}

}  // namespace bench
