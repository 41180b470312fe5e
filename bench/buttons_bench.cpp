// Buttons from start to its first painted screen as a whole headless
// process, with 300 shortcuts in the program folders (goal: under 60 ms).
// Run from a release build: build/release/bench/buttons_bench.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/start_bench.h"
#include "platform/kernel/shortcut.h"
#include "platform/kernel/testing.h"

namespace {

namespace fs = std::filesystem;

void BM_ButtonsStartWith300Shortcuts(benchmark::State& state) {
    device::ScopedTempDevice device;
    const fs::path root = device.dir() / "root";
    device::SetRoot(root);
    const char* folders[] = {"Windows/Programs", "Windows/Programs/Utility", "Windows/Programs/Orvo",
                             "Windows/Programs/Applications"};
    int made = 0;
    for (const fs::path& f : fs::recursive_directory_iterator(root / "Windows/Programs"))
        made += f.extension() == ".lnk";
    for (int i = 0; made < 300; ++i, ++made) {
        const fs::path folder = root / folders[i % 4];
        fs::create_directories(folder);
        std::ofstream(folder / ("Program " + std::to_string(i) + ".lnk"), std::ios::binary)
            << shortcut::QuotedContents(u"\\Windows\\Lumo.exe");
    }
    bench::TimeStartToFirstScreen(state, "Buttons", root, true);
}
BENCHMARK(BM_ButtonsStartWith300Shortcuts)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
