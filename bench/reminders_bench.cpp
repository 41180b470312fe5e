// The reminder service's look over the task store after a program's first
// screen: every one of 10,000 tasks read for its reminder, on a device seeded
// by store-seed (every tenth task given a reminder; a quarter of the tasks are
// complete).
// Run from a release build: build/release/bench/reminders_bench.
#include <benchmark/benchmark.h>

#include "bench/seeded_device.h"
#include "platform/kernel/device.h"
#include "platform/reminders/task_reminders.h"
#include "platform/stores/poom_fields.h"

namespace {

// Gives every tenth task a reminder, through the record access.
void SetReminders(HANDLE db) {
    std::vector<stores::StoredRecord> records;
    uint64_t stamp = 0;
    DWORD error = 0;
    stores::ReadAllInOidOrder(db, &records, &stamp, &error);
    for (size_t i = 0; i < records.size(); i += 10) {
        stores::PropValue set, time;
        set.id = poom::PropOf(poom::kReminderSet);
        set.num = 1;
        time.id = poom::PropOf(poom::kReminderTime);
        time.real = 45700.5;  // 2025-02-13 12:00
        stores::WriteRecord(db, records[i].oid, {{set, false}, {time, false}}, false, &error);
    }
}

void BM_LookOverTenThousandTasks(benchmark::State& state) {
    static const bench::SeededDevice seeded("reminders-bench", {"--tasks", "10000"});
    device::SetRoot(seeded.root());
    HANDLE db = reminders::OpenTaskDatabase(nullptr);
    if (!db) {
        state.SkipWithError("no task database");
        return;
    }
    static const bool prepared = (SetReminders(db), true);
    (void)prepared;
    std::vector<reminders::TaskReminder> found;
    for (auto _ : state) {
        reminders::ReadAll(db, &found);
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["reminders"] = double(found.size());
    CloseHandle(db);
}
BENCHMARK(BM_LookOverTenThousandTasks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
