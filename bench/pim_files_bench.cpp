// Contacts and tasks through files as whole processes, from start to exit:
// Addrix exporting 10,000 contacts to a .vcf and importing them on a fresh
// device, Agendo doing the same with 10,000 tasks and a .ics (goal: each
// under 1 s). Run from a release build: build/release/bench/pim_files_bench.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

#include "bench/whole_process.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCount = "10000";

// A device folder of the build seeded with 10,000 items of a kind, once.
const fs::path& SeededDevice(const char* kindFlag) {
    static std::map<std::string, fs::path> devices;
    fs::path& dir = devices[kindFlag];
    if (dir.empty()) {
        dir = bench::BenchOutputDir() / (std::string("pim-files") + kindFlag);
        fs::remove_all(dir);
        fs::create_directories(dir / "My Documents");
        bench::RunWholeProcess(
            {bench::SuiteProgram("store-seed").string(), "--device", dir.string(), kindFlag, kCount});
    }
    return dir;
}

// One program run with a file command, timed whole.
void Run(benchmark::State& state, const char* program, const fs::path& device, const std::string& command) {
    for (auto _ : state) {
        const bench::ProcessRun run = bench::RunWholeProcess(
            {bench::SuiteProgram(program).string(), "--device", device.string(), "--headless", "--", command});
        if (!run.ok) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(run.seconds);
    }
}

// A fresh device holding only the file to import.
fs::path FreshDeviceWith(const fs::path& file, const char* name) {
    const fs::path dir = bench::BenchOutputDir() / (std::string("pim-files-import-") + name);
    fs::remove_all(dir);
    fs::create_directories(dir / "My Documents");
    fs::copy_file(file, dir / "My Documents" / name);
    return dir;
}

void BM_ExportContacts10000(benchmark::State& state) {
    Run(state, "Addrix", SeededDevice("--contacts"), "--export \\My Documents\\all.vcf");
}
BENCHMARK(BM_ExportContacts10000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ImportContacts10000(benchmark::State& state) {
    const fs::path file = SeededDevice("--contacts") / "My Documents" / "all.vcf";
    if (!fs::exists(file)) Run(state, "Addrix", SeededDevice("--contacts"), "--export \\My Documents\\all.vcf");
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path device = FreshDeviceWith(file, "all.vcf");
        state.ResumeTiming();
        const bench::ProcessRun run =
            bench::RunWholeProcess({bench::SuiteProgram("Addrix").string(), "--device", device.string(), "--headless",
                                    "--", "--import \\My Documents\\all.vcf"});
        if (!run.ok) return state.SkipWithError("the import failed");
        state.SetIterationTime(run.seconds);
    }
}
BENCHMARK(BM_ImportContacts10000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ExportTasks10000(benchmark::State& state) {
    Run(state, "Agendo", SeededDevice("--tasks"), "--export \\My Documents\\all.ics");
}
BENCHMARK(BM_ExportTasks10000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ImportTasks10000(benchmark::State& state) {
    const fs::path file = SeededDevice("--tasks") / "My Documents" / "all.ics";
    if (!fs::exists(file)) Run(state, "Agendo", SeededDevice("--tasks"), "--export \\My Documents\\all.ics");
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path device = FreshDeviceWith(file, "all.ics");
        state.ResumeTiming();
        const bench::ProcessRun run =
            bench::RunWholeProcess({bench::SuiteProgram("Agendo").string(), "--device", device.string(), "--headless",
                                    "--", "--import \\My Documents\\all.ics"});
        if (!run.ok) return state.SkipWithError("the import failed");
        state.SetIterationTime(run.seconds);
    }
}
BENCHMARK(BM_ImportTasks10000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
