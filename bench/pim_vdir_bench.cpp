// pim-vdir as a whole process, from start to exit, over 10,000 items (5,000
// tasks and 5,000 contacts): a round with nothing changed (goal: under 1 s),
// and the first round, which writes every item's file. Run from a release
// build: build/release/bench/pim_vdir_bench.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/whole_process.h"

namespace {

namespace fs = std::filesystem;

// A device of the build seeded with 5,000 tasks and 5,000 contacts, once,
// copied afresh (with empty folders) for each first round.
const fs::path& Seeded() {
    static fs::path dir;
    if (dir.empty()) {
        dir = bench::BenchOutputDir() / "pim-vdir-seeded";
        fs::remove_all(dir);
        fs::create_directories(dir);
        bench::RunWholeProcess({bench::SuiteProgram("store-seed").string(), "--device", dir.string(), "--tasks", "5000",
                                "--contacts", "5000"});
    }
    return dir;
}

bench::ProcessRun Round(const fs::path& root) {
    return bench::RunWholeProcess({bench::SuiteProgram("pim-vdir").string(), "--device", (root / "device").string(),
                                   "--contacts", (root / "contacts").string(), "--calendar",
                                   (root / "calendar").string(), "--quiet"});
}

fs::path Fresh(const char* name) {
    const fs::path root = bench::BenchOutputDir() / name;
    fs::remove_all(root);
    fs::create_directories(root / "contacts");
    fs::create_directories(root / "calendar");
    fs::copy(Seeded(), root / "device", fs::copy_options::recursive);
    return root;
}

void BM_FirstRound10000(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path root = Fresh("pim-vdir-first");
        state.ResumeTiming();
        const bench::ProcessRun run = Round(root);
        if (!run.ok) return state.SkipWithError("the round failed");
        state.SetIterationTime(run.seconds);
    }
}
BENCHMARK(BM_FirstRound10000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_NothingChanged10000(benchmark::State& state) {
    const fs::path root = Fresh("pim-vdir-unchanged");
    if (!Round(root).ok) return state.SkipWithError("the first round failed");
    for (auto _ : state) {
        const bench::ProcessRun run = Round(root);
        if (!run.ok) return state.SkipWithError("the round failed");
        state.SetIterationTime(run.seconds);
    }
}
BENCHMARK(BM_NothingChanged10000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
