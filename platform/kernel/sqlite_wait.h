// Waiting for another process's write to a shared SQLite file: the registry and
// the stores share one way of taking turns and one bound on the wait.
#pragma once
#include <sqlite3.h>

#include <chrono>
#include <random>

namespace sqlite_wait {

// One per connection: when this wait began, and the steps' randomness.
struct BusyState {
    std::chrono::steady_clock::time_point start;
    std::minstd_rand rng;
};

// sqlite3_busy_handler callback (ctx is a BusyState): waits in short random
// steps so many writers take turns quickly; gives up after Timeout().
int OnBusy(void* ctx, int count);

// Seeds the state and installs OnBusy on the connection.
void Install(sqlite3* db, BusyState* state, unsigned seed);

// Switches a file to WAL. A new file answers "busy" at once, without the busy
// handler, while another process is switching it or making its schema: this
// waits in the handler's steps and tries again. Returns the SQLite code.
int EnableWal(sqlite3* db, BusyState* state);

// How long one call waits for another process's write (default 10 seconds).
std::chrono::milliseconds Timeout();
void SetTimeout(std::chrono::milliseconds timeout);

}  // namespace sqlite_wait
