// The reminder service's look over the task store after a program's first
// screen: every one of 10,000 tasks read for its reminder, on a device seeded
// by store-seed (every tenth task given a reminder; a quarter of the tasks are
// complete); and 20,000 reminders falling due at once, claimed for the
// device in the registry, together and one by one.
// Run from a release build: build/release/bench/reminders_bench.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include "bench/seeded_device.h"
#include "platform/kernel/device.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/reminders/reminder_record.h"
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

// 20,000 reminders due at once, none claimed yet (each iteration starts from
// an empty record key, off the clock): every one fires.
constexpr uint64_t kDueTime = 0x01DA3C0000000000ull;
constexpr CEOID kDueCount = 20000;

template <class ClaimFn>
void ClaimTwentyThousand(benchmark::State& state, ClaimFn claim) {
    device::ScopedTempDevice device;
    std::vector<reminders::Due> due;
    for (CEOID oid = 1; oid <= kDueCount; ++oid) due.push_back({oid, kDueTime});
    const uint64_t me = (uint64_t(getpid()) << 32) | 1;
    size_t fired = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, reminders::kRecordKey);
        state.ResumeTiming();
        fired = claim(due, me);
    }
    state.counters["fired"] = double(fired);
    registry::CloseForTesting();
}

void BM_ClaimTwentyThousandDue(benchmark::State& state) {
    ClaimTwentyThousand(state, [](const std::vector<reminders::Due>& due, uint64_t me) {
        size_t fired = 0;
        for (const reminders::Claimed& c : reminders::ClaimAll(due, kDueTime, me))
            fired += c.act == reminders::Act::Fire;
        return fired;
    });
}
BENCHMARK(BM_ClaimTwentyThousandDue)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same claimed one transaction each, as a program that claims each
// reminder on its own would.
void BM_ClaimTwentyThousandDueOneByOne(benchmark::State& state) {
    ClaimTwentyThousand(state, [](const std::vector<reminders::Due>& due, uint64_t me) {
        size_t fired = 0;
        for (const reminders::Due& d : due)
            fired += reminders::Claim(d.oid, d.time, kDueTime, me) == reminders::Act::Fire;
        return fired;
    });
}
BENCHMARK(BM_ClaimTwentyThousandDueOneByOne)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
