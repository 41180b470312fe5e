// Every program's start on an empty device, as a whole process: each run on
// a device folder made afresh, from the start to the first painted screen and
// out again (start_bench.h). Lexshift and Purgo have no window: they are
// timed from start to exit. Goal: under 50 ms each. The starts on a device of
// 10,000 tasks or contacts are in agendo_bench, addrix_bench and
// dayfold_bench. Run from a release build: build/release/bench/starts_bench.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/start_bench.h"
#include "platform/kernel/testing.h"

namespace {

namespace fs = std::filesystem;

// The fifteen programs, with the exit status of a run on an empty device.
constexpr struct {
    const char* name;
    int status;
} kPrograms[] = {
    {"Lumo", 0},     {"Agendo", 0},   {"Addrix", 0},    {"Dayfold", 0},  {"Vaultra", 0},
    {"Numora", 0},   {"Ovira", 0},    {"Beamery", 0},   {"Lexshift", 1}, {"Buttons", 0},
    {"Contrast", 0}, {"jobwatch", 0}, {"Chorelist", 0}, {"hivekeep", 0}, {"Purgo", 0},
};
// Lexshift finds no interface language set on an empty device, so there is
// nothing to switch to: it says so with status 1.

void StartOnAnEmptyDevice(benchmark::State& state, const char* program, int status) {
    device::ScopedTempDevice device;
    const fs::path root = device.dir() / "root";
    bench::TimeStartToFirstScreen(
        state, program, root, false, [&] { fs::remove_all(root); }, {}, status);
}

const bool registered = [] {
    for (const auto& program : kPrograms)
        benchmark::RegisterBenchmark((std::string("BM_StartOnAnEmptyDevice/") + program.name).c_str(),
                                     StartOnAnEmptyDevice, program.name, program.status)
            ->UseManualTime()
            ->Iterations(20)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
