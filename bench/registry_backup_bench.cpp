// Benchmarks of the registry backup on a registry of 10,000 values (100 keys
// of 100 values of every common type): saving it (RegCopyFile), restoring it
// (RegRestoreFile: reading, checking and staging), and the soft reset that
// applies it. Run from a release build: build/release/bench/registry_backup_bench.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/base/error.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/registry_backup.h"
#include "platform/kernel/reset.h"
#include "platform/kernel/testing.h"

namespace {

constexpr char16_t kBackup[] = u"\\Flash Disk\\venreg.reg";

// Builds the stem followed by the decimal digits of i, each digit widened to one UTF-16 unit; for
// example Name(u"Key", 42) gives u"Key42".
std::u16string Name(const char16_t* stem, int i) {
    std::u16string s = stem;
    for (char c : std::to_string(i)) s += char16_t(c);
    return s;
}

// Writes 100 keys of 100 values each, 10,000 in all. The type cycles with v % 4 (values 0, 4, 8 …
// REG_SZ; 1, 5 … REG_DWORD), but the data is always the UTF-16 text without a terminator: key 3,
// value 7 stores "value text number 307", 21 units or 42 bytes, as REG_MULTI_SZ.
void FillRegistry() {
    const DWORD types[] = {REG_SZ, REG_DWORD, REG_BINARY, REG_MULTI_SZ};
    for (int k = 0; k < 100; ++k) {
        registry::Key key;
        key.Create(HKEY_LOCAL_MACHINE, u"Software\\Bench\\" + Name(u"Key", k));
        for (int v = 0; v < 100; ++v) {
            const std::u16string text = Name(u"value text number ", k * 100 + v);
            registry::Write(key.get(), Name(u"Value", v), types[v % 4], text.data(), text.size() * 2);
        }
    }
}

// Filling happens before the loop, so only the saves are timed, each one to the same path.
void BM_RegCopyFile(benchmark::State& state) {
    device::ScopedTempDevice dev;
    FillRegistry();
    for (auto _ : state)
        if (!RegCopyFile(kBackup)) state.SkipWithError("save failed");
    registry::CloseForTesting();
}
BENCHMARK(BM_RegCopyFile)->Unit(benchmark::kMillisecond);

void BM_RegRestoreFile(benchmark::State& state) {
    device::ScopedTempDevice dev;
    FillRegistry();
    // One untimed save gives every restore the same file to read.
    RegCopyFile(kBackup);
    for (auto _ : state)
        if (!RegRestoreFile(kBackup)) state.SkipWithError("restore failed");
    registry::CloseForTesting();
}
BENCHMARK(BM_RegRestoreFile)->Unit(benchmark::kMillisecond);

void BM_ApplyAtReset(benchmark::State& state) {
    device::ScopedTempDevice dev;
    FillRegistry();
    RegCopyFile(kBackup);
    for (auto _ : state) {
        // The restore is staged afresh before every reset, off the clock, so only the SoftReset
        // that applies it is measured.
        state.PauseTiming();
        RegRestoreFile(kBackup);
        state.ResumeTiming();
        device::SoftResetReport report;
        // A round fails if the reset errs or its report does not mark the backup as restored.
        if (device::SoftReset({}, &report) != ERROR_SUCCESS || !report.restored) state.SkipWithError("apply failed");
    }
    registry::CloseForTesting();
}
BENCHMARK(BM_ApplyAtReset)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
