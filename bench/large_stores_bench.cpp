// Large stores: Agendo with 10,000 and 100,000 tasks and Addrix with as many
// contacts, each started to its first painted list as a whole headless
// process (goal: 100,000 items in under 0.7 s; ten times the items should
// cost about ten times the time, not more). Each case gives the median of
// its runs, the largest peak and the median page faults, and the machine's
// load; pinned figures come from running the benchmark under taskset (the
// programs it starts inherit the processors).
// Run from a release build: build/release/bench/large_stores_bench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/seeded_device.h"
#include "bench/whole_process.h"
#include "platform/kernel/testing_program.h"

namespace {

// One seeded device per count, kept for the run.
const bench::SeededDevice& Seeded(long count) {
    static std::map<long, std::unique_ptr<bench::SeededDevice>> devices;
    auto& d = devices[count];
    if (!d) {
        const std::string n = std::to_string(count);
        d = std::make_unique<bench::SeededDevice>("large-stores-" + n,
                                                  std::vector<std::string>{"--tasks", n, "--contacts", n});
    }
    return *d;
}

// The program started headless on the seeded device with an empty script
// (the list is painted, then the run ends), once untimed, then timed.
void TimeStart(benchmark::State& state, const char* program) {
    const bench::SeededDevice& device = Seeded(state.range(0));
    const std::vector<std::string> command =
        device::ProgramCommand({.program = bench::SuiteProgram(program).string(),
                                .device = device.root(),
                                .script = "# nothing: the screen is painted, then the run ends\n",
                                .shots = device.root().parent_path()});
    if (!bench::RunWholeProcess(command).ok) {
        state.SkipWithError((std::string(program) + " failed").c_str());
        return;
    }
    std::vector<double> seconds, faults;
    double peak = 0;
    for (auto _ : state) {
        const bench::ProcessRun run = bench::RunWholeProcess(command);
        if (!run.ok) {
            state.SkipWithError((std::string(program) + " failed").c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        seconds.push_back(run.seconds);
        faults.push_back(double(run.minorFaults));
        peak = std::max(peak, run.peakMiB);
    }
    state.counters["median_ms"] = bench::Median(seconds) * 1000;
    state.counters["peak_MiB"] = peak;
    state.counters["page_faults"] = bench::Median(faults);
    state.counters["load"] = bench::LoadAverage();
}

void BM_AgendoStart(benchmark::State& state) { TimeStart(state, "Agendo"); }
BENCHMARK(BM_AgendoStart)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_AddrixStart(benchmark::State& state) { TimeStart(state, "Addrix"); }
BENCHMARK(BM_AddrixStart)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
