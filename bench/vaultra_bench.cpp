// Vaultra's copies: 10,000 records of 10 properties backed up to a new
// volume on the card, and restored from it (goal: each under 300 ms). The
// database is filled once, off the clock. Run from a release build:
// build/release/bench/vaultra_bench.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "pim/companions/vaultra/volume_copy.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/testing.h"
#include "platform/stores/dbapi.h"

namespace {

// Times backing up and restoring one object-store database with the vaultra volume copy functions.
// Each benchmark builds a Device, which sets up a temporary device with a card and fills the
// database before any timing starts. The backup case deletes the previous backup file between
// iterations, off the clock. The restore case makes one backup first and restores from it on every
// iteration. A failed set-up or copy skips the benchmark with an error.
constexpr int kRecords = 10'000;
constexpr char16_t kCard[] = u"Storage Card";
constexpr char16_t kDatabase[] = u"Bench";

// The object-store database kDatabase with kRecords records of ten properties.
bool FillDatabase() {
    CEGUID store{};
    CEDBASEINFO info{};
    info.dwFlags = CEDB_VALIDCREATE;
    std::u16string(kDatabase).copy(info.szDbaseName, CEDB_MAXDBASENAMELEN);
    CEOID oid = CeCreateDatabaseEx(&store, &info);
    // A zero oid means the create failed; mapping it to INVALID_HANDLE_VALUE lets one check cover
    // both the create and the open.
    HANDLE db = oid ? CeOpenDatabaseEx(&store, &oid, nullptr, 0, 0, nullptr) : INVALID_HANDLE_VALUE;
    if (db == INVALID_HANDLE_VALUE) return false;
    std::u16string text = u"a line of text of a record";
    bool ok = true;
    for (int i = 0; ok && i < kRecords; ++i) {
        CEPROPVAL props[10] = {};
        for (WORD p = 0; p < 10; ++p) {
            // Odd values of p (1, 3, 5, 7, 9) give text properties and even ones 32-bit integers;
            // in record 3, p = 4 holds 3*10+4 = 34.
            const bool isText = p % 2 == 1;
            props[p].propid = PROPID(WORD(p + 1), isText ? CEVT_LPWSTR : CEVT_I4);
            if (isText) props[p].val.lpwstr = text.data();
            else props[p].val.lVal = i * 10 + p;
        }
        ok = CeWriteRecordProps(db, 0, 10, props) != 0;
    }
    CloseHandle(db);
    return ok;
}

struct Device {
    device::ScopedTempDevice dir;
    // This runs after dir is built, because it is declared after it; && skips filling when the
    // card cannot be added.
    bool ok = device::AddCard(kCard) && FillDatabase();
};

void BM_VaultraBackup10000Records(benchmark::State& state) {
    Device device;
    if (!device.ok) return state.SkipWithError("the database could not be filled");
    const std::u16string path = vaultra::BackupPath(kCard);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(device.dir.dir() / "Storage Card" / "BackupStorage.qvs");
        state.ResumeTiming();
        if (!vaultra::BackupDatabase(kDatabase, path, kDatabase)) return state.SkipWithError("the backup failed");
    }
}
BENCHMARK(BM_VaultraBackup10000Records)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_VaultraRestore10000Records(benchmark::State& state) {
    Device device;
    const std::u16string path = vaultra::BackupPath(kCard);
    if (!device.ok || !vaultra::BackupDatabase(kDatabase, path, kDatabase))
        return state.SkipWithError("the backup could not be made");
    // Every iteration restores from the single backup made above.
    for (auto _ : state)
        if (!vaultra::RestoreDatabase(kDatabase, path, kDatabase)) return state.SkipWithError("the restore failed");
}
BENCHMARK(BM_VaultraRestore10000Records)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
