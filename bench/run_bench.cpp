// scripts/run Lumo --help on a built tree, as a whole process: what a person
// waits for between the command and the help text, scripts/run's own checks
// (a configured build, nothing to rebuild) included. Goal: under 1 s. It
// needs the user build (build/user) with Lumo in it, as `scripts/run Lumo`
// leaves it: without one it says so rather than build for minutes. One run
// before the timed ones brings a build that changed since up to date. Run
// from a release build: build/release/bench/run_bench.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/whole_process.h"

namespace {

namespace fs = std::filesystem;

void BM_ScriptsRunLumoHelp(benchmark::State& state) {
    const fs::path source = SUITE_SOURCE_DIR;
    if (!fs::exists(source / "build/user/bin/Lumo")) {
        state.SkipWithError("no user build of Lumo: run scripts/run Lumo --help once first");
        return;
    }
    const std::vector<std::string> command = {"/bin/bash", (source / "scripts/run").string(), "Lumo", "--help"};
    if (!bench::RunWholeProcess(command).ok) {
        state.SkipWithError("scripts/run Lumo --help failed");
        return;
    }
    bench::TimeWholeProcess(state, command);
}
BENCHMARK(BM_ScriptsRunLumoHelp)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
