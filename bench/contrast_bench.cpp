// Benchmark of a Contrast slider drag over its 64 positions: for each, the
// work a move does (the trace line, the position stored in the registry and
// the hardware value handed to the kernel). Goal: under 20 ms for the drag.
// Run from a release build: build/release/bench/contrast_bench.
#include <benchmark/benchmark.h>

#include "platform/kernel/debug.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "utilities/contrast/contrast_setting.h"

namespace {

void BM_SliderDragOver64Positions(benchmark::State& state) {
    device::ScopedTempDevice dev;
    debugout::SetSink([](const std::u16string&) {});  // the trace is not what is measured
    contrast::LoadPosition();                         // the key and value exist, as after opening
    for (auto _ : state)
        for (int p = contrast::kMinPosition; p <= contrast::kMaxPosition; ++p)
            benchmark::DoNotOptimize(contrast::ApplyPosition(p));
    debugout::SetSink(nullptr);
    registry::CloseForTesting();
}
BENCHMARK(BM_SliderDragOver64Positions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
