// The layer's clock. Every reading of the time in the platform layer goes
// through it: the tick count, the system (UTC) and local time, and later the
// timers and waits. By default it follows the host's clocks; a test can switch
// it to a manual clock, set it to any instant and move it forward, so that
// "now", "today" and elapsed times are exact and repeatable.
//
// Instants are FILETIME units: 100 nanoseconds since 1 January 1601 UTC.
// The tick count is milliseconds on a monotonic scale (host: since boot).
// Local time is the host's time zone unless a fixed offset is set.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/base/types.h"
#include "platform/kernel/timeconv.h"

namespace devclock {

// The current UTC instant.
uint64_t Now();
// The current tick count in milliseconds.
uint64_t Ticks();

// Freezes the clock at the given UTC instant. The tick count keeps its current
// value unless one is given. Both move only by Advance (and SetNow for the time).
void UseManual(uint64_t utc, std::optional<uint64_t> ticks = std::nullopt);
void UseManual(const SYSTEMTIME& utc, std::optional<uint64_t> ticks = std::nullopt);
// Back to the host's clocks (and no skew).
void UseReal();
bool IsManual();

// Moves the time and the tick count forward by ms (negative values are
// ignored). On the real clock it adds a skew, so time runs ahead by ms.
void Advance(int64_t ms);
// Sets the current UTC time without touching the tick count.
void SetNow(uint64_t utc);

// The clock of headless runs and the test harness: manual, standing at
// 1 January 2024, 9:00, with local time at UTC and the tick count at one day,
// so that what a run shows (the taskbar's clock, today's date) is the same
// whenever and wherever it runs.
void UseFixedStart();
constexpr SYSTEMTIME kFixedStart{2024, 1, 1, 1, 9, 0, 0, 0};  // a Monday
constexpr uint64_t kFixedStartTicks = 86'400'000;

// Local time zone: a fixed offset east of UTC in minutes, or the host's zone
// (with its daylight saving rules) when none is set.
void SetZoneOffset(std::optional<int> minutesEast);
// Offset east of UTC, in minutes, in force at a UTC instant.
int ZoneOffsetAt(uint64_t utc);
// UTC <-> local instants. Both clamp to the FILETIME range.
uint64_t ToLocal(uint64_t utc);
uint64_t ToUtc(uint64_t local);

// Waits until the tick count reaches `tick`, or until `limit` of real time has
// passed, whichever comes first. On the manual clock only Advance (from another
// thread) moves the tick count. True when the tick was reached.
bool WaitForTick(uint64_t tick, std::chrono::milliseconds limit);

// Test helper: blocks until at least n threads wait in WaitForTick on the
// manual clock (a worker's Sleep), or until `limit` has passed; true when they
// do. A test moves the clock once the worker waits, instead of guessing when.
bool WaitForWaiters(int n, std::chrono::milliseconds limit);

// Test helper: a manual clock at the given UTC time, with a fixed zone offset
// (UTC by default), for the lifetime of the object; then the real clock and
// the host's zone again.
class ScopedManualClock {
public:
    explicit ScopedManualClock(const SYSTEMTIME& utc, int zoneMinutesEast = 0, uint64_t ticks = 1'000'000) {
        UseManual(utc, ticks);
        SetZoneOffset(zoneMinutesEast);
    }
    ~ScopedManualClock() {
        UseReal();
        SetZoneOffset(std::nullopt);
    }
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;
};

}  // namespace devclock

// The platform calls.
DWORD GetTickCount();
void GetSystemTime(LPSYSTEMTIME st);
void GetLocalTime(LPSYSTEMTIME st);
// UTC <-> local time of the layer's time zone.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc);
