// Large stores: Agendo with 10,000 and 100,000 tasks and Addrix with as many
// contacts, each started to its first painted list as a whole headless
// process (goal: 100,000 items in under 0.7 s; ten times the items should
// cost about ten times the time, not more).
// Run from a release build: build/release/bench/large_stores_bench.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "bench/seeded_device.h"
#include "bench/start_bench.h"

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

void BM_AgendoStart(benchmark::State& state) {
    bench::TimeStartToFirstScreen(state, "Agendo", Seeded(state.range(0)).root(), true);
}
BENCHMARK(BM_AgendoStart)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_AddrixStart(benchmark::State& state) {
    bench::TimeStartToFirstScreen(state, "Addrix", Seeded(state.range(0)).root(), true);
}
BENCHMARK(BM_AddrixStart)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
