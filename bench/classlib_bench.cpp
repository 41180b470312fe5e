// Archives: storing and loading 10,000 pen strokes of 50 points each (a
// sidecar of about 4.3 MB) through a file in memory, so that what is timed
// is the archive's own work. The goal is under 20 ms for each direction.
#include <benchmark/benchmark.h>

#include "platform/classlib/lists.h"
#include "platform/classlib/memfile.h"
#include "platform/classlib/tests/sample_stroke.h"

namespace {

using sample::CStroke;

constexpr int kStrokes = 10000;
constexpr int kPoints = 50;

struct Strokes {
    CObList list{10};
    Strokes() {
        for (int i = 0; i < kStrokes; ++i) {
            auto* s = new CStroke(2, RGB(255, 0, 0));
            for (int p = 0; p < kPoints; ++p) s->m_points.Add(CPoint(i % 240 + p, i % 320 + p));
            list.AddTail(s);
        }
    }
    ~Strokes() { Clear(); }
    void Clear() {
        while (!list.IsEmpty()) delete list.RemoveHead();
    }
};

std::vector<uint8_t> Store(Strokes& strokes) {
    CMemFile file;
    CArchive ar(&file, CArchive::store, 4096);
    strokes.list.Serialize(ar);
    ar.Close();
    return file.Bytes();
}

void BM_ArchiveStoreStrokes(benchmark::State& state) {
    Strokes strokes;
    for (auto _ : state) benchmark::DoNotOptimize(Store(strokes));
}
BENCHMARK(BM_ArchiveStoreStrokes)->Unit(benchmark::kMillisecond);

void BM_ArchiveLoadStrokes(benchmark::State& state) {
    Strokes source;
    std::vector<uint8_t> bytes = Store(source);
    Strokes loaded;
    for (auto _ : state) {
        loaded.Clear();
        CMemFile file(bytes);
        CArchive ar(&file, CArchive::load, 4096);
        loaded.list.SerializeOf(ar, RUNTIME_CLASS(CStroke));
        benchmark::DoNotOptimize(loaded.list.GetCount());
    }
}
BENCHMARK(BM_ArchiveLoadStrokes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
