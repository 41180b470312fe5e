// Purgo as a whole process over a queue of 1,000 copies of 4 KB files
// (goal: under 300 ms). The queue and the sources are laid out again before
// each run, off the clock. Run from a release build: build/release/bench/purgo_bench.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/text.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"
#include "utilities/purgo/purgo.h"

namespace {

namespace fs = std::filesystem;

// The number of queued copies; the success check below looks for "copy 999.bin", the last index,
// so that name must change with this count.
constexpr int kEntries = 1000;

// Rebuilds the queue from nothing: the folder is wiped and refilled with kEntries sources of 4,096
// bytes, and each entry gets a registry subkey under the queue key named by its index, holding a
// copy operation, flags 0, and handheld source and destination paths. Entry 7, for one, copies
// "\My Documents\source 7.bin" to "\My Documents\copy 7.bin".
void LayOutQueue(const fs::path& root) {
    const fs::path docs = root / "My Documents";
    fs::remove_all(docs);
    fs::create_directories(docs);
    const std::string contents(4096, 'x');
    for (int i = 0; i < kEntries; ++i) {
        const std::string n = std::to_string(i);
        std::ofstream(docs / ("source " + n + ".bin"), std::ios::binary) << contents;
        const std::u16string item = std::u16string(purgo::kQueueKey) + u"\\" + Utf8ToUtf16(n);
        registry::WriteDword(HKEY_LOCAL_MACHINE, item, purgo::kOperationValue, purgo::kOpCopy);
        registry::WriteDword(HKEY_LOCAL_MACHINE, item, purgo::kFlagsValue, 0);
        registry::WriteString(HKEY_LOCAL_MACHINE, item, purgo::kSourceValue,
                              u"\\My Documents\\source " + Utf8ToUtf16(n) + u".bin");
        registry::WriteString(HKEY_LOCAL_MACHINE, item, purgo::kDestinationValue,
                              u"\\My Documents\\copy " + Utf8ToUtf16(n) + u".bin");
    }
    registry::CloseForTesting();  // Purgo reads what is stored
}

void BM_PurgoOver1000Copies(benchmark::State& state) {
    device::ScopedTempDevice device;
    // The binary is found from this executable's own location, two folders up and then bin, so
    // build/release/bench/purgo_bench looks for build/release/bin/Purgo.
    const fs::path binary = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "Purgo";
    if (!fs::exists(binary)) {
        state.SkipWithError("Purgo is not built");
        return;
    }
    const std::vector<std::string> command = {binary.string(), "--device", device.dir().string()};
    for (auto _ : state) {
        LayOutQueue(device.dir());
        // Only the child process is on the clock; laying out the queue above is left out because
        // the benchmark uses manual time.
        const auto start = std::chrono::steady_clock::now();
        const device::ChildResult r = device::RunChild(command);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // A run counts only if the child exits with status 0 and the last entry's copy exists; a
        // failure stops the loop rather than timing further runs.
        if (r.status != 0 || !fs::exists(device.dir() / "My Documents" / "copy 999.bin")) {
            state.SkipWithError("Purgo failed");
            break;
        }
    }
    registry::CloseForTesting();
}
BENCHMARK(BM_PurgoOver1000Copies)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
