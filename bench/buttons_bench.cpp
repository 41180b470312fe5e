// Buttons from start to its first painted screen as a whole headless
// process, with 300 shortcuts in the program folders (goal: under 60 ms).
// Run from a release build: build/release/bench/buttons_bench.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel/shortcut_file.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"

namespace {

namespace fs = std::filesystem;

void BM_ButtonsStartWith300Shortcuts(benchmark::State& state) {
    const fs::path binary = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "Buttons";
    if (!fs::exists(binary)) {
        state.SkipWithError("Buttons is not built");
        return;
    }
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
            << shortcut_file::Contents(u"\\Windows\\Lumo.exe");
    }
    const fs::path script = device.dir() / "empty.txt";
    std::ofstream(script) << "# nothing: the screen is painted, then the run ends\n";
    const std::vector<std::string> command = {binary.string(), "--headless", "--device", root.string(), "--script",
                                              script.string()};
    if (device::RunChild(command).status != 0) {
        state.SkipWithError("Buttons failed");
        return;
    }
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        device::ChildResult r = device::RunChild(command);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (r.status != 0) {
            state.SkipWithError("Buttons failed");
            break;
        }
    }
}
BENCHMARK(BM_ButtonsStartWith300Shortcuts)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
