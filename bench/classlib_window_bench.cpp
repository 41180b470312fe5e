// The class library's windows: the sample program from start to its first
// painted screen as a whole headless process (goal: under 40 ms), and
// 100,000 messages through a three-level message map (goal: under 20 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "bench/start_bench.h"
#include "bench/ui_bench.h"
#include "platform/classlib/wnd.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"

namespace {

namespace fs = std::filesystem;

void BM_SampleStartToFirstScreen(benchmark::State& state) {
    device::ScopedTempDevice device;
    bench::TimeStartToFirstScreen(state, "classlib-sample", device.dir() / "root", true);
}
BENCHMARK(BM_SampleStartToFirstScreen)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Three levels, each with a few entries, the message handled at the bottom
// one so that every lookup walks all three tables.
class CBase : public CWnd {
public:
    LRESULT OnHit(WPARAM, LPARAM) { return ++hits; }
    LRESULT OnOther(WPARAM, LPARAM) { return 0; }
    long hits = 0;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBase, CWnd)
    ON_MESSAGE(WM_USER + 1, OnOther)
    ON_MESSAGE(WM_USER + 2, OnOther)
    ON_MESSAGE(WM_USER + 50, OnHit)
END_MESSAGE_MAP()

class CMiddle : public CBase {
public:
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMiddle, CBase)
    ON_MESSAGE(WM_USER + 3, OnOther)
    ON_MESSAGE(WM_USER + 4, OnOther)
    ON_WM_PAINT()
END_MESSAGE_MAP()

class CTop : public CMiddle {
public:
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTop, CMiddle)
    ON_MESSAGE(WM_USER + 5, OnOther)
    ON_MESSAGE(WM_USER + 6, OnOther)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void BM_HundredThousandMessagesThroughThreeLevels(benchmark::State& state) {
    display::TestHarness harness;
    CTop w;
    w.CreateEx(0, nullptr, u"bench", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) w.SendMessage(WM_USER + 50, WPARAM(i), 0);
    }
    benchmark::DoNotOptimize(w.hits);
    w.DestroyWindow();
}
BENCHMARK(BM_HundredThousandMessagesThroughThreeLevels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
