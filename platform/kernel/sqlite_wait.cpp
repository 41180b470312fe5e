/*
 * Implements the busy handler that connections share, bounded by one process-wide timeout, and
 * reuses it for the retries of switching a file to WAL.
 */
#include "platform/kernel/sqlite_wait.h"

#include <atomic>
#include <thread>

namespace sqlite_wait {
namespace {
// Atomic, so Timeout and SetTimeout may run on any thread without a lock.
std::atomic<int64_t> g_timeoutMs{10000};
}  // namespace

int OnBusy(void* ctx, int count) {
    auto* st = static_cast<BusyState*>(ctx);
    auto now = std::chrono::steady_clock::now();
    // SQLite passes count 0 on the first call of each busy episode, which restarts the clock for
    // that episode.
    if (count == 0) st->start = now;
    // Returning 0 makes SQLite give up and report SQLITE_BUSY.
    if (now - st->start >= Timeout()) return 0;
    // The upper bound doubles from 100 microseconds at count 0 to 3200 at count 5 and then stays
    // at 4000; each pause is drawn uniformly from 50 up to it.
    int cap = count < 6 ? (100 << count) : 4000;  // microseconds
    std::uniform_int_distribution<int> pause(50, cap);
    std::this_thread::sleep_for(std::chrono::microseconds(pause(st->rng)));
    return 1;
}

void Install(sqlite3* db, BusyState* state, unsigned seed) {
    state->rng.seed(seed);
    sqlite3_busy_handler(db, OnBusy, state);
}

int EnableWal(sqlite3* db, BusyState* state) {
    int rc = SQLITE_OK;
    for (int count = 0;; ++count) {
        rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        // The masked comparison also catches extended busy codes; this loop supplies its own
        // count, so the wait's clock starts at the first retry.
        if ((rc & 0xFF) != SQLITE_BUSY || !OnBusy(state, count)) break;
    }
    return rc;
}

std::chrono::milliseconds Timeout() { return std::chrono::milliseconds(g_timeoutMs.load()); }

void SetTimeout(std::chrono::milliseconds timeout) { g_timeoutMs = timeout.count(); }

}  // namespace sqlite_wait
