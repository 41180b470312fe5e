// Dayfold on a device of 10,000 tasks, 10,000 appointments and 1,000
// messages: start to first painted screen as a whole process (goal: under
// 100 ms), and one 4-second round of counts in this process (goal: under
// 25 ms). The device is seeded once per run. Run from a release build:
// build/release/bench/dayfold_bench.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/start_bench.h"
#include "pim/companions/dayfold/counters.h"
#include "pim/companions/dayfold/owner_info.h"
#include "platform/kernel/device.h"
#include "bench/seeded_device.h"

namespace {

namespace fs = std::filesystem;

const fs::path& SeededDevice() {
    static const bench::SeededDevice seeded("dayfold-bench",
                                            {"--tasks", "10000", "--appointments", "10000", "--messages", "1000"});
    return seeded.root();
}

void BM_DayfoldStartToFirstScreen(benchmark::State& state) {
    bench::TimeStartToFirstScreen(state, "Dayfold", SeededDevice(), true);
}
BENCHMARK(BM_DayfoldStartToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DayfoldOneRoundOfCounts(benchmark::State& state) {
    device::SetRoot(SeededDevice());
    dayfold::CPimCounter counter(nullptr);
    if (!counter.usable()) return state.SkipWithError("the object model did not open");
    for (auto _ : state) {
        counter.Count();
        dayfold::OwnerFields owner;
        dayfold::ReadOwner(&owner);
        dayfold::CMailCounter mail;
        mail.Count();
        benchmark::DoNotOptimize(mail.m_inbox);
    }
    state.counters["tasks"] = counter.m_tasks;
    state.counters["appointments"] = counter.m_appointments;
}
BENCHMARK(BM_DayfoldOneRoundOfCounts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
